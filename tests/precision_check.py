#!/usr/bin/env python3
"""The precision the documents promise, measured: every figure of their
precision sections, checked by exact arithmetic (fractions and decimals, not
the program's formulas) and by running the program.

usage: precision_check.py PROGRAM DOCUMENT...

Each document's precision section is read as sentences of known shapes
(CLAIMS), and each shape's figures are checked: the answers' bounds and the
ranges they hold on against a sweep of typical inputs (amounts with cents,
rates from 0.01 to 20 %, 1 to 100 years), the worked examples by running
them. A number in a section that no claim covers fails the test, so a figure
cannot be added to a document without a check here; a figure tighter or
looser than measured fails too."""
import concurrent.futures
import math
import os
import random
import re
import subprocess
import sys
from decimal import ROUND_HALF_EVEN, Decimal, getcontext, localcontext
from fractions import Fraction

sys.dont_write_bytecode = True  # no __pycache__ left in the checkout by the imports below
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import platform_cents  # noqa: E402 (after the lines above)
from transcripts import DIALOGS  # noqa: E402

getcontext().prec = 30
PROGRAM = sys.argv[1]
DOCUMENTS = sys.argv[2:]
CASES = 20_000  # random inputs per calculation
RATES = ("0.01", "20")  # the sweep's ranges, as the documents name them
YEARS = ("1", "100")
BANDS = (1_000, 10_000, 131_072)  # the answers' bands
CENT = Decimal("0.01")
SINGLE, DOUBLE = 24, 53  # significant bits
# The program works in double precision from the numbers as held to the
# answer, so its answer is the single-precision value nearest the exact one,
# save where the exact one lies this close (of its size) to the midpoint
# between two: then it may be the other. Its own roundings in the sweep's
# ranges are a double's 1.1e-16, times at most 100 years for the growth, or
# over power - 1 as small as 1e-4 for the rate: far inside this. A program
# that rounded to single precision on the way (steps of 6e-8 to 1.2e-7 of
# the size) fails it.
MIDPOINT = Decimal("1e-10")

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
CALCULATIONS = 4 * CASES + sum(map(len, WORST.values()))


def unit(value, bits):
    """The place of the last of `bits` significant bits of `value` (a
    Fraction): the step between binary numbers of that size."""
    size = abs(value)
    exponent = size.numerator.bit_length() - size.denominator.bit_length()
    if size < Fraction(2) ** exponent:
        exponent -= 1
    return Fraction(2) ** (exponent - bits + 1)


def rounded(value, bits):
    """`value` (a Fraction) rounded to the nearest binary number of `bits`
    significant bits, ties to even: the single- or double-precision value."""
    if value == 0:
        return value
    step = unit(value, bits)
    whole, rest = divmod(abs(value) / step, 1)
    whole += rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2)
    return whole * step if value > 0 else -whole * step


def neighbour(value, towards, bits=SINGLE):
    """The binary number of `bits` significant bits next to `value` (one
    itself) on the side of `towards`."""
    step = unit(value, bits)
    if abs(towards) < abs(value) and abs(value) / step == 2 ** (bits - 1):
        step /= 2  # just below a power of two the steps are half as wide
    return value + step if towards > value else value - step


def held(text):
    """The single-precision value a typed number (or a document's, with
    commas) is held as, exactly."""
    return rounded(Fraction(text.replace(",", "")), SINGLE)


def decimal(value):
    """A Fraction whose decimal expansion ends (as a binary number's does, or
    one over 100 times a power of two) as a Decimal, exactly."""
    with localcontext() as context:
        context.prec = 1000
        return Decimal(value.numerator) / Decimal(value.denominator)


def shown(value):
    """A number as the report shows it: two decimals."""
    with localcontext() as context:
        context.prec = 1000
        return f"{decimal(value).quantize(CENT, ROUND_HALF_EVEN)}"


def agrees(answer, value):
    """"nearest" if the shown `answer` is the single-precision value nearest
    `value` (a Decimal), "neighbour" if it is the other one beside a midpoint
    within MIDPOINT of value's size, None otherwise."""
    value = Fraction(value)
    nearest = rounded(value, SINGLE)
    if shown(nearest) == answer:
        return "nearest"
    other = neighbour(nearest, value)
    if abs(value - (nearest + other) / 2) <= Fraction(MIDPOINT) * abs(value) and shown(other) == answer:
        return "neighbour"
    return None


def exact(kind, a, b, c, rounded_reciprocal=False):
    """The answer for Decimal inputs a, b, c in prompt order."""
    if kind == "f":
        return a * (1 + b / 100) ** c
    if kind == "p":
        return a / (1 + b / 100) ** c
    if kind == "i":
        reciprocal = 1 / c
        if rounded_reciprocal:  # the program's exponent is 1/years in single precision
            reciprocal = decimal(rounded(Fraction(reciprocal), SINGLE))
        return ((b / a) ** reciprocal - 1) * 100
    return (c / a).ln() / (1 + b / 100).ln()


def typical(rng, kind):
    """Random inputs in prompt order: the answer (or, for the rate and the
    years, the amounts) spread evenly over magnitudes from 1 to 1,000,000."""
    rates = [int(Decimal(r) * 100) for r in RATES]
    years_range = [int(y) for y in YEARS]
    while True:
        rate = rng.randint(*rates) / 100
        places = rng.choice((0, 0, 1, 2))
        years = rng.randint(years_range[0] * 10 ** places, years_range[1] * 10 ** places) / 10 ** places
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


def reports(kind, cases):
    """The four values each report shows, as text, for one session of
    `cases` (inputs in prompt order)."""
    stdin = kind + "xa".join(f"{a}\n{b}\n{c}\n" for a, b, c in cases) + "xc"
    result = subprocess.run([PROGRAM], input=stdin.encode(), capture_output=True, check=False)
    lines = [re.escape(line).replace(re.escape(b"%s"), rb"(\S+)") for line in DIALOGS[kind][3]]
    found = re.findall(b"".join(lines), result.stdout)
    if result.returncode != 1 or len(found) != len(cases):
        sys.exit(f"FAIL: {kind}: the program gave {len(found)} reports for {len(cases)}, status {result.returncode}")
    return [tuple(v.decode() for v in values) for values in found]


def in_report_order(kind, case):
    """The three inputs (prompt order) in the order the report shows them."""
    return (case[0], case[2], case[1]) if kind == "n" else case


def measure(kind):
    """For one calculation: the worst cents off in each band (for amounts),
    the worst difference (for rates and years), the answers neither nearest
    nor neighbour to the exact value for the numbers as held, how many were
    the neighbour, and the inputs below the last band not shown back as
    typed."""
    rng = random.Random(f"20261222{kind}")
    worst_cents = {band: (0, None) for band in BANDS}
    worst_other = (Decimal(0), None)
    not_nearest, neighbours, not_as_typed = [], 0, []
    cases = WORST[kind] + [typical(rng, kind) for _ in range(CASES)]
    for case, values in zip(cases, reports(kind, cases)):
        answer = values[3]
        value = exact(kind, *(Decimal(t) for t in case))
        off = abs(Decimal(answer) - value.quantize(CENT, ROUND_HALF_EVEN))
        if kind in "fp":
            band = next((b for b in BANDS if abs(value) < b), None)
            if band and off * 100 > worst_cents[band][0]:
                worst_cents[band] = (int(off * 100), (kind, case, answer, value))
        elif off > worst_other[0]:
            worst_other = (off, (kind, case, answer, value))
        as_held = exact(kind, *(decimal(held(t)) for t in case), rounded_reciprocal=True)
        agreement = agrees(answer, as_held)
        neighbours += agreement == "neighbour"
        if not agreement:
            not_nearest.append((kind, case, answer, shown(rounded(Fraction(as_held), SINGLE))))
        for typed, echoed in zip(in_report_order(kind, case), values):
            if abs(Decimal(typed)) < BANDS[-1] and echoed != f"{Decimal(typed):.2f}":
                not_as_typed.append((kind, typed, echoed))
    return worst_cents, worst_other, not_nearest, neighbours, not_as_typed


def sweep():
    """The sweep over all four calculations, each in a process of its own
    (exact arithmetic is the slow part)."""
    with concurrent.futures.ProcessPoolExecutor() as pool:
        results = list(pool.map(measure, "fpin"))
    worst_cents = {band: max((r[0][band] for r in results), key=lambda w: w[0]) for band in BANDS}
    worst_other = max((r[1] for r in results), key=lambda w: w[0])
    for band in BANDS:
        print(f"below {band:,}: at most {worst_cents[band][0]} cent(s) off, at {worst_cents[band][1]}")
    print(f"rates and years: at most {worst_other[0]} off, at {worst_other[1]}")
    measured = {"cents": tuple(worst_cents[band][0] for band in BANDS), "other": worst_other[0],
                "not nearest": [c for r in results for c in r[2]], "neighbours": sum(r[3] for r in results),
                "not as typed": [c for r in results for c in r[4]]}
    print(f"{CALCULATIONS} calculations: {measured['neighbours']} answers the neighbour of the nearest,"
          f" {len(measured['not nearest'])} neither, {len(measured['not as typed'])} inputs not shown back")
    return measured


def run(kind, *typed):
    """The four values the report shows for one calculation of numbers as a
    document gives them (the program would read 1,000 as 1)."""
    return reports(kind, [tuple(t.replace(",", "") for t in typed)])[0]


def number(text):
    """A document's number, exactly."""
    return Decimal(text.replace(",", ""))


def spacing(at):
    """The step between single-precision values from `at` (a power of two) up."""
    return Fraction(at) / 2 ** (SINGLE - 1)


def future_as_typed(present, rate, years):
    with localcontext() as context:
        context.prec = 60
        return exact("f", number(present), number(rate), number(years))


def in_ranges(rate, years):
    return (Decimal(RATES[0]) <= number(rate) <= Decimal(RATES[1])
            and Decimal(YEARS[0]) <= number(years) <= Decimal(YEARS[1]))


def future_as_held(present, rate, years, growth_in_double=False):
    """The exact future value for the numbers as held; with growth_in_double,
    for the growth 1 + rate/100 rounded to double precision, as the program
    holds it before taking its power."""
    growth = 1 + held(rate) / 100
    if growth_in_double:
        growth = rounded(1 + rounded(held(rate) / 100, DOUBLE), DOUBLE)
    with localcontext() as context:
        context.prec = 80
        return decimal(held(present)) * decimal(growth) ** decimal(held(years))


# The claims, one check each: `check(match, measured)` gives what is wrong
# in the sentence `match` found, or None. Spaces are single, groff's escapes
# and the Markdown's backticks gone (see section).
def significant_digits(m, _):
    digits = round(SINGLE * math.log10(2))
    return None if (m[1], digits) == ("seven", 7) else f"single precision has {SINGLE * math.log10(2):.2f} digits"


def held_as(m, _):
    value = held(m[1])
    digits = len(m[2].replace(".", "").lstrip("0"))
    with localcontext() as context:
        context.prec = digits
        said = +decimal(value)
    # 100 % for 40 years multiplies the number as held by 2^40, exactly.
    answer = run("f", m[1], "100", "40")[3]
    if f"{said}" != m[2] or answer != shown(value * 2 ** 40):
        return f"{m[1]} is held as {decimal(value)}; the program gives {answer} for 2^40 times it"
    return None


def shown_back_below(m, measured):
    bound = int(number(m[1]))
    if bound & (bound - 1) or spacing(bound // 2) / 2 >= Fraction(1, 200) or spacing(bound) / 2 < Fraction(1, 200):
        return f"{bound} is not the power of two from which half a step is half a cent or more"
    edges = [f"{bound - 1}.99", f"-{bound - 1}.99", "0.01", f"{bound // 2}.01"]
    echoed = [run("f", amount, "0", "0")[0] for amount in edges]
    if measured["not as typed"] or echoed != edges:
        return f"shown back {echoed} for {edges}; in the sweep, not as typed: {measured['not as typed'][:3]}"
    return None


def from_bound_up(m, _):
    bound, base, exponent, apart = int(number(m[1])), int(m[2]), int(m[3]), m[4]
    first = f"{bound}.01"
    echoed = run("f", first, "0", "0")[0]
    if bound != base ** exponent or echoed == first:
        return f"{bound} is not {base}^{exponent}, or {first} is shown back as typed"
    if apart and (spacing(bound) != Fraction(1, int(apart)) or spacing(bound) <= Fraction(1, 100)):
        return f"the steps from {bound} up are {spacing(bound)}"
    return None


def shown_as(m, _):
    echoed = run("f", m[1], "0", "0")[0]
    return None if echoed == m[2] else f"{m[1]} is shown as {echoed}"


def worked_example(m, _):
    """An example against the exact value for the numbers as typed."""
    present, rate, years, answer, said = m[1], m[2], m[3], m[4], m[5] or m[6]
    given = run("f", present, rate, years)[3]
    value = future_as_typed(present, rate, years)
    if given != answer or value.quantize(Decimal(said)) != Decimal(said):
        return f"the program gives {given}, the exact value is {value}"
    return None


def steps_above(m, _):
    bound = int(number(m[1]))
    if spacing(bound) <= Fraction(1, 100):
        return f"the steps from {bound} up are {spacing(bound)}"
    examples = list(re.finditer(EXAMPLE, m[2]))
    small = [e[0] for e in examples if abs(number(e[4]) - number(e[5] or e[6])) <= CENT]
    return None if examples and not small else f"no difference over a cent in {small or m[2]}"


def figures(m, measured):
    ranges = ((m[1], m[2]), (m[3], m[4]))
    cents = tuple(int(m[i]) for i in (5, 7, 9))
    said_bands = tuple(int(number(m[i])) for i in (6, 8, 10))
    if ranges != (RATES, YEARS) or said_bands != BANDS or cents != measured["cents"] \
            or Decimal(m[11]) != measured["other"]:
        return (f"says rates {ranges[0]}, years {ranges[1]}, {cents} cents below {said_bands} and {m[11]};"
                f" measured rates {RATES}, years {YEARS}, {measured['cents']} cents below {BANDS}"
                f" and {measured['other']}")
    return None


def calculations(m, _):
    return None if int(number(m[1])) == CALCULATIONS else f"the sweep runs {CALCULATIONS:,} calculations"


def mechanism(_, measured):
    """The program's roundings, as the sweep's exact values for the numbers
    as held assume them."""
    return f"answers off the exact ones: {measured['not nearest'][:3]}" if measured["not nearest"] else None


def not_nearest(m, _):
    """An answer other than the single-precision value nearest the exact one
    for the numbers as held, inside the ranges (beside a midpoint) or far
    outside them; either way the one the program's growth in double
    precision gives."""
    where, present, rate, years, answer, nearest = m[1], m[2], m[3], m[4], m[5], m[6]
    given = run("f", present, rate, years)[3]
    value = future_as_held(present, rate, years)
    agreement = agrees(answer, value)
    programs = shown(rounded(Fraction(future_as_held(present, rate, years, growth_in_double=True)), SINGLE))
    inside = in_ranges(rate, years) and number(present) == number(present).quantize(CENT)
    if given != answer or shown(rounded(Fraction(value), SINGLE)) != nearest or answer == nearest \
            or programs != answer or inside != (where == "in the ranges above") \
            or (agreement == "neighbour") != inside:
        return (f"the program gives {given}, the nearest to the exact {value} is"
                f" {shown(rounded(Fraction(value), SINGLE))}, its growth in double precision gives {programs}")
    return None


def boundary(m, _):
    """The answer the last bit of pow decides, worked with exact fractions."""
    present, rate, years = m[1], m[2], m[3]
    a, growth, y = held(present), 1 + held(rate) / 100, int(years)
    in_double = rounded(1 + rounded(held(rate) / 100, DOUBLE), DOUBLE)
    programs, as_held = a * in_double ** y, a * growth ** y
    low, high = Fraction(int(m[8])), Fraction(int(m[9]))
    middle = (low + high) / 2
    wrong = []
    if (m[4], m[5]) != (years, present) or {rounded(programs, SINGLE), neighbour(rounded(programs, SINGLE), as_held)} \
            != {low, high}:
        wrong.append("the inputs or the two single-precision values")
    if decimal(programs).quantize(Decimal(m[6])) != Decimal(m[6]) or f"{float((programs - middle) / middle):.1e}" != m[7]:
        wrong.append(f"the program's growth gives {decimal(programs)}, {float((programs - middle) / middle):.1e} off")
    if decimal(as_held).quantize(Decimal(m[10])) != Decimal(m[10]) or as_held >= middle:
        wrong.append(f"for the numbers as held it is {decimal(as_held)}")
    # A correctly rounded pow, and the double below it; each times the present
    # value in double precision, then to single.
    pow_correct = rounded(in_double ** y, DOUBLE)
    pow_below = neighbour(pow_correct, 0, DOUBLE)
    answers = [shown(rounded(rounded(a * p, DOUBLE), SINGLE)) for p in (pow_correct, pow_below)]
    if answers != [m[11], m[13]]:
        wrong.append(f"a correct pow gives {answers[0]}, the double below {answers[1]}")
    # The platforms as tests/platform_cents.py knows them; x86-64 picks its
    # pow by the processor, so is named on both sides.
    for said, answer in ((m[12], m[11]), (m[14], m[13])):
        names = set(re.findall(r"s390x|aarch64|armhf|i386|musl|x86-64", said))
        if names != {p for p, known in platform_cents.KNOWN.items() if known in (answer, None)}:
            wrong.append(f"{answer} on {said}: not what tests/platform_cents.py knows")
    typed = f"f{present}\n{rate}\n{years}\nxc".encode()
    given = run("f", present, rate, years)[3]
    if typed != platform_cents.INPUT or (platform_cents.ABOVE, platform_cents.BELOW) != (m[11], m[13]) \
            or given not in (m[11], m[13]):
        wrong.append(f"tests/platform_cents.py checks another case, or this program gives {given}")
    return "; ".join(wrong) or None


def infinity(m, _):
    largest = (2 - Fraction(2) ** (1 - SINGLE)) * Fraction(2) ** 127
    if f"{float(largest):.1e}".replace("+", "") != m[1]:
        return f"the largest single-precision value is {float(largest)}"
    typed, beyond = run("f", "3.4e38", "0", "1"), run("f", "1e38", "900", "1")
    if typed[0] == "inf" or run("f", "3.5e38", "0", "1")[0] != "inf" or beyond[3] != "inf":
        return f"3.4e38 is shown as {typed[0]}, 1e38 at 900 % for 1 year gives {beyond[3]}"
    return None


AMOUNT, RATE = r"(\d[\d,]*(?:\.\d+)?)", r"(\d+(?:\.\d+)?)"
EXAMPLE = (AMOUNT + r" at " + RATE + r" % for " + AMOUNT + r" years (?:gives )?(\d+\.\d\d)"
           r"(?: \(exact (\d+\.\d+)\)|, where the exact value is (\d+\.\d+))")
CLAIMS = [
    (r"about (\w+) significant digits", significant_digits),
    (r"(\d+\.\d+) is held as (\d+\.\d+)", held_as),
    (r"Below ([\d,]+) every amount typed with cents is shown back as typed", shown_back_below),
    (r"[Ff]rom ([\d,]+) \((\d+)\^(\d+)\) up(?:, neighbouring single-precision values are 1/(\d+) or more apart,"
     r" wider than a cent)?", from_bound_up),
    (r"(\d[\d.]*\d) is shown as (\d[\d.]*\d)", shown_as),
    (r"For amounts typed with cents, rates from (\S+) to (\S+) % and (\S+) to (\S+) years, an answer agrees with"
     r" the exact one for the numbers as typed, rounded to the cent, within (\d+) cents? below ([\d,]+), (\d+)"
     r" cents? below ([\d,]+) and (\d+) cents? below ([\d,]+), and an interest rate or a number of years within"
     r" (\d+\.\d\d)", figures),
    (r"the worst of ([\d,]+) calculations", calculations),
    (EXAMPLE, worked_example),
    (r"Above ([\d,]+) the steps between single-precision values are wider than a cent, and so can be the"
     r" difference: ((?:[^.]|\.\d)*)\.", steps_above),
    (r"the growth, 1 \+ rate/100, to double precision \(and, for the interest rate, takes 1 / years in single"
     r" precision\)", mechanism),
    (r"(in the ranges above|far from them)[^:]*: " + AMOUNT + r" at " + RATE + r" % for " + AMOUNT
     + r" years gives (\d+\.\d\d), where the value nearest the exact one is (\d+\.\d\d)", not_nearest),
    (AMOUNT + r" at " + RATE + r" % for (\d+) years is such a case: the program's growth, rounded to double"
     r" precision, to the (\d+)th power, times (\d+), is (\d+\.\d+), (\d\.\de-\d+) of its size above the"
     r" midpoint of (\d+) and (\d+) \(for the numbers as held the exact value is (\d+\.\d+), below it\)\. A pow"
     r" that rounds correctly gives (\d+\.\d\d), as on ([^;]+); one a little further off gives (\d+\.\d\d), as on"
     r" ([^.]+)\.", boundary),
    (r"Beyond about (\d\.\de\d+) a value is \"inf\", and the reports show it so", infinity),
]
FIGURE = re.compile(r"\d+(?:[.,]\d+)*(?:e-?\d+)?(?:[\^/]\d+)?")


def section(document):
    """The precision section of a document as plain sentences, with single
    spaces: groff's requests and escapes, the Markdown's backticks and the
    Windows line ends gone."""
    with open(document, encoding="utf-8", newline="") as f:
        text = f.read().replace("\r\n", "\n")
    if document.endswith(".md"):
        found = re.search(r"\n### Precision\n(.*?)(?=\n#)", text, re.S)
        text = found and found[1].replace("`", "")
    elif document.endswith((".1", ".1.in")):
        found = re.search(r"\n\.SH PRECISION\n(.*?)(?=\n\.SH )", text, re.S)
        text = found and found[1]
        if text:
            text = re.sub(r"^\.(?:IP|PP).*$", "", text, flags=re.M)
            text = re.sub(r"^\.BR? (\S+)(?: (\S+))?$", lambda l: l[1] + (l[2] or ""), text, flags=re.M)
            for escape, plain in (("\\-", "-"), ("\\~", " "), ("\\(ha", "^"), ("\\&", "")):
                text = text.replace(escape, plain)
    else:
        found = re.search(r"\nPrecision\n-+\n(.*?)(?=\n[^\n]+\n-+\n)", text, re.S)
        text = found and found[1]
    if not text:
        sys.exit(f"FAIL: {document} has no precision section")
    return re.sub(r"\s+", " ", text).strip()


def main():
    measured = sweep()
    failures = 0
    for document in DOCUMENTS:
        text = section(document)
        covered = [False] * len(text)
        for pattern, check in CLAIMS:
            for match in re.finditer(pattern, text):
                covered[match.start():match.end()] = [True] * (match.end() - match.start())
                wrong = check(match, measured)
                if wrong:
                    failures += 1
                    print(f"FAIL: {document}: \"{match[0]}\": {wrong}")
        unchecked = [f[0] for f in FIGURE.finditer(text) if not all(covered[f.start():f.end()])]
        if unchecked:
            failures += 1
            print(f"FAIL: {document} states figures this test does not check: {unchecked}")
    print(f"{len(DOCUMENTS)} documents; {'FAIL' if failures else 'they hold'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
