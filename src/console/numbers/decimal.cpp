// Decimal text to float: the digits kept, rounded by the C library.
#include "console/numbers/decimal.h"

#include <cstdlib>
#include <limits>

#include "console/numbers/digits.h"

namespace console {

float nearest_float(decimal& d, std::int64_t exponent)
{
    if (d.count == 0) {
        return 0.0F;
    }
    // 0.d x 10^e is at least 10^(e-1) and below 10^e: beyond these bounds it
    // is surely past the largest float or below half the smallest one.
    const std::int64_t e = d.point + exponent;
    if (e > 39) {
        return std::numeric_limits<float>::infinity();
    }
    if (e < -45) {
        return 0.0F;
    }
    // The C library's conversion, correctly rounded wherever the program
    // runs, of "digits e power", the digits read as a whole number: no
    // decimal point, so no locale.
    std::size_t n = d.count;
    std::int64_t power = e - static_cast<std::int64_t>(n);
    if (d.sticky) {
        d.digits[n++] = '1';
        --power;
    }
    char* p = d.digits + n;
    *p++ = 'e';
    if (power < 0) {
        *p++ = '-';
        power = -power;
    }
    // |power| is below 400: its digits, written backwards, then moved up.
    char text[8];
    char* const end = text + sizeof text;
    for (const char* digit = digits_before(end, static_cast<std::uint64_t>(power)); digit < end; ++digit) {
        *p++ = *digit;
    }
    *p = '\0';
    // Out of range, strtof gives an infinity or a zero, as wanted.
    return std::strtof(d.digits, nullptr);
}

} // namespace console
