// The four formulas against figures worked out by hand and, on typical
// inputs, against their exact values rounded once; and the inputs for which
// each has no value.
#include "solving/formulas.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <ios>
#include <limits>
#include <string>

namespace {

// As the report shows a value.
std::string shown(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

enum class formula { tomorrow, today, percent_interest, number };

const char* name(formula f)
{
    switch (f) {
    case formula::tomorrow:
        return "tomorrow";
    case formula::today:
        return "today";
    case formula::percent_interest:
        return "percent_interest";
    case formula::number:
        return "number";
    }
    return "?";
}

float apply(formula f, float a, float b, float c)
{
    switch (f) {
    case formula::tomorrow:
        return tomorrow(a, b, c);
    case formula::today:
        return today(a, b, c);
    case formula::percent_interest:
        return percent_interest(a, b, c);
    case formula::number:
        return number(a, b, c);
    }
    return 0;
}

bool undefined(formula f, float a, float b, float c)
{
    switch (f) {
    case formula::tomorrow:
        return tomorrow_undefined(a, b, c);
    case formula::today:
        return today_undefined(a, b, c);
    case formula::percent_interest:
        return percent_interest_undefined(a, b, c);
    case formula::number:
        return number_undefined(a, b, c);
    }
    return false;
}

struct worked {
    formula f;
    float a, b, c; // in each formula's own parameter order
    const char* expected;
};

TEST(formulas, match_worked_figures)
{
    const worked cases[] = {
        { formula::tomorrow, 1000, 5, 10, "1628.89" }, { formula::tomorrow, 1000, 5, 2.5F, "1129.73" },
        { formula::tomorrow, 123.45F, 7.5F, 3, "153.36" }, { formula::tomorrow, 1000, 0, 10, "1000.00" },
        { formula::tomorrow, 1000, 5, 0, "1000.00" }, { formula::tomorrow, 1000, -5, 10, "598.74" },
        { formula::tomorrow, 1000, -150, 3, "-125.00" }, // a negative base with whole years
        { formula::tomorrow, 1000, -100, 0, "1000.00" }, // 0 to the power 0 is 1
        { formula::tomorrow, 1000, -100, 2.5F, "0.00" }, // 0 to a fractional positive power is 0
        // Rates whose division by 100 in single precision would show.
        { formula::tomorrow, 1, 7.5F, 56, "57.39" }, // not 57.40
        { formula::today, 2000, 5, 10, "1227.83" }, { formula::today, 1628.89F, 5, 10, "1000.00" },
        { formula::today, 1000, -5, 10, "1670.18" }, { formula::today, 1000, 0, 7, "1000.00" },
        { formula::today, 1000, 5, 0, "1000.00" }, { formula::today, 100000, 3.25F, 26, "43536.99" }, // not 43537.00
        { formula::percent_interest, 1000, 2000, 10, "7.18" }, { formula::percent_interest, 100, 200, 3, "25.99" },
        { formula::percent_interest, 2000, 1000, 10, "-6.70" },
        { formula::percent_interest, 1000, -8000, 1, "-900.00" }, // a negative ratio, whole exponent
        { formula::percent_interest, 1, -2, 1.0F / 3, "-900.00" }, // exponent 1/(1/3) is 3: (-2)^3 = -8
        // 1/years in single precision, where the exact reciprocal would show.
        { formula::percent_interest, 1000, 4977, 3, "70.74" }, // not 70.73
        { formula::percent_interest, 1, 1e9F, 3, "99900.02" }, // not 99900.00
        { formula::number, 1000, 5, 2000, "14.21" }, { formula::number, 2000, 5, 1000, "-14.21" },
        { formula::number, 1000, 100, 8000, "3.00" }, { formula::number, 2500, 6.6F, 42030, "44.16" }, // not 44.15
    };
    for (const worked& w : cases) {
        EXPECT_EQ(shown(apply(w.f, w.a, w.b, w.c)), w.expected)
            << name(w.f) << '(' << w.a << ", " << w.b << ", " << w.c << ')';
        EXPECT_FALSE(undefined(w.f, w.a, w.b, w.c))
            << name(w.f) << '(' << w.a << ", " << w.b << ", " << w.c << ") has a value";
    }
}

TEST(formulas, round_once_to_single_precision)
{
    // 1.05^10 x 1000 = 1628.894626777442; its nearest float is 1628.894653.
    EXPECT_EQ(tomorrow(1000, 5, 10), 1628.894653F);
    // The exponent is 1/years rounded to single precision first: 1/3 becomes
    // 0.3333333432674408. 4.977^that - 1, in percent, is 70.7349980129 and
    // its nearest float 70.7350006104, shown as 70.74; with the exact 1/3 it
    // would be 70.7349952909, whose nearest float 70.7349929810 shows as 70.73.
    EXPECT_EQ(percent_interest(1000, 4977, 3), 70.7350006103515625F);
    // 1e9^0.3333333432674408 = 1000 x e^(ln(1e9) x 9.934e-9) = 1000.000205867,
    // so the rate is 99900.0205867 %; the floats around it are 1/128 apart and
    // the nearest is 99900.0234375. The exact 1/3 would give 99900 itself.
    EXPECT_EQ(percent_interest(1, 1e9F, 3), 99900.0234375F);
}

struct typical_case {
    formula f;
    float a, b, c;
    float expected;
};

const typical_case typical[] = {
#include "formulas_table.inc"
};

// 8,000 typical inputs for each formula (amounts to 100,000 with cents, rates
// to 25 %, years to 60), against answers worked out in exact decimal
// arithmetic (tests/formulas_table.py). Each formula computes in double
// precision and rounds to single precision once, at the end; a step rounded to
// single precision on the way, such as each logarithm of the number of years
// before their quotient, or the power before it is multiplied by the present
// value, changes some of these answers.
TEST(formulas, typical_inputs_rounded_once)
{
    int wrong = 0;
    for (const typical_case& c : typical) {
        const float got = apply(c.f, c.a, c.b, c.c);
        if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(c.expected) && ++wrong <= 10) {
            ADD_FAILURE() << name(c.f) << '(' << std::hexfloat << c.a << ", " << c.b << ", " << c.c << ") is " << got
                          << ", not " << c.expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "answers differ";
}

TEST(formulas, extremes_print_as_printf_would)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(shown(tomorrow(1e30F, 1e10F, 10)), "inf"); // beyond the float range
    EXPECT_EQ(shown(tomorrow(-1, 5, 10000)), "-inf");
    EXPECT_EQ(shown(today(inf, 5, 10)), "inf");
    EXPECT_EQ(shown(tomorrow(-0.0F, 5, 10)), "-0.00");
    EXPECT_EQ(shown(tomorrow(1, -50, 1000)), "0.00"); // underflows to zero
}

struct undefined_case {
    formula f;
    float a, b, c;
    bool expected;
};

TEST(formulas, undefined_exactly_where_no_value_exists)
{
    const undefined_case cases[] = {
        // tomorrow(present, interest, years)
        { formula::tomorrow, 1000, -100, -2, true }, // 0 to a negative power
        { formula::tomorrow, 1000, -100, 2, false }, // 0 to a positive power is 0
        { formula::tomorrow, 1000, -100, 2.5F, false }, // fractional too
        { formula::tomorrow, 1000, -100, -2.5F, true },
        { formula::tomorrow, 1000, -150, 2.5F, true }, // negative base, fractional power
        { formula::tomorrow, 1000, -150, -2.5F, true }, { formula::tomorrow, 1000, -100.5F, 0.5F, true },
        { formula::tomorrow, 1000, -99.5F, 0.5F, false }, { formula::tomorrow, 1000, -150, -2, false },
        { formula::tomorrow, 0, 5, 10, false },
        // A negative base to an infinite power: no whole number, no value.
        { formula::tomorrow, 1000, -150, std::numeric_limits<float>::infinity(), true },
        // today(future, interest, years)
        { formula::today, 1000, -100, 10, true }, // divides by 0
        { formula::today, 1000, -100, -3, true }, // 0 to a negative power
        { formula::today, 1000, -100, 0, false }, { formula::today, 1000, -100, 2.5F, true },
        { formula::today, 1000, -200, 0.5F, true }, { formula::today, 1000, -200, -0.5F, true },
        { formula::today, 1000, -200, 3, false }, { formula::today, 1000, -99.5F, 0.5F, false },
        // percent_interest(present, future, years)
        { formula::percent_interest, 0, 2000, 10, true },
        { formula::percent_interest, 1000, 500, 0, true }, // would print -100.00
        { formula::percent_interest, 1000, 0, -2, true }, { formula::percent_interest, 1000, 0, 2, false },
        { formula::percent_interest, 1000, -2000, 10, true }, // 1/10 is fractional
        { formula::percent_interest, 1000, -2000, 0.5F, true }, // exponent 2: the even root
        { formula::percent_interest, -1000, 2000, 1, false }, // exponent 1, odd
        { formula::percent_interest, -1000, 2000, 1.0F / 3, false },
        { formula::percent_interest, 1000, -2000, -1, false }, // exponent -1, odd
        { formula::percent_interest, 1000, -2000, -0.5F, true }, // exponent -2, even
        { formula::percent_interest, 1000, 0, -0.5F, true },
        // number(present, interest, future)
        { formula::number, 0, 5, 2000, true }, { formula::number, 1000, 0, 2000, true },
        { formula::number, 1000, -100, 2000, true }, // would print 0.00
        { formula::number, 1000, -150, 2000, true }, { formula::number, 1000, -99, 2000, false },
        { formula::number, 1000, 5, 0, true }, { formula::number, 1000, 5, -2000, true },
        { formula::number, -1000, 5, -2000, false }, // the ratio is positive
    };
    for (const undefined_case& u : cases) {
        EXPECT_EQ(undefined(u.f, u.a, u.b, u.c), u.expected) << name(u.f) << '(' << u.a << ", " << u.b << ", " << u.c
                                                             << ") is " << (u.expected ? "undefined" : "defined");
    }
}

} // namespace
