// Buffered input: refills, the number grammar over the buffer, and the
// discard of a line. The digits' value is decimal.h's to find.
#include "console/input.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/decimal.h"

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

    const float magnitude = nearest_float(d, exponent);
    value = negative ? -magnitude : magnitude;
    return number_read::stored;
}

void discard_line(input_stream& in, bool whole_lines)
{
    while (in.line_taken_in) {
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

void restart(input_stream& in)
{
    in = input_stream{};
}

} // namespace console
