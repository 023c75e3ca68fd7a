// Float to "%.2f": floats exactly, in integer arithmetic, with one digit
// writer; any other double by the C library.
#include "console/fixed2.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/digits.h"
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
        end = digits_before(end, rest, 9); // a full group of nine digits, zeros included
    }
}

namespace {

// A finite float with two decimals exactly as printf would write it: its
// exact binary value times 100, rounded to the nearest whole number with ties
// to even, in integer arithmetic; written backwards from `end`.
std::string_view float_fixed2(float single, char* const end)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    const std::uint32_t biased = (bits >> 23) & 0xFFU;
    std::uint32_t mantissa = bits & 0x7FFFFFU;
    int exponent = -149; // |value| = mantissa x 2^exponent
    if (biased != 0) {
        mantissa |= 0x800000U;
        exponent = static_cast<int>(biased) - 150;
    }
    char* p = end;
    if (exponent >= 0) {
        *--p = '0';
        *--p = '0';
        *--p = '.';
        p = exponent < 40 ? digits_before(p, std::uint64_t{ mantissa } << exponent)
                          : detail::large_digits_before(p, mantissa, exponent);
    } else {
        const std::uint64_t scaled = std::uint64_t{ mantissa } * 100; // below 2^31
        const int shift = -exponent;
        std::uint64_t hundredths = 0;
        if (shift < 40) {
            hundredths = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{ 1 } << shift) - 1);
            const std::uint64_t half = std::uint64_t{ 1 } << (shift - 1);
            if (rest > half || (rest == half && (hundredths & 1U) != 0)) {
                ++hundredths;
            }
        } // else below 2^-9: rounds to 0
        p = digits_before(p, hundredths, 2);
        *--p = '.';
        p = digits_before(p, hundredths / 100);
    }
    if (std::signbit(single)) {
        *--p = '-';
    }
    return { p, static_cast<std::size_t>(end - p) };
}

} // namespace

std::string_view fixed2(double value, fixed2_text& text)
{
    // The spellings of the C library the program was first written for, so
    // that no platform's own show through.
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Every value the program reports is a float. The range comes first:
    // narrowing a double beyond the float range to float is not defined.
    if (std::fabs(value) <= static_cast<double>(FLT_MAX)) {
        const float single = rounding::to_float(value);
        if (static_cast<double>(single) == value) {
            return float_fixed2(single, text.bytes + sizeof text.bytes);
        }
    }
    const int length = std::snprintf(text.bytes, sizeof text.bytes, "%.2f", value);
    return { text.bytes, length > 0 ? static_cast<std::size_t>(length) : 0 };
}

} // namespace console
