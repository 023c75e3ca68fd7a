// Decimal text to float: what one exact float operation cannot round, by the
// C library.
#include "console/numbers/decimal.h"

#include <cstdlib>

#include "console/numbers/digits.h"

namespace console {

float nearest_float_by_library(decimal& d, std::size_t n, std::int64_t power)
{
    // The C library's conversion, correctly rounded wherever the program
    // runs, of "digits e power": no decimal point, so no locale.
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
