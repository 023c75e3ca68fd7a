// Buffered output and the one number format the program prints.
#include "console/output.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "rounding.h"

namespace console {

bool flush(output_buffer& out)
{
    std::size_t done = 0;
    while (done < out.len && !out.failed) {
        const long wrote = out.write(out.buffer + done, out.len - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            out.failed = true;
            out.error = wrote < 0 && errno != 0 ? errno : EIO;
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

// Digits of a whole number written backwards from `end`; returns where they start.
char* put_digits_before(char* end, std::uint64_t whole)
{
    do {
        *--end = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    return end;
}

// The digits of mantissa x 2^exponent, a whole number below 2^128, written
// backwards from `end`: held in 32-bit limbs and divided by 10^9 in turn.
char* put_large_before(char* end, std::uint32_t mantissa, int exponent)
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
            return put_digits_before(end, rest);
        }
        for (int i = 0; i < 9; ++i) { // a full group of nine digits, zeros included
            *--end = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
    }
}

// Writes |value| of a finite float with two decimals exactly as printf would:
// its exact binary value times 100, rounded to the nearest whole number with
// ties to even, in integer arithmetic.
void put_float_fixed2(output_buffer& out, float single)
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
    // The largest float has 39 digits: room for them, a sign and ".00".
    char text[48];
    char* const end = text + sizeof text;
    char* p = end;
    if (exponent >= 0) {
        *--p = '0';
        *--p = '0';
        *--p = '.';
        p = exponent < 40 ? put_digits_before(p, std::uint64_t{ mantissa } << exponent)
                          : put_large_before(p, mantissa, exponent);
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
        *--p = static_cast<char>('0' + hundredths % 10);
        *--p = static_cast<char>('0' + hundredths / 10 % 10);
        *--p = '.';
        p = put_digits_before(p, hundredths / 100);
    }
    if (std::signbit(single)) {
        *--p = '-';
    }
    put(out, std::string_view(p, static_cast<std::size_t>(end - p)));
}

} // namespace

void put_fixed2(output_buffer& out, double value)
{
    // The spellings of the C library the program was first written for, so
    // that no platform's own show through.
    if (std::isnan(value)) {
        put(out, std::signbit(value) ? "-nan" : "nan");
        return;
    }
    if (std::isinf(value)) {
        put(out, value < 0 ? "-inf" : "inf");
        return;
    }
    // Every value the program reports is a float. The range comes first:
    // narrowing a double beyond the float range to float is not defined.
    if (std::fabs(value) <= static_cast<double>(FLT_MAX)) {
        const float single = rounding::to_float(value);
        if (static_cast<double>(single) == value) {
            put_float_fixed2(out, single);
            return;
        }
    }
    // Room for the largest double: 309 digits, a sign, a point and two decimals.
    char text[320];
    const int length = std::snprintf(text, sizeof text, "%.2f", value);
    if (length > 0) {
        put(out, std::string_view(text, static_cast<std::size_t>(length)));
    }
}

} // namespace console
