#!/usr/bin/env python3
"""Whole sessions of compound driven through a pipe, compared byte for byte
with transcripts put together from the program's texts."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from transcripts import MENU, SESSIONS, report  # noqa: E402

# The program, after whatever runs it on this machine: `pipe_sessions.py
# PROGRAM`, or for another platform `pipe_sessions.py wine PROGRAM.exe`.
COMMAND = sys.argv[1:]
WINDOWS = COMMAND[-1].lower().endswith(".exe")
# Quiet emulators: the program's standard error is part of what is checked.
ENVIRONMENT = {**os.environ, "WINEDEBUG": "-all"}


def run(stdin, args=()):
    return subprocess.run([*COMMAND, *args], input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=ENVIRONMENT, timeout=60, check=False)


def main():
    failures = 0
    for name, stdin, expected, status in SESSIONS:
        result = run(stdin)
        if result.stdout != expected or result.returncode != status or result.stderr:
            failures += 1
            print(f"FAIL: {name}\n  input:    {stdin!r}\n  status:   {result.returncode}"
                  f" (expected {status})\n  stderr:   {result.stderr!r}")
            for i, (got, want) in enumerate(zip(result.stdout, expected)):
                if got != want:
                    print(f"  first difference at byte {i}:\n  got:      "
                          f"{result.stdout[max(0, i - 40):i + 40]!r}\n  expected: "
                          f"{expected[max(0, i - 40):i + 40]!r}")
                    break
            else:
                print(f"  lengths differ: {len(result.stdout)} != {len(expected)}")

    # The command line is ignored.
    result = run(b"f1000 5 10\nxc", args=("--help", "-v", "p"))
    if result.stdout != MENU + report("f", "1000.00", "5.00", "10.00", "1628.89") or result.returncode != 1:
        failures += 1
        print("FAIL: command-line arguments changed the session")

    # Output into a pipe nobody reads: with SIGPIPE ignored the program must
    # not claim success; with it at its default, it dies of it. (Windows has
    # no such signal: the write fails either way.)
    for ignore_sigpipe, expected in ((True, 2), (False, 2 if WINDOWS else -13)):
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = subprocess.run(COMMAND, input=b"f1000 5 10\nxa" * 1000, stdout=write_end,
                                stderr=subprocess.PIPE, restore_signals=not ignore_sigpipe,
                                env=ENVIRONMENT, timeout=60, check=False)
        os.close(write_end)
        if result.returncode != expected:
            failures += 1
            print(f"FAIL: output into a closed pipe (SIGPIPE {'ignored' if ignore_sigpipe else 'default'})"
                  f" ended with {result.returncode}, expected {expected}")

    total = len(SESSIONS) + 3
    print(f"{total - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
