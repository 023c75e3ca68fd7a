#!/usr/bin/env python3
"""The README's session and the worked examples of the README and the manual
page, run through the program: each gives what the documents show.

usage: documents_check.py PROGRAM README MANUAL_PAGE_SOURCE"""
import re
import subprocess
import sys
from decimal import Decimal, getcontext

PROGRAM, README, MANUAL = sys.argv[1:4]
getcontext().prec = 40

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
]
# The precision paragraphs' worked figures: (input, the answer shown, the
# exact value the documents give beside it, None where they give none).
FIGURES = [
    (b"f4998\n8.27\n40\n", b"119983.58", "119983.5543"),
    (b"f10000\n6\n20\n", b"32071.36", "32071.3547"),
    (b"f1000000\n5\n30\n", b"4321942.50", "4321942.3752"),
    (b"f100000000\n7\n10\n", b"196715136.00", "196715135.73"),
    (b"f1234567.89\n0\n0\n", b"1234567.88", None),
]


def exact_future(stdin):
    """present x (1 + rate/100)^years of the numbers as typed, exactly."""
    present, rate, years = (Decimal(t.decode()) for t in stdin[1:].split())
    return present * (1 + rate / 100) ** years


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
    unsaid = [w for w in words if w not in document]
    if missing or got != status or unsaid:
        failures += 1
        print(f"FAIL: {name}: missing {missing}, status {got} (not {status}), document lacks {unsaid}")

for stdin, shown, said in FIGURES:
    output, _ = run(stdin + b"xc")
    if said and (said not in readme or said not in manual
                 or exact_future(stdin).quantize(Decimal(said)) != Decimal(said)):
        failures += 1
        print(f"FAIL: {stdin!r}: the exact value is {exact_future(stdin)}, the documents say {said}")
    answer = re.search(rb"Your (future|present) value is (\S+)\n\n\n", output)
    if shown not in output or shown.decode() not in readme or shown.decode() not in manual.replace(r"\&", ""):
        failures += 1
        print(f"FAIL: {stdin!r} shows {answer and answer[2]!r}; the documents say {shown!r}")

block = re.search(r"## A session\n.*?```\n(.*?)\n```", readme, re.S)
if not block or block[1] != session_on_screen():
    failures += 1
    print("FAIL: the README's session is not what the screen shows:")
    print(session_on_screen())

print(f"{len(EXAMPLES) + len(FIGURES) + 1 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
