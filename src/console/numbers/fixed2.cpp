// Float to "%.2f": floats exactly, those below 2^32 by one exact product in
// double and the others, whole numbers all, in integer arithmetic, with one
// digit writer; any other double by the C library.
#include "console/numbers/fixed2.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/numbers/digits.h"
#include "shared/rounding.h"

namespace console {

// Held in 32-bit limbs, below 2^128, and divided by 10^9 in turn.
char* detail::large_digits_before(char* end, std::uint32_t mantissa, int exponent)
{
    constexpr int limbs = 5;
    std::uint32_t limb[limbs] = {};
    const int word = exponent / 32;
    const int bit = exponent % 32;
    const std::uint64_t shifted = std::uint64_t{ mantissa } << bit;
    limb[word] = static_cast<std::uint32_t>(shifted);
    limb[word + 1] = static_cast<std::uint32_t>(shifted >> 32);
    int top = word + 1;
    for (;;) {
        while (top > 0 && limb[top] == 0) {
            --top;
        }
        std::uint64_t rest = 0;
        for (int i = top; i >= 0; --i) {
            const std::uint64_t part = (rest << 32) | limb[i];
            limb[i] = static_cast<std::uint32_t>(part / 1000000000U);
            rest = part % 1000000000U;
        }
        if (top == 0 && limb[0] == 0) {
            return digits_before(end, rest);
        }
        end = padded_digits_before<9>(end, rest); // a full group of nine digits, zeros included
    }
}

namespace {

// A float of 2^32 or more, finite, with two decimals exactly as printf would
// write it, written backwards from `end`. Every float below 2^32 takes
// write_fixed2's own exact product, so the floats that come here are whole
// numbers: with 24 significant bits, a float of 2^32 or more is its mantissa
// times 2^9 or more, and has no fraction, ".00"; nor is it subnormal.
std::string_view float_fixed2(float single, char* const end)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    const std::uint32_t mantissa = (bits & 0x7FFFFFU) | 0x800000U;
    const int exponent = static_cast<int>((bits >> 23) & 0xFFU) - 150; // |value| = mantissa x 2^exponent, 9 to 104
    char* p = end;
    *--p = '0';
    *--p = '0';
    *--p = '.';
    p = exponent < 40 ? digits_before(p, std::uint64_t{ mantissa } << exponent)
                      : detail::large_digits_before(p, mantissa, exponent);
    if (std::signbit(single)) {
        *--p = '-';
    }
    return { p, static_cast<std::size_t>(end - p) };
}

// Moves `text` to `at`; they may overlap.
char* copy(char* at, std::string_view text)
{
    std::memmove(at, text.data(), text.size());
    return at + text.size();
}

// Any value but a float below 2^32.
char* general_fixed2(char* at, double value)
{
    // The spellings of the C library the program was first written for, so
    // that no platform's own show through.
    if (std::isnan(value)) {
        return copy(at, std::signbit(value) ? "-nan" : "nan");
    }
    if (std::isinf(value)) {
        return copy(at, value < 0 ? "-inf" : "inf");
    }
    // Every value the program reports is a float; those below 2^32 do not
    // come here. The range comes first: narrowing a double beyond the float
    // range to float is not defined.
    if (std::fabs(value) >= 0x1p32 && std::fabs(value) <= static_cast<double>(FLT_MAX)) {
        const float single = rounding::to_float(value);
        if (static_cast<double>(single) == value) {
            return copy(at, float_fixed2(single, at + fixed2_most));
        }
    }
    const int length = std::snprintf(at, fixed2_most, "%.2f", value);
    return at + (length > 0 ? length : 0);
}

} // namespace

char* write_fixed2(char* at, float value)
{
    // Every float a report shows, in practice, the fast way: below 2^32, a
    // float times 100 is below 2^39 and has at most 29 significant bits (24
    // of the float's, 5 of 100 = 25 x 4), so that the product is exact in a
    // double, and so are its whole part and the fraction left over. Rounding
    // the product to the nearest whole number, ties to even, is then exact
    // too, wherever the arithmetic is done, and the same as the general
    // path's integers give. Then the digits, two at a time, straight where
    // they go. (A NaN fails the comparison.)
    const float magnitude = std::fabs(value);
    if (!(magnitude < 0x1p32F)) {
        return general_fixed2(at, static_cast<double>(value));
    }
    const double scaled = static_cast<double>(magnitude) * 100;
    const auto truncated = static_cast<std::int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(truncated);
    auto hundredths = static_cast<std::uint64_t>(truncated);
    if (fraction > 0.5 || (fraction == 0.5 && (hundredths & 1U) != 0)) {
        ++hundredths;
    }
    // Below 2^32: the largest float below 2^32 is 2^32 - 256.
    const auto whole = static_cast<std::uint32_t>(hundredths / 100);
    *at = '-';
    at += std::signbit(value) ? 1 : 0;
    // The whole part's digits, written backwards from ten places on (the
    // most it has), are then moved to the front by one move of 16 bytes, a
    // size known when compiled: `at` has room for them and more.
    char* const first = digits_before(at + 10, whole);
    char* const point = at + (at + 10 - first);
    std::memmove(at, first, 16);
    *point = '.';
    detail::pair_before(point + 3, static_cast<std::uint32_t>(hundredths - std::uint64_t{ whole } * 100));
    return point + 3;
}

char* write_fixed2(char* at, double value)
{
    if (std::fabs(value) < 0x1p32) {
        const float single = rounding::to_float(value);
        if (static_cast<double>(single) == value) {
            return write_fixed2(at, single);
        }
    }
    return general_fixed2(at, value);
}

} // namespace console
