// What one key press sends: the byte sequences of a terminal's keys, and which
// of them show as text.
#pragma once

#include <cstddef>

namespace console {

// The most bytes of one key the program keeps. Only an escape sequence can be
// longer, by its parameters: it is read to its end all the same, one key,
// and kept as its first key_most - 1 bytes and its last byte.
inline constexpr std::size_t key_most = 16;

// The length of the key at the start of `p`, given `n` bytes of it (n >= 1):
// an escape sequence (ESC [ parameters final; the Linux console's ESC [ [ x;
// ESC O, digits and ';', final; ESC and one key, as Alt sends it), a UTF-8
// character of 2 to 4 bytes, or one byte. `whole` is false when the key may
// go on past the `n` bytes given.
std::size_t key_length(const unsigned char* p, std::size_t n, bool& whole);

// True for a key that shows as text: a printable ASCII character, a line end,
// a tab, or one well-formed UTF-8 character that shows (utf8::shows, as the
// line editor takes them); false for escape sequences, other control keys,
// and malformed or cut-short UTF-8.
bool printable(const unsigned char* key, std::size_t size);

} // namespace console
