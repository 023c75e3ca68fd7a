// UTF-8 as RFC 3629 defines it, and the characters that take one column.
#include "console/text/utf8.h"

#include <algorithm>
#include <iterator>

namespace console::utf8 {

std::size_t sequence_length(const unsigned char* p, std::size_t n, bool& whole)
{
    const std::size_t size = length(p[0]);
    whole = true;
    for (std::size_t i = 1; i < size; ++i) {
        if (i == n) {
            whole = false;
            return n;
        }
        if (!continuation(p[i])) {
            return i;
        }
    }
    return size;
}

bool well_formed(const unsigned char* p, std::size_t size)
{
    if (size == 0 || length(p[0]) != size) {
        return false;
    }
    const unsigned char lead = p[0];
    for (std::size_t i = 1; i < size; ++i) {
        if (!continuation(p[i])) {
            return false;
        }
    }
    if (size == 1) {
        return true;
    }
    // The lead bytes whose second byte has a narrower range than 80 to BF.
    const unsigned char second = p[1];
    switch (lead) {
    case 0xE0: // below A0: an overlong form of U+0000 to U+07FF
        return second >= 0xA0;
    case 0xED: // from A0 on: the surrogates
        return second < 0xA0;
    case 0xF0: // below 90: an overlong form of U+0000 to U+FFFF
        return second >= 0x90;
    case 0xF4: // from 90 on: past U+10FFFF
        return second < 0x90;
    default:
        return true;
    }
}

bool shows(const unsigned char* p, std::size_t size)
{
    if (size < 2 || !well_formed(p, size)) {
        return false;
    }
    return p[0] != 0xC2 || p[1] >= 0xA0; // C2 80 to C2 9F: the C1 controls
}

char32_t code_point(const unsigned char* p, std::size_t size)
{
    if (size == 1) {
        return p[0];
    }
    char32_t c = p[0] & (0x7FU >> size);
    for (std::size_t i = 1; i < size; ++i) {
        c = (c << 6) | (p[i] & 0x3FU);
    }
    return c;
}

bool one_column(const unsigned char* p, std::size_t size)
{
    return one_column(code_point(p, size));
}

bool one_column(char32_t c)
{
    if (c < 0x80) {
        return c >= 0x20 && c < 0x7F;
    }
    struct run {
        char32_t first;
        char32_t last;
    };
    static constexpr run one[] = {
#include "console/text/widths.inc"
    };
    // The last run that starts at or before the character.
    const run* after
        = std::upper_bound(std::begin(one), std::end(one), c, [](char32_t k, const run& r) { return k < r.first; });
    return after != std::begin(one) && c <= after[-1].last;
}

std::size_t incomplete_tail(const char* data, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if (!continuation(c)) { // the lead byte, or a character of its own
            return length(c) > back ? back : 0;
        }
    }
    return 0;
}

} // namespace console::utf8
