#!/usr/bin/env python3
"""The precision the documents promise, measured: answers for typical inputs
(amounts with cents, rates from 0.01 to 20 %, 1 to 100 years) against exact
decimal arithmetic on the numbers as typed, and against exact arithmetic on
the single-precision values the program holds them as.

usage: precision_check.py PROGRAM DOCUMENT...

Each document states the figures in one sentence ("within 1 cent below
1,000, ... and an interest rate or a number of years within 0.01"); every
document must give the same figures, and they must be exactly the worst this
sweep finds: a figure tighter than measured is false, a looser one is not the
measured figure."""
import concurrent.futures
import random
import re
import struct
import subprocess
import sys
from decimal import ROUND_HALF_EVEN, Decimal, getcontext

getcontext().prec = 30
PROGRAM = sys.argv[1]
DOCUMENTS = sys.argv[2:]
CASES = 20_000  # random inputs per calculation
BANDS = (1_000, 10_000, 131_072)  # the answers' bands, as the documents name them
CENT = Decimal("0.01")

# The documents' sentence; groff source may break it over lines.
FIGURES = re.compile(r"within\s+(\d+)\s+cents?\s+below\s+1,000,\s+(\d+)\s+cents?\s+below\s+10,000\s+and\s+"
                     r"(\d+)\s+cents?\s+below\s+131,072,?\s+and\s+an\s+interest\s+rate\s+or\s+a\s+number\s+of\s+"
                     r"years\s+within\s+(\d+\.\d\d)")

# Inputs found by a search for the worst: rates and years whose single-
# precision values are off the typed ones the most in the same direction,
# with an answer near the top of its band. A random sweep alone seldom comes
# this close to the bound.
WORST = {
    "f": [("0.03", "16.37", "83.66"), ("0.04", "16.21", "82.59"), ("0.01", "17.96", "99.09"),
          ("0.01", "19.71", "90.84")],
    "p": [("705816195960.02", "19.96", "99.84"), ("569837779689.33", "19.96", "98.34"),
          ("6229445583929.69", "19.71", "98.34"), ("9264343602532.84", "19.96", "99.34")],
    "i": [("1.60", "1.69", "1")],  # exactly 5.625: a tie the single-precision value rounds up
    "n": [("5.60", "1.82", "27.58")],
}
ANSWER = {"f": "Your future value is ", "p": "Your present value is ", "i": "Your interest rate is ",
          "n": "Your number of years is "}


def single(text):
    """The single-precision value a typed number is held as, exactly."""
    return Decimal(struct.unpack("f", struct.pack("f", float(text)))[0])


def nearest_single(value):
    """The single-precision value nearest to `value`, as "%.2f" shows it."""
    return "%.2f" % struct.unpack("f", struct.pack("f", float(value)))[0]


def exact(kind, a, b, c, rounded_reciprocal=False):
    """The answer for inputs a, b, c in prompt order."""
    if kind == "f":
        return a * (1 + b / 100) ** c
    if kind == "p":
        return a / (1 + b / 100) ** c
    if kind == "i":
        reciprocal = 1 / c
        if rounded_reciprocal:  # the program's exponent is 1/years in single precision
            reciprocal = Decimal(struct.unpack("f", struct.pack("f", float(reciprocal)))[0])
        return ((b / a) ** reciprocal - 1) * 100
    return (c / a).ln() / (1 + b / 100).ln()


def typical(rng, kind):
    """Random inputs in prompt order: the answer (or, for the rate and the
    years, the amounts) spread evenly over magnitudes from 1 to 1,000,000."""
    while True:
        rate = rng.randint(1, 2000) / 100
        places = rng.choice((0, 0, 1, 2))
        years = rng.randint(10 ** places, 100 * 10 ** places) / 10 ** places
        growth = (1 + rate / 100) ** years
        size = 10 ** rng.uniform(0, 6)
        rate_text = f"{rate:.2f}".rstrip("0").rstrip(".")
        years_text = f"{years:.2f}".rstrip("0").rstrip(".")
        if kind == "f" and size / growth >= 0.01:
            return f"{size / growth:.2f}", rate_text, years_text
        if kind == "p":
            return f"{size * growth:.2f}", rate_text, years_text
        if kind in "in" and size * growth < 1e12 and round(size * growth, 2) > round(size, 2):
            future = f"{size * growth:.2f}"
            return (f"{size:.2f}", future, years_text) if kind == "i" else (f"{size:.2f}", rate_text, future)


def answers(kind, cases):
    """The answers the program reports, as text, for one session of `cases`."""
    stdin = kind + "xa".join(f"{a}\n{b}\n{c}\n" for a, b, c in cases) + "xc"
    result = subprocess.run([PROGRAM], input=stdin.encode(), capture_output=True, check=False)
    shown = re.findall(ANSWER[kind].encode() + rb"(\S+)\n", result.stdout)
    if result.returncode != 1 or len(shown) != len(cases):
        sys.exit(f"FAIL: {kind}: the program gave {len(shown)} answers for {len(cases)}, status {result.returncode}")
    return [s.decode() for s in shown]


def measure(kind):
    """For one calculation: the worst cents off in each band (for amounts),
    the worst difference (for rates and years), and the answers that are not
    the nearest single-precision value to the exact one."""
    rng = random.Random(f"20261222{kind}")
    worst_cents = {band: (0, None) for band in BANDS}
    worst_other = (Decimal(0), None)
    not_nearest = []
    cases = WORST[kind] + [typical(rng, kind) for _ in range(CASES)]
    for case, shown in zip(cases, answers(kind, cases)):
        value = exact(kind, *(Decimal(t) for t in case))
        off = abs(Decimal(shown) - value.quantize(CENT, ROUND_HALF_EVEN))
        if kind in "fp":
            band = next((b for b in BANDS if abs(value) < b), None)
            if band and off * 100 > worst_cents[band][0]:
                worst_cents[band] = (int(off * 100), (kind, case, shown, value))
        elif off > worst_other[0]:
            worst_other = (off, (kind, case, shown, value))
        held = exact(kind, *(single(t) for t in case), rounded_reciprocal=True)
        if nearest_single(held) != shown:
            not_nearest.append((kind, case, shown, nearest_single(held)))
    return worst_cents, worst_other, not_nearest


def main():
    stated = {}
    for document in DOCUMENTS:
        with open(document, encoding="utf-8") as f:
            found = FIGURES.search(f.read())
        if not found:
            sys.exit(f"FAIL: {document} states no precision figures in the expected sentence")
        stated[document] = (int(found[1]), int(found[2]), int(found[3]), Decimal(found[4]))
    if len(set(stated.values())) != 1:
        sys.exit(f"FAIL: the documents give different figures: {stated}")

    # Each calculation in a process of its own: exact arithmetic is the slow part.
    with concurrent.futures.ProcessPoolExecutor() as pool:
        results = list(pool.map(measure, "fpin"))
    worst_cents = {band: max((r[0][band] for r in results), key=lambda w: w[0]) for band in BANDS}
    worst_other = max((r[1] for r in results), key=lambda w: w[0])
    not_nearest = [case for r in results for case in r[2]]

    measured = (*(worst_cents[band][0] for band in BANDS), worst_other[0])
    failures = 0
    for document, figures in stated.items():
        if figures != measured:
            failures += 1
            print(f"FAIL: {document} says {figures}; measured {measured}")
    for band in BANDS:
        print(f"below {band:,}: at most {worst_cents[band][0]} cent(s) off, at {worst_cents[band][1]}")
    print(f"rates and years: at most {worst_other[0]} off, at {worst_other[1]}")
    if not_nearest:
        failures += 1
        print(f"FAIL: {len(not_nearest)} answers are not the nearest single-precision value, e.g. {not_nearest[:3]}")
    print(f"{4 * CASES + sum(map(len, WORST.values()))} calculations; "
          f"{'FAIL' if failures else 'the documents hold'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
