// The one number format the program prints, "%.2f": against the C library's
// printf on chosen doubles, and on the floats at a half cent by their exact
// values worked by hand. (Floats of every magnitude against printf are
// exactness_test's.)
#include "console/numbers/fixed2.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <string>

namespace {

std::string fixed2(double value)
{
    char text[console::fixed2_most];
    return { text, console::write_fixed2(text, value) };
}

std::string printf_fixed2(double value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

TEST(fixed2, fixed2_matches_printf)
{
    // Doubles, most of which are no float: the C library's path. The floats
    // at a half cent are named in the next test.
    const double chosen[] = { 0.0, -0.0, 0.005, 0.015, 0.125, 0.375, 2.675, -2.675, 1628.8946533203125, 0.994999, 0.995,
        9.995, 99.995, -0.001, 1e-45, 1e15, 123456789.0, static_cast<double>(FLT_MAX), -static_cast<double>(FLT_MAX),
        DBL_MAX, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (const double v : chosen) {
        EXPECT_EQ(fixed2(v), printf_fixed2(v)) << v;
    }
}

struct float_case {
    float value; // each literal is the float's exact binary value
    const char* expected;
};

// The report prints floats only. Those at or next to a half cent, rounded from
// their exact binary value by hand, and whole ones of every size written out:
// the program's own exact paths, by name.
TEST(fixed2, floats_worked_by_hand)
{
    const float_case cases[] = {
        // The floats nearest to x.xx5, and the floats either side.
        { 0.0049999994225800037384033203125F, "0.00" },
        { 0.004999999888241291046142578125F, "0.00" },
        { 0.0050000003539025783538818359375F, "0.01" },
        { 0.014999999664723873138427734375F, "0.01" },
        { 0.01500000059604644775390625F, "0.02" },
        { 1.00499999523162841796875F, "1.00" },
        { 1.00500011444091796875F, "1.01" },
        { 2.6749999523162841796875F, "2.67" },
        { 2.67500019073486328125F, "2.68" },
        { 10.0049991607666015625F, "10.00" },
        { 10.00500011444091796875F, "10.01" },
        { 100.00499725341796875F, "100.00" },
        { 100.0050048828125F, "100.01" },
        { 1000.00494384765625F, "1000.00" },
        { 1000.0050048828125F, "1000.01" },
        { 10000.0048828125F, "10000.00" },
        { 10000.005859375F, "10000.01" },
        { 100000.0078125F, "100000.01" },
        // Exactly half a cent: to the even cent.
        { 0.125F, "0.12" },
        { 0.375F, "0.38" },
        { 0.625F, "0.62" },
        { 0.875F, "0.88" },
        { 2.125F, "2.12" },
        { 1048575.875F, "1048575.88" },
        { 1048576.125F, "1048576.12" },
        // Rounding up carries into the whole part.
        { 0.994999945163726806640625F, "0.99" },
        { 0.99500000476837158203125F, "1.00" },
        { 9.99499988555908203125F, "9.99" },
        { 9.9950008392333984375F, "10.00" },
        { 99.99500274658203125F, "100.00" },
        { 999.99505615234375F, "1000.00" },
        { 9999.9951171875F, "10000.00" },
        { 99999.9921875F, "99999.99" },
        // Negative, rounded as their magnitude; the sign stays on a zero.
        { -0.004999999888241291046142578125F, "-0.00" },
        { -0.001000000047497451305389404296875F, "-0.00" },
        { -0.0F, "-0.00" },
        { -0.125F, "-0.12" },
        { -0.375F, "-0.38" },
        { -2.6749999523162841796875F, "-2.67" },
        { -0.99500000476837158203125F, "-1.00" },
        { -9.9950008392333984375F, "-10.00" },
        { -99.99500274658203125F, "-100.00" },
        // The smallest float, and whole ones: the largest below 2^32, the last
        // of the exact product, then the general path's, in 64 bits up to
        // 2^64 and in groups of nine digits past it (1e30 as a float has one
        // with leading zeros), up to the largest float.
        { 0x1p-149F, "0.00" },
        { 0.0F, "0.00" },
        { 16777216.0F, "16777216.00" },
        { 4294967040.0F, "4294967040.00" },
        { 4294967296.0F, "4294967296.00" },
        { -4294967296.0F, "-4294967296.00" },
        { 72057594037927936.0F, "72057594037927936.00" },
        { 18446744073709551616.0F, "18446744073709551616.00" },
        { 1e30F, "1000000015047466219876688855040.00" },
        { -FLT_MAX, "-340282346638528859811704183484516925440.00" },
    };
    for (const float_case& c : cases) {
        EXPECT_EQ(fixed2(static_cast<double>(c.value)), c.expected) << "the float " << std::setprecision(12) << c.value;
    }
}

TEST(fixed2, nan_is_spelled_as_printf_spells_it)
{
    EXPECT_EQ(fixed2(std::nan("")), "nan");
    EXPECT_EQ(fixed2(-std::nan("")), "-nan");
}

} // namespace
