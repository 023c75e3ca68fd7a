// Buffered input: refills, the number grammar over the buffer, and the
// discard of a line. The digits' value is decimal.h's to find.
#include "console/input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/numbers/decimal.h"

namespace console {

namespace {

bool is_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r'); // \t \n \v \f \r
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The same for a byte of the buffer.
bool is_space(char c)
{
    return is_space(static_cast<int>(static_cast<unsigned char>(c)));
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
        in.buffer[in.len] = '\0';
    }
    const std::size_t room = sizeof in.buffer - 1 - in.len; // and the zero after it
    if (in.before_wait != nullptr) {
        in.before_wait();
    }
    for (;;) {
        const long got = in.read(in.buffer + in.len, room);
        if (got > 0) {
            in.len += static_cast<std::size_t>(got);
            in.buffer[in.len] = '\0';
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

namespace {

// The value of a digit byte, or above 9 for any other byte.
unsigned digit_value(char c)
{
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// Appends the digits at `p` to `whole`; returns where they end.
const char* take_digits(const char* p, std::uint32_t& whole)
{
    for (unsigned digit = 0; (digit = digit_value(*p)) <= 9; ++p) {
        whole = whole * 10 + digit; // wraps past 9 digits, which no short number has
    }
    return p;
}

// The number at `start`, the common way: a short number whose text, and the
// byte after it, are all buffered, up to `end`. Its digits are read as a
// whole number as they come, once, and no byte needs a bounds check: the
// zero at `end` stops every loop. It takes 1 to 7 digits (leading zeros too)
// with a power of ten from 10^-10 to 10^10, which short_decimal_to_float
// rounds exactly. Returns where the number ends; null for anything else: no
// number there, more digits, a larger exponent, or a text that reaches the
// end of what is buffered, where more input could go on with it. The general
// path then reads it from the start.
const char* read_short_number(const char* const start, const char* const end, float& value)
{
    const char* const digits = start + ((*start == '+' || *start == '-') ? 1 : 0);
    std::uint32_t whole = 0;
    const char* p = take_digits(digits, whole);
    std::ptrdiff_t count = p - digits;
    std::ptrdiff_t scale = 0;
    if (*p == '.') {
        const char* const fraction = p + 1;
        p = take_digits(fraction, whole);
        count += p - fraction;
        scale = fraction - p;
    }
    if (count == 0 || count > 7) {
        return nullptr;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool negative_exponent = *q == '-';
        if (*q == '+' || *q == '-') {
            ++q;
        }
        const char* const exponent_digits = q;
        std::uint32_t exponent = 0;
        q = take_digits(q, exponent);
        if (q - exponent_digits > 3) {
            return nullptr;
        }
        if (q != exponent_digits) {
            const auto power = static_cast<std::ptrdiff_t>(exponent); // at most 999
            scale += negative_exponent ? -power : power;
            p = q;
        } else if (q >= end) {
            return nullptr; // the digits of the exponent may be still to come
        }
    }
    // Past 10^10 the one exact operation would not do.
    if (p >= end || static_cast<std::size_t>(scale + 10) > 20) {
        return nullptr;
    }
    const float magnitude = short_decimal_to_float(whole, static_cast<int>(scale));
    value = *start == '-' ? -magnitude : magnitude;
    return p;
}

// The general path: byte by byte, refilling as needed, for a number of any
// length, digits kept as decimal.h keeps them.
number_read read_any_number(input_stream& in, float& value)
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

    const float magnitude = nearest_float(d, exponent);
    value = negative ? -magnitude : magnitude;
    return number_read::stored;
}

} // namespace

number_read read_number(input_stream& in, float& value)
{
    // White space already buffered, without a bounds check: the zero after
    // the buffer is none. Where something follows it in the buffer, that is
    // in a line now taken in, whatever line ends were skipped; where nothing
    // does, the general path goes over it again, line ends and all.
    const char* p = in.buffer + in.pos;
    while (is_space(*p)) {
        ++p;
    }
    const char* const end = in.buffer + in.len;
    if (p < end) {
        in.pos = static_cast<std::size_t>(p - in.buffer);
        in.line_taken_in = true;
        const char* const number_end = read_short_number(p, end, value);
        if (number_end != nullptr) {
            in.pos = static_cast<std::size_t>(number_end - in.buffer);
            return number_read::stored;
        }
    }
    return read_any_number(in, value);
}

void discard_line(input_stream& in, bool whole_lines)
{
    if (!in.line_taken_in) {
        return;
    }
    for (;;) {
        const void* end = std::memchr(in.buffer + in.pos, '\n', pending(in));
        if (end != nullptr) {
            in.pos = static_cast<std::size_t>(static_cast<const char*>(end) - in.buffer) + 1;
            in.line_taken_in = false;
            return;
        }
        in.pos = in.len;
        if (whole_lines || !refill(in)) {
            in.line_taken_in = false;
            return;
        }
    }
}

} // namespace console
