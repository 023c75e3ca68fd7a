// What a UTF-8 character is: its length, whether its bytes are well formed,
// whether it shows as text, and whether it takes one column. The one rule for
// every part of the console that looks at text: the keys, the line editor and
// the Windows console's writes.
#pragma once

#include <cstddef>

namespace console::utf8 {

// A byte that continues a character: 10xxxxxx.
inline bool continuation(unsigned char c)
{
    return (c & 0xC0U) == 0x80U;
}

// The length of the character that `lead` begins: 1 for ASCII, 2 to 4 for
// C2 to F4; 0 for a byte that begins none (a continuation, C0 and C1, which
// could only begin overlong forms, and F5 to FF, past U+10FFFF).
inline std::size_t length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The length of the sequence at `p`, given `n` bytes of it (n >= 1, p[0] a
// lead byte of 2 to 4): the lead byte and the continuation bytes that follow
// it, up to the length it announces, well formed or not, as a terminal sends
// them. `whole` is false when the `n` bytes end before it does.
std::size_t sequence_length(const unsigned char* p, std::size_t n, bool& whole);

// True for exactly one well-formed character of `size` bytes: no overlong
// form, no surrogate (U+D800 to U+DFFF), nothing past U+10FFFF, nothing cut
// short or run on.
bool well_formed(const unsigned char* p, std::size_t size);

// True for one well-formed character of 2 to 4 bytes that shows as text: not
// one of the C1 controls U+0080 to U+009F, which a terminal may act on.
bool shows(const unsigned char* p, std::size_t size);

// The code point of a well-formed character.
char32_t code_point(const unsigned char* p, std::size_t size);

// Whether a well-formed character is one that a terminal draws in exactly
// one column: a printable ASCII character, or from U+00A0 on one of the
// characters that tools/unicode_widths.py finds so in Unicode's data (widths
// of Unicode 15.0, characters of Unicode 14.0). Not the wide characters of
// East Asian scripts and of most emoji, which take two columns, nor the
// combining marks, joiners, format characters and Hangul jamo that join the
// character before, nor characters the terminal may not know. Reads no
// locale: the same rule everywhere.
bool one_column(const unsigned char* p, std::size_t size);

// The same for a code point: false for the surrogates and past U+10FFFF too.
bool one_column(char32_t c);

// How many bytes at the end of `data` begin a character that is not complete
// yet, to be held back until its rest comes: 0 to 3.
std::size_t incomplete_tail(const char* data, std::size_t size);

} // namespace console::utf8
