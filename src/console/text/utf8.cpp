// UTF-8 as RFC 3629 defines it, and the columns a character takes.
#include "console/text/utf8.h"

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
    const unsigned char lead = p[0];
    if (size == 0 || length(lead) != size) {
        return false;
    }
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

// The ranges are the wide and zero-width blocks of Unicode, not every single
// character, which would need the terminal's own tables.
bool one_column(const unsigned char* p, std::size_t size)
{
    struct range {
        char32_t first;
        char32_t last;
    };
    static constexpr range other_widths[] = {
        { 0x0300, 0x036F }, // combining diacritical marks
        { 0x0483, 0x0489 }, { 0x0591, 0x05BD }, { 0x0610, 0x061A }, { 0x064B, 0x065F },
        { 0x1100, 0x115F }, // Hangul initial consonants, wide
        { 0x1AB0, 0x1AFF }, { 0x1DC0, 0x1DFF }, { 0x200B, 0x200F }, // zero-width space, joiners, direction marks
        { 0x202A, 0x202E }, { 0x2060, 0x206F }, { 0x20D0, 0x20FF }, { 0x231A, 0x231B }, { 0x23E9, 0x23EC },
        { 0x2E80, 0x303E }, // CJK radicals and punctuation
        { 0x3041, 0x33FF }, // kana, CJK compatibility
        { 0x3400, 0x4DBF }, // CJK ideographs
        { 0x4E00, 0x9FFF }, { 0xA000, 0xA4CF }, // Yi
        { 0xA960, 0xA97F }, { 0xAC00, 0xD7A3 }, // Hangul syllables
        { 0xF900, 0xFAFF }, // CJK compatibility ideographs
        { 0xFE00, 0xFE0F }, // variation selectors
        { 0xFE10, 0xFE19 }, { 0xFE20, 0xFE2F }, { 0xFE30, 0xFE6F }, { 0xFEFF, 0xFEFF },
        { 0xFF00, 0xFF60 }, // full-width forms
        { 0xFFE0, 0xFFE6 }, { 0x16FE0, 0x18AFF }, { 0x1B000, 0x1B2FF }, { 0x1F000, 0x1FAFF }, // emoji and pictographs
        { 0x20000, 0x3FFFD }, // more CJK ideographs
        { 0xE0000, 0xE0FFF }, // tags, variation selectors
    };
    const char32_t c = code_point(p, size);
    for (const range& r : other_widths) {
        if (c >= r.first && c <= r.last) {
            return false;
        }
    }
    return true;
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
