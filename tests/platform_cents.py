#!/usr/bin/env python3
"""The one kind of input whose cents depend on the platform: an answer that
lies within about 1e-16 of a rounding boundary, where the last bit of the
maths library's pow decides on which side it falls. Every platform gives one
of the two neighbouring answers, and the one this platform is known to give.

    platform_cents.py [--platform NAME] [emulator...] PROGRAM

Everywhere else the platforms give the same bytes (same_transcripts.py);
this input is kept out of that comparison, and shown here instead."""
import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in the checkout by the import below
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from transcripts import MENU, report  # noqa: E402 (after the lines above)

# Quiet emulators: the program's standard error is part of what is checked.
ENVIRONMENT = {**os.environ, "WINEDEBUG": "-all"}

# 13109500 at 16.43 % for 19 years. The rate is held as the float nearest
# 16.43, and the program rounds the growth 1 + rate/100 to the double nearest
# it; that double's 19th power, exactly, lies 0.49987 of a unit in the last
# place below the double above it, and 13109500 times it is
# 235949576.000000022, 9.4e-17 of its size above the midpoint of the floats
# 235949568 and 235949584. (For the numbers as held, without the growth's
# rounding, the exact value is 235949575.999999885, below that midpoint.) A
# pow that rounds correctly gives the double above, and then 235949584.00;
# one that is off by a little more than half a unit, as maths libraries are
# allowed to be, gives the double below, and then 235949568.00, which is
# also the float nearest the exact value for the numbers as held (worked
# with exact fractions, not by the program; tests/precision_check.py checks
# the manual page's account of it against this file).
INPUT = b"f13109500\n16.43\n19\nxc"
ABOVE, BELOW = "235949584.00", "235949568.00"

# What each platform's own maths library gives.
KNOWN = {
    "s390x": ABOVE,    # glibc's pow, with fused multiply-add
    "aarch64": ABOVE,  # glibc's pow, with fused multiply-add
    "armhf": BELOW,    # glibc's pow, without: VFPv3-D16 has no fused multiply-add
    "i386": BELOW,     # glibc's pow for x87
    "musl": BELOW,     # musl's pow, built for any x86-64, so without fused multiply-add
    # glibc's on x86-64 picks its pow when the program starts: the one with
    # fused multiply-add where the processor has it (ABOVE), else BELOW.
    "x86-64": None,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--platform", choices=KNOWN, default="x86-64")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    if not options.command:
        parser.error("the program is missing")
    result = subprocess.run(options.command, input=INPUT, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=ENVIRONMENT, timeout=60, check=False)
    expected = {answer: MENU + report("f", "13109500.00", "16.43", "19.00", answer) for answer in (ABOVE, BELOW)}
    given = [answer for answer, transcript in expected.items() if result.stdout == transcript]
    known = KNOWN[options.platform]
    if result.returncode != 1 or result.stderr or not given or (known and given[0] != known):
        print(f"FAIL: {' '.join(options.command)} on {options.platform}: status {result.returncode},"
              f" stderr {result.stderr!r}, expected the answer {known or ABOVE + ' or ' + BELOW}, got:\n"
              f"{result.stdout[-400:]!r}")
        print("0 passed, 1 failed")
        return 1
    print(f"{options.platform}: 13109500 at 16.43 % for 19 years gives {given[0]}"
          f" ({'its pow rounds correctly' if given[0] == ABOVE else 'its pow is off by over half a unit'})")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
