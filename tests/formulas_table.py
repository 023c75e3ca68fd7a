#!/usr/bin/env python3
"""Writes formulas_test's table of typical inputs with each formula's answer,
worked out here independently of the program: every input a float, the
formula's value computed in exact decimal arithmetic with 50 significant
digits, and rounded to the nearest float once (ties to even). The program
computes in double precision and rounds to single precision once at the end;
its answers differ from these only where a double rounding lands within
2^-29 of a float's half-way point, which no input here does. The
interest-rate formula's exponent is 1/years rounded to single precision
first, as the program promises.

usage: formulas_table.py OUTPUT [COUNT]"""
import decimal
import fractions
import random
import struct
import sys

decimal.getcontext().prec = 50
D = decimal.Decimal


def float32(value):
    """The float nearest to `value` (a Decimal or a Fraction), ties to even."""
    exact = fractions.Fraction(value)
    guess = struct.unpack("<I", struct.pack("<f", float(exact)))[0]
    candidates = []
    for bits in (guess - 1, guess, guess + 1):
        if 0 <= bits < 0x7F800000:
            f = struct.unpack("<f", struct.pack("<I", bits))[0]
            candidates.append((abs(fractions.Fraction(f) - exact), bits & 1, f))
    return min(candidates)[2]


def decimal_input(low, high, places):
    """A float near a random amount with `places` decimals from low to high, as typed."""
    scale = 10 ** places
    return float32(fractions.Fraction(random.randint(int(low * scale), int(high * scale)), scale))


def growth(interest):
    return 1 + D(interest) / 100


def tomorrow(present, interest, years):
    return D(present) * (D(years) * growth(interest).ln()).exp()


def today(future, interest, years):
    return D(future) / (D(years) * growth(interest).ln()).exp()


def percent_interest(present, future, years):
    reciprocal = float32(1 / fractions.Fraction(years))
    return ((D(reciprocal) * (D(future) / D(present)).ln()).exp() - 1) * 100


def number(present, interest, future):
    return (D(future) / D(present)).ln() / growth(interest).ln()


def typical_years():
    return decimal_input(1, 60, 0) if random.random() < 0.7 else decimal_input(0.5, 60, 1)


def main():
    output = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    random.seed(2026)
    lines = []
    for _ in range(count):
        present = decimal_input(1, 100000, 2)
        interest = decimal_input(0.01, 25, 2)
        years = typical_years()
        future = decimal_input(present * 1.01, present * 40, 2)
        cases = [
            ("tomorrow", (present, interest, years), tomorrow),
            ("today", (future, interest, years), today),
            ("percent_interest", (present, future, years), percent_interest),
            ("number", (present, interest, future), number),
        ]
        for name, args, formula in cases:
            expected = float32(formula(*args))
            written = ", ".join(f"{a.hex()}F" for a in args)
            lines.append(f"    {{ formula::{name}, {written}, {expected.hex()}F }},\n")
    with open(output, "w") as out:
        out.write("// Written by tests/formulas_table.py: typical inputs and each formula's\n"
                  "// answer, worked out in exact decimal arithmetic.\n")
        out.writelines(lines)


if __name__ == "__main__":
    main()
