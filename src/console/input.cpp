// Buffered input: refills, the number grammar, bounded exact rounding, and
// the discard of a line.
#include "console/input.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "rounding.h"

namespace console {

namespace {

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The byte `ahead` places after the next one, refilling as needed; -1 when
// the input ends first. `ahead` is at most a few bytes (see input_stream::carry).
int peek_at(input_stream& in, std::size_t ahead)
{
    while (pending(in) <= ahead) {
        if (!refill(in)) {
            return -1;
        }
    }
    return static_cast<unsigned char>(in.buffer[in.pos + ahead]);
}

void consume(input_stream& in, std::size_t count)
{
    in.pos += count;
}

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

void add_digit(decimal& d, int digit, bool before_point)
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

float to_float(decimal& d, std::int64_t exponent)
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
    std::size_t n = d.count;
    while (!d.sticky && n > 1 && d.digits[n - 1] == '0') {
        --n;
    }
    // value = digits x 10^scale, the digits read as a whole number.
    const std::int64_t scale = e - static_cast<std::int64_t>(n);
    if (!d.sticky && n <= 7 && scale >= -10 && scale <= 10) {
        // Below 10^7 the digits are exact in a float, and so is every power
        // of ten up to 10^10: one multiplication or division of exact floats
        // is rounded once, correctly.
        static constexpr float powers[] = { 1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F, 1e6F, 1e7F, 1e8F, 1e9F, 1e10F };
        std::uint32_t whole = 0;
        for (std::size_t i = 0; i < n; ++i) {
            whole = whole * 10 + static_cast<std::uint32_t>(d.digits[i] - '0');
        }
        const auto exact = static_cast<float>(whole);
        return rounding::to_float(static_cast<double>(scale >= 0 ? exact * powers[scale] : exact / powers[-scale]));
    }
    // Otherwise the C library's conversion, correctly rounded wherever the
    // program runs, of "digits e exponent": no decimal point, so no locale.
    if (d.sticky) {
        d.digits[n++] = '1';
    }
    std::int64_t power = e - static_cast<std::int64_t>(n);
    char* p = d.digits + n;
    *p++ = 'e';
    if (power < 0) {
        *p++ = '-';
        power = -power;
    }
    char reversed[8];
    std::size_t length = 0;
    do {
        reversed[length++] = static_cast<char>('0' + power % 10);
        power /= 10;
    } while (power != 0);
    while (length > 0) {
        *p++ = reversed[--length];
    }
    *p = '\0';
    // Out of range, strtof gives an infinity or a zero, as wanted.
    return std::strtof(d.digits, nullptr);
}

} // namespace

bool refill(input_stream& in)
{
    if (in.at_end) {
        return false;
    }
    // Keep what is pending at the front; a refill happens only when little or
    // nothing is left, so this moves a few bytes at most.
    const std::size_t left = pending(in);
    if (in.pos > 0) {
        std::memmove(in.buffer, in.buffer + in.pos, left);
        in.pos = 0;
        in.len = left;
    }
    const std::size_t room = sizeof in.buffer - in.len;
    if (in.before_wait != nullptr) {
        in.before_wait();
    }
    for (;;) {
        const long got = in.read(in.buffer + in.len, room);
        if (got > 0) {
            in.len += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of input, or a source that failed: either way nothing more
        // will come, but a failure is no end the user asked for.
        if (got < 0) {
            in.error = errno != 0 ? errno : EIO;
        }
        in.at_end = true;
        return false;
    }
}

int peek_byte(input_stream& in)
{
    return peek_at(in, 0);
}

int read_byte(input_stream& in)
{
    const int c = peek_at(in, 0);
    if (c >= 0) {
        consume(in, 1);
        if (c == '\n') {
            in.line_taken_in = false;
        }
    }
    return c;
}

number_read read_number(input_stream& in, float& value)
{
    int c = 0;
    while (is_space(c = peek_at(in, 0))) {
        consume(in, 1);
        if (c == '\n') {
            in.line_taken_in = false;
        }
    }
    if (c < 0) {
        return number_read::end_of_input;
    }
    in.line_taken_in = true;

    std::size_t sign = 0;
    if (c == '+' || c == '-') {
        sign = 1;
    }
    const int first = peek_at(in, sign);
    if (!is_digit(first) && !(first == '.' && is_digit(peek_at(in, sign + 1)))) {
        return number_read::no_number;
    }
    const bool negative = c == '-';
    consume(in, sign);

    decimal d;
    while (is_digit(c = peek_at(in, 0))) {
        add_digit(d, c, true);
        consume(in, 1);
    }
    if (c == '.') {
        consume(in, 1);
        while (is_digit(c = peek_at(in, 0))) {
            add_digit(d, c, false);
            consume(in, 1);
        }
    }

    std::int64_t exponent = 0;
    if (c == 'e' || c == 'E') {
        const int after = peek_at(in, 1);
        const std::size_t digits_at = (after == '+' || after == '-') ? 2 : 1;
        if (is_digit(peek_at(in, digits_at))) {
            const bool negative_exponent = after == '-';
            consume(in, digits_at);
            // Past this the value is an infinity or a zero whatever the
            // digits; stop growing so that no length of exponent overflows.
            constexpr std::int64_t saturated = std::int64_t{ 1 } << 40;
            while (is_digit(c = peek_at(in, 0))) {
                if (exponent < saturated) {
                    exponent = exponent * 10 + (c - '0');
                }
                consume(in, 1);
            }
            if (negative_exponent) {
                exponent = -exponent;
            }
        }
    }

    const float magnitude = to_float(d, exponent);
    value = negative ? -magnitude : magnitude;
    return number_read::stored;
}

void discard_line(input_stream& in)
{
    while (in.line_taken_in) {
        const void* end = std::memchr(in.buffer + in.pos, '\n', pending(in));
        if (end != nullptr) {
            in.pos = static_cast<std::size_t>(static_cast<const char*>(end) - in.buffer) + 1;
            in.line_taken_in = false;
            return;
        }
        in.pos = in.len;
        if (in.line_source || !refill(in)) {
            in.line_taken_in = false;
            return;
        }
    }
}

} // namespace console
