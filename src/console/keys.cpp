// The byte sequences of a terminal's keys.
#include "console/keys.h"

#include "console/text/utf8.h"

namespace console {

namespace {

// ESC [ or ESC O, then parameter and intermediate bytes, then one final byte
// (for ESC O only digits and ';' come before it, as in ESC O 1 ; 5 A).
std::size_t sequence_length(const unsigned char* p, std::size_t n, bool& whole)
{
    const bool ss3 = p[1] == 'O';
    for (std::size_t i = 2; i < n; ++i) {
        const unsigned char c = p[i];
        if (!ss3 && i == 2 && c == '[') {
            // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
            if (n == 3) {
                whole = false;
                return n;
            }
            return p[3] >= 0x40 && p[3] <= 0x7E ? 4 : 3;
        }
        if (c >= 0x40 && c <= 0x7E) {
            return i + 1;
        }
        const bool parameter = ss3 ? (c >= '0' && c <= '9') || c == ';' : c >= 0x20 && c <= 0x3F;
        if (!parameter) {
            return i; // not part of a sequence: the key ends before it
        }
    }
    whole = false;
    return n;
}

} // namespace

std::size_t key_length(const unsigned char* p, std::size_t n, bool& whole)
{
    whole = true;
    const unsigned char c = p[0];
    if (c == 0x1B) { // an escape sequence: ESC [ ..., ESC O ..., or ESC and one key (Alt)
        if (n == 1) {
            whole = false;
            return 1;
        }
        const unsigned char next = p[1];
        if (next == '[' || next == 'O') {
            return sequence_length(p, n, whole);
        }
        if (next == 0x1B) {
            // Alt with a key that sends a sequence itself, as some terminals
            // send Alt+Up: ESC ESC [ A. Otherwise the first ESC is a key alone.
            if (n == 2) {
                whole = false;
                return 2;
            }
            if (p[2] == '[' || p[2] == 'O') {
                return 1 + sequence_length(p + 1, n - 1, whole);
            }
            return 1;
        }
        if (utf8::length(next) > 1) {
            return 1 + utf8::sequence_length(p + 1, n - 1, whole);
        }
        return 2;
    }
    if (utf8::length(c) > 1) { // the lead byte of a UTF-8 character
        return utf8::sequence_length(p, n, whole);
    }
    return 1;
}

bool printable(const unsigned char* key, std::size_t size)
{
    if (size == 1) {
        const unsigned char c = key[0];
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t';
    }
    // The same characters as the line editor takes: a key that it would
    // refuse is never written to the screen either.
    return utf8::shows(key, size);
}

} // namespace console
