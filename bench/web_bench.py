#!/usr/bin/env python3
"""Figures for the page, build/web/compound.html, in headless Chromium on
this machine (tests/support/devtools.py, the network cut): its size and what
it is made of; the time from the start of a load to the menu in the terminal;
and a calculation's time from its last Enter to its report in the terminal.
Each time is taken inside the page (performance.now, from the navigation's
start), over several loads and calculations: the least, the median and the
most. Prints figures and never fails on a slow machine; it fails only if the
page gives a wrong answer.

usage: web_bench.py PAGE [--loads N] [--calculations N]"""
import argparse
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import transcripts as texts  # noqa: E402
from devtools import Browser, Failure  # noqa: E402

ARGUMENTS = argparse.ArgumentParser()
ARGUMENTS.add_argument("page")
ARGUMENTS.add_argument("--loads", type=int, default=10)
ARGUMENTS.add_argument("--calculations", type=int, default=20)
ARGS = ARGUMENTS.parse_args()
PAGE = os.path.abspath(ARGS.page)

MENU_END = texts.words(texts.MENU_LINES[-1])
FUTURE = texts.value_line("f", 3, "1628.89").decode()
PROMPT_YEARS = texts.words(texts.prompt("f", 2))

# Installed in every new document before its own scripts: notes when the
# menu, and each report, is first in the terminal, as the terminal parses
# what the program wrote.
WATCH = f"""
window.bench = {{ menu: null, reports: [] }};
const watching = setInterval(() => {{
  if (!window.compound) return;
  clearInterval(watching);
  const term = compound.terminal;
  const text = () => {{
    const buffer = term.buffer.active;
    let all = '';
    for (let i = 0; i < buffer.length; i++) all += buffer.getLine(i).translateToString(true) + '\\n';
    return all;
  }};
  const look = () => {{
    const now = performance.now();
    const all = text();
    if (bench.menu === null && all.includes({MENU_END!r})) bench.menu = now;
    const reports = all.split({FUTURE!r}).length - 1;
    while (bench.reports.length < reports) bench.reports.push(now);
  }};
  term.onWriteParsed(look);
  look();
}}, 1);
"""


def spread(values, unit="ms"):
    return (f"least {min(values):.1f} {unit}, median {statistics.median(values):.1f} {unit},"
            f" most {max(values):.1f} {unit} ({len(values)} runs)")


def sizes():
    with open(PAGE, encoding="utf-8") as file:
        page = file.read()
    scripts = re.findall(r"<script>(.*?)</script>", page, re.S)
    names = ["xterm.js (with its licence)", "its fit addon", "the program (its WebAssembly inlined)",
             "the page's own script"]
    print(f"page: {len(page.encode()):,} bytes ({len(page.encode()) / 1e6:.2f} MB; aim: at most 2 MB)")
    for name, script in zip(names, scripts):
        print(f"  {name}: {len(script.encode()):,} bytes")
    wasm = re.search(r"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)", page)
    if wasm:
        print(f"  of the program, WebAssembly: {len(wasm.group(1)) * 3 // 4:,} bytes"
              f" ({len(wasm.group(1)):,} as base64)")


def main():
    sizes()
    with Browser() as browser:
        page = browser.page
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH)
        loads = []
        for _ in range(ARGS.loads + 1):
            page.navigate("file://" + PAGE)
            loads.append(page.wait("window.bench && bench.menu !== null && compound.idle && bench.menu",
                                   "the menu"))
        loads = loads[1:]  # the first load also warms Chromium's caches up
        navigation = page.evaluate("(() => { const n = performance.getEntriesByType('navigation')[0];"
                                   " return [n.domContentLoadedEventEnd, n.loadEventEnd]; })()")
        print(f"load to the menu: {spread(loads)}; aim: within 2000 ms")
        print(f"  the last load's document parsed at {navigation[0]:.1f} ms, loaded at {navigation[1]:.1f} ms")

        page.type("f")
        times = []
        for n in range(ARGS.calculations):
            page.type("1000\n5\n")
            page.wait(f"compound.terminal.buffer.active.length > 0 && compound.idle"
                      f" && (() => {{ const b = compound.terminal.buffer.active; let c = 0;"
                      f" for (let i = 0; i < b.length; i++) if (b.getLine(i).translateToString(true) === {PROMPT_YEARS!r}) c++;"
                      f" return c === {n + 1}; }})()", "the years prompt")
            page.type("10")
            page.wait("compound.idle", "the digits")
            page.key("Enter")
            report = page.wait(f"bench.reports.length === {n + 1} && compound.idle && bench.reports[{n}]",
                               "the report")
            times.append(report - page.evaluate("compound.lastInputAt"))
            page.type("xa")
        if page.exceptions:
            raise Failure(f"errors in the page: {page.exceptions}")
        print(f"a calculation, from its last Enter to its report in the terminal: {spread(times)}")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
