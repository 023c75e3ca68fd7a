// Float to text as printf's "%.2f" writes it: the one number format the
// program prints, by its own exact conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// Room for any double in "%.2f": 309 digits, a sign, a point, two decimals.
struct fixed2_text {
    char bytes[320];
};

// `value` as printf's "%.2f" writes it: fixed point, two decimals, rounded to
// nearest with ties to even on the exact binary value; "inf", "-inf", "nan",
// "-nan". Every float is written by the program's own exact conversion, the
// same on every platform; other doubles by the C library's. The text is
// written somewhere in `text`, and returned.
std::string_view fixed2(double value, fixed2_text& text);

namespace detail {

// For fixed2: the digits of a float of 2^40 or more, mantissa x 2^exponent,
// written backwards from `end`; returns where they start. A function of its
// own, not inlined, so that the common floats' path needs no stack frame.
char* large_digits_before(char* end, std::uint32_t mantissa, int exponent);

} // namespace detail

} // namespace console
