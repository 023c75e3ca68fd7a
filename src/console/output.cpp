// Buffered output and the one number format the program prints.
#include "console/output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace console {

namespace {

long system_write(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}

} // namespace

bool flush(output_buffer& out)
{
    const write_function write = out.write != nullptr ? out.write : system_write;
    std::size_t done = 0;
    while (done < out.len && !out.failed) {
        const long wrote = write(out.fd, out.buffer + done, out.len - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            out.failed = true;
        }
    }
    out.len = 0;
    return !out.failed;
}

void put(output_buffer& out, std::string_view text)
{
    while (text.size() > out.capacity - out.len) {
        const std::size_t part = out.capacity - out.len;
        std::memcpy(out.buffer + out.len, text.data(), part);
        out.len += part;
        text.remove_prefix(part);
        flush(out);
    }
    std::memcpy(out.buffer + out.len, text.data(), text.size());
    out.len += text.size();
}

void put_char(output_buffer& out, char c)
{
    if (out.len == out.capacity) {
        flush(out);
    }
    out.buffer[out.len++] = c;
}

namespace {

// Writes |value| with two decimals if it is a float below 2^63 / 100, exactly
// as printf would: the float's exact binary value times 100, rounded to the
// nearest whole number with ties to even, in integer arithmetic. False for any
// other value.
bool put_float_fixed2(output_buffer& out, double value)
{
    // The range comes first: narrowing a double beyond the float range (or a
    // NaN, which fails the comparison) to float is not defined.
    if (!(std::fabs(value) < 9.2e16)) {
        return false;
    }
    const auto single = static_cast<float>(value);
    if (static_cast<double>(single) != value) {
        return false;
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    const std::uint32_t biased = (bits >> 23) & 0xFFU;
    std::uint64_t mantissa = bits & 0x7FFFFFU;
    int exponent = -149; // |value| = mantissa x 2^exponent
    if (biased != 0) {
        mantissa |= 0x800000U;
        exponent = static_cast<int>(biased) - 150;
    }
    std::uint64_t hundredths = 0;
    if (exponent >= 0) {
        hundredths = (mantissa * 100) << exponent;
    } else {
        const std::uint64_t scaled = mantissa * 100; // below 2^31
        const int shift = -exponent;
        if (shift < 40) {
            hundredths = scaled >> shift;
            const std::uint64_t rest = scaled & ((std::uint64_t{ 1 } << shift) - 1);
            const std::uint64_t half = std::uint64_t{ 1 } << (shift - 1);
            if (rest > half || (rest == half && (hundredths & 1U) != 0)) {
                ++hundredths;
            }
        } // else below 2^-9: rounds to 0
    }
    char text[32];
    char* p = text + sizeof text;
    *--p = static_cast<char>('0' + hundredths % 10);
    *--p = static_cast<char>('0' + hundredths / 10 % 10);
    *--p = '.';
    std::uint64_t whole = hundredths / 100;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (std::signbit(single)) {
        *--p = '-';
    }
    put(out, std::string_view(p, static_cast<std::size_t>(text + sizeof text - p)));
    return true;
}

} // namespace

void put_fixed2(output_buffer& out, double value)
{
    // Every value the program reports is a float; anything else takes the
    // general path below.
    if (put_float_fixed2(out, value)) {
        return;
    }
    // to_chars in fixed notation with precision 2 is defined to give printf's
    // "%.2f"; only the NaN spelling differs, so write that one as printf does.
    if (std::isnan(value)) {
        put(out, std::signbit(value) ? "-nan" : "nan");
        return;
    }
    // Room for the largest double: 309 digits, a sign, a point and two decimals.
    char text[320];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    put(out, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

} // namespace console
