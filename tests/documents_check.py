#!/usr/bin/env python3
"""The README's session and the worked examples of the README and the manual
page, run through the program: each gives what the documents show. (The
precision sections' figures and examples are precision_check.py's.)

usage: documents_check.py PROGRAM README MANUAL_PAGE_SOURCE"""
import re
import subprocess
import sys

PROGRAM, README, MANUAL = sys.argv[1:4]

with open(README, encoding="utf-8") as f:
    readme = f.read()
with open(MANUAL, encoding="utf-8") as f:
    # Read as it reads: groff's escapes for a minus, a space, a quote dropped.
    manual = re.sub(r"\\[-~]", lambda m: "-" if m[0] == "\\-" else " ", f.read())
    manual = manual.replace(r"\(aq", "'").replace(r"\en", r"\n")

# (what it is, the input, the texts the output must hold, the status, the
# words the document says them with)
EXAMPLES = [
    ("README: two calculations through a pipe", b"f1000\n5\n10\nxa2000 5 10\nxc",
     [b"Your future value is 1628.89\n", b"Your future value is 3257.79\n"], 1,
     readme, ["printf 'f1000\\n5\\n10\\nxa2000 5 10\\nxc'", "1628.89", "3257.79"]),
    ("README: the same ended with b at the main menu", b"f1000\n5\n10\nxa2000 5 10\nxb",
     [b"Your future value is 3257.79\n"], 0, readme, ["Replace `c` with `b` and the script ends at the main menu, with status 0"]),
    ("manual page: the same at 6 %", b"f1000\n5\n10\nxa1000 6 10\nxc",
     [b"Your future value is 1628.89\n", b"Your future value is 1790.85\n"], 1,
     manual, ["printf 'f1000\\n5\\n10\\nxa1000 6 10\\nxc'", "1628.89", "1790.85"]),
    ("manual page: years to double", b"n1000\n7\n2000\n", [b"Your number of years is 10.24\n"], 0,
     manual, ["printf 'n1000\\n7\\n2000\\n'"]),
    # How to type a number, and what the slips the README names give.
    ("README: the numbers it shows as typed", b"f5.25\n-2\n1e6\n",
     [b"Your present value is 5.25\n", b"The amount of interest is -2.00\n", b"The amount of years is 1000000.00\n"], 0,
     readme, ["(`1000`, `5.25`, `-2`, `1e6`)"]),
    ("README: a comma in a number", b"f1,000\n5\n",
     [b"Your present value is 1.00\n", b"The amount of interest is 0.00\n", b"The amount of years is 0.00\n"], 0,
     readme, ["`1,000` is read as 1", "it reads as 0, and so does the one after it"]),
    ("README: a percent sign after a rate", b"f1000\n5%\n10\n",
     [b"The amount of interest is 5.00\n", b"The amount of years is 0.00\n"], 0,
     readme, ["`5%` is read as 5; the `%` is then where the next answer should be, and it reads as 0"]),
    ("README: a letter or a dollar sign where a number should be", b"f$1000\nx\n",
     [b"Your present value is 0.00\n", b"The amount of interest is 0.00\n", b"The amount of years is 0.00\n"], 0,
     readme, ["A letter or a `$` where a number should be reads as 0, and so do the answers after it"]),
    ("README: a letter in place of the rate", b"f1000\nabc\n",
     [b"Your present value is 1000.00\n", b"The amount of interest is 0.00\n", b"The amount of years is 0.00\n"], 0,
     readme, []),
]


def run(stdin):
    result = subprocess.run([PROGRAM], input=stdin, capture_output=True, check=False)
    return result.stdout, result.returncode


def session_on_screen():
    """The README's session as a terminal shows it: the program's output, with
    each number typed on the row below its prompt, and the key after the
    report echoed."""
    typed = [b"1000", b"5", b"10"]
    output, _ = run(b"f1000\n5\n10\nx")
    lines = output.split(b"\n")
    screen = []
    for line in lines:
        screen.append(line)
        if line.startswith(b"Enter ") and typed:
            screen.append(typed.pop(0))
    return b"\n".join(screen).rstrip(b"\n").decode()


failures = 0
for name, stdin, texts, status, document, words in EXAMPLES:
    output, got = run(stdin)
    missing = [t for t in texts if t not in output]
    # The words as the document says them, over however many lines.
    unsaid = [w for w in words if w not in " ".join(document.split())]
    if missing or got != status or unsaid:
        failures += 1
        print(f"FAIL: {name}: missing {missing}, status {got} (not {status}), document lacks {unsaid}")

block = re.search(r"## A session\n.*?```\n(.*?)\n```", readme, re.S)
if not block or block[1] != session_on_screen():
    failures += 1
    print("FAIL: the README's session is not what the screen shows:")
    print(session_on_screen())

print(f"{len(EXAMPLES) + 1 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
