#!/usr/bin/env python3
"""The coverage of src/ from gcovr's JSON summary: lines and branches per
file and in total; fails if the total is below the figures given.

usage: coverage_summary.py SUMMARY.json LINES_PERCENT BRANCHES_PERCENT"""
import json
import sys


def figure(covered, total):
    percent = 100.0 * covered / total if total else 100.0
    return f"{covered:5}/{total:<5} {percent:6.1f} %", percent


def main():
    path, lines_floor, branches_floor = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    with open(path, encoding="utf-8") as file:
        summary = json.load(file)
    width = max(len(f["filename"]) for f in summary["files"])
    print(f"{'file':{width}}  {'lines':<20}  {'branches'}")
    for f in sorted(summary["files"], key=lambda f: f["filename"]):
        lines, _ = figure(f["line_covered"], f["line_total"])
        branches, _ = figure(f["branch_covered"], f["branch_total"])
        print(f"{f['filename']:{width}}  {lines}  {branches}")
    lines, lines_percent = figure(summary["line_covered"], summary["line_total"])
    branches, branches_percent = figure(summary["branch_covered"], summary["branch_total"])
    print(f"{'total':{width}}  {lines}  {branches}")
    short = []
    if lines_percent < lines_floor:
        short.append(f"lines {lines_percent:.1f} % < {lines_floor:g} %")
    if branches_percent < branches_floor:
        short.append(f"branches {branches_percent:.1f} % < {branches_floor:g} %")
    if short:
        print("FAIL: coverage below the floor: " + ", ".join(short))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
