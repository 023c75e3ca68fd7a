// Float to text as printf's "%.2f" writes it: the one number format the
// program prints, by its own exact conversion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

// The most bytes write_fixed2 needs: any double in "%.2f" is at most 309
// digits, a sign, a point and two decimals, and the C library writes a
// terminating zero after them.
inline constexpr std::size_t fixed2_most = 320;

// Writes `value` at `at` as printf's "%.2f" writes it: fixed point, two
// decimals, rounded to nearest with ties to even on the exact binary value;
// "inf", "-inf", "nan", "-nan". Every float is written by the program's own
// exact conversion, the same on every platform; other doubles by the C
// library's. `at` has room for fixed2_most bytes; returns the end of the
// text.
char* write_fixed2(char* at, double value);

// The same for a float, as the double it widens to.
char* write_fixed2(char* at, float value);

namespace detail {

// For write_fixed2: the digits of a float of 2^40 or more, mantissa x
// 2^exponent, written backwards from `end`; returns where they start.
char* large_digits_before(char* end, std::uint32_t mantissa, int exponent);

} // namespace detail

} // namespace console
