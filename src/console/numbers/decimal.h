// Decimal text to float: the digits of a number as the number read meets
// them, kept in bounded memory, and their value rounded to the nearest float.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/rounding.h"

namespace console {

// A decimal number held as its first significant digits, whether any
// non-zero digit was dropped after them, and the place of the point:
// value = 0.d1 d2 ... dn (sticky) x 10^point.
struct decimal {
    // A float is decided by at most about 112 significant digits; whatever
    // follows can only break a tie, which the sticky digit records.
    static constexpr std::size_t kept = 256;
    // Room after the digits for the sticky digit, an exponent and the
    // terminating zero; left uninitialised, as only what was written is read.
    char digits[kept + 24];
    std::size_t count = 0;
    bool sticky = false;
    std::int64_t point = 0;
};

// Takes the next digit ('0' to '9') of the number, before or after its point.
inline void add_digit(decimal& d, int digit, bool before_point)
{
    if (d.count == 0 && digit == '0') {
        if (!before_point) {
            --d.point; // a zero between the point and the first significant digit
        }
        return;
    }
    if (before_point) {
        ++d.point;
    }
    if (d.count < decimal::kept) {
        d.digits[d.count++] = static_cast<char>(digit);
    } else if (digit != '0') {
        d.sticky = true;
    }
}

// `whole` x 10^scale rounded to the nearest float, for `whole` below 10^7 and
// `scale` from -10 to 10: the short numbers' own way (input.cpp), beside the
// general one, nearest_float. Below 10^7 the digits are exact in a float, and
// so is every power of ten up to 10^10: one multiplication or division of
// exact floats is rounded once, correctly.
inline float short_decimal_to_float(std::uint32_t whole, int scale)
{
    static constexpr float powers[] = { 1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F, 1e6F, 1e7F, 1e8F, 1e9F, 1e10F };
    const auto exact = static_cast<float>(whole);
    return rounding::to_float(static_cast<double>(scale >= 0 ? exact * powers[scale] : exact / powers[-scale]));
}

// The value of `d` times 10^exponent, rounded to the nearest float as strtof
// would: beyond the float range an infinity, below it a zero. Positive: the
// sign is the reader's. Uses the end of `d.digits` as scratch.
float nearest_float(decimal& d, std::int64_t exponent);

} // namespace console
