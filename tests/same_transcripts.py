#!/usr/bin/env python3
"""Many scripted sessions, made up at random, run through two builds of
compound: the transcripts (every byte written) and the exit statuses must be
the same. For a build for another platform, another C++ library or another
floating-point unit against this machine's own.

    same_transcripts.py [--sessions N] [--seed S] REFERENCE -- COMMAND...

COMMAND is the other build, after whatever runs it (`wine compound.exe`)."""
import argparse
import os
import random
import subprocess
import sys
import tempfile

ENVIRONMENT = {**os.environ, "WINEDEBUG": "-all"}


def amount(pick):
    """A present or future value, in the many ways a user or a script may
    write one."""
    kind = pick.randrange(12)
    sign = "-" if pick.random() < 0.1 else ""
    if kind < 4:
        return sign + str(pick.randrange(0, 10 ** pick.randint(1, 8)))
    if kind < 7:
        return sign + f"{pick.uniform(0, 10 ** pick.randint(1, 7)):.{pick.randint(1, 3)}f}"
    if kind == 7:
        return sign + f"{10 ** pick.uniform(-3, 12):.{pick.randint(1, 9)}g}"
    if kind == 8:
        return sign + pick.choice(["0", "-0", ".5", "5.", "1.e2", "1e39", "3.4028236e38", "1e-45", "7e-46"])
    if kind == 9:  # more digits than a float holds
        return sign + "".join(pick.choice("0123456789") for _ in range(pick.randint(20, 60)))
    if kind == 10:
        return sign + f"{pick.randint(1, 9)}.{pick.randrange(10 ** 6):06d}e{pick.randint(-40, 40)}"
    return sign + f"{pick.randint(1, 999)}{pick.choice(['', '.', '.0', '.25'])}E+{pick.randint(0, 3)}"


def rate(pick):
    kind = pick.randrange(8)
    if kind < 5:
        return f"{pick.uniform(-20, 40):.{pick.randint(0, 4)}f}"
    if kind == 5:
        return str(pick.randint(-300, 300))
    if kind == 6:
        return pick.choice(["0", "-100", "-100.0", "100", "-150", "1e-30", "1e10"])
    return f"{pick.uniform(-99.99, 99.99):.7g}"


def years(pick):
    kind = pick.randrange(8)
    if kind < 4:
        return str(pick.randint(0, 60))
    if kind < 6:
        return f"{pick.uniform(-5, 80):.{pick.randint(1, 5)}f}"
    if kind == 6:
        return pick.choice(["0", "0.2", "0.5", "1", "3", "1e-45", "1.151e-41", "1e-39", "1e39", "-2", "1e-7"])
    return f"{1 / pick.uniform(0.01, 10):.9g}"


def answer(pick, number, line_end):
    """One typed input: mostly a number, sometimes junk or more blanks."""
    roll = pick.random()
    if roll < 0.02:
        return pick.choice(["abc", "x12", "-", ".", "inf", "nan", "0x1A"]) + line_end
    text = number(pick)
    if roll < 0.05:
        text += pick.choice([" junk", "x", ",5", "e", "e+"])
    if roll > 0.97:
        text = pick.choice([" ", "\t", line_end, "  " + line_end]) + text
    return text + line_end


def session(pick):
    """A whole session's input and how many calculations it asks for."""
    line_end = "\r\n" if pick.random() < 0.2 else "\n"
    parts = []
    calculations = 0
    for _ in range(pick.randint(20, 200)):
        if pick.random() < 0.05:
            parts.append(pick.choice(["F", "x", "1", "\n", "P"]))  # not a solve-for key
        kind = pick.choice("fpiin")  # the interest rate most, where rounding shows most
        parts.append(kind)
        while True:
            calculations += 1
            first, second, third = {
                "f": (amount, rate, years), "p": (amount, rate, years),
                "i": (amount, amount, years), "n": (amount, rate, amount)}[kind]
            if pick.random() < 0.1:  # all three on one line
                parts.append(" ".join(n(pick) for n in (first, second, third)) + line_end)
            else:
                parts.extend(answer(pick, n, line_end) for n in (first, second, third))
            parts.append(pick.choice("x x x y\n-.é"))  # the continue key
            follow = pick.random()
            if follow < 0.75:
                parts.append(pick.choice("aaaaaAz"))  # the same again
                continue
            parts.append("b")
            break
    ending = pick.random()
    if ending < 0.6:
        parts.append(pick.choice("fpin") + "1 2 3" + line_end + "xc")
    elif ending < 0.8:
        parts.append("fc")  # ends at a prompt, where c is no number
    return "".join(parts).encode(), calculations


def run(command, stdin):
    result = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=ENVIRONMENT, timeout=300, check=False)
    return result.stdout, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sessions", type=int, default=60)
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("reference")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("the other build's command is missing")
    pick = random.Random(options.seed)
    calculations = 0
    output_bytes = 0
    for number in range(options.sessions):
        stdin, count = session(pick)
        calculations += count
        expected = run([options.reference], stdin)
        got = run(command, stdin)
        output_bytes += len(expected[0])
        if got != expected:
            with tempfile.NamedTemporaryFile("wb", prefix="compound-session-", delete=False) as f:
                f.write(stdin)
            print(f"FAIL: session {number} (input kept in {f.name}): status {got[1]}, expected {expected[1]};"
                  f" stderr {got[2][:200]!r}")
            for at, (a, b) in enumerate(zip(got[0], expected[0])):
                if a != b:
                    print(f"  first difference at byte {at}:\n  got:      {got[0][max(0, at - 80):at + 40]!r}"
                          f"\n  expected: {expected[0][max(0, at - 80):at + 40]!r}")
                    break
            else:
                print(f"  output lengths: {len(got[0])}, expected {len(expected[0])}")
            return 1
    print(f"{options.sessions} sessions, {calculations:,} calculations, {output_bytes:,} bytes of output:"
          f" the same from {' '.join(command)} as from {options.reference}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
