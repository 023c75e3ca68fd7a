// The byte sequences of a terminal's keys.
#include "console/keys.h"

namespace console {

namespace {

bool continuation(unsigned char c)
{
    return (c & 0xC0U) == 0x80U;
}

} // namespace

std::size_t key_length(const unsigned char* p, std::size_t n, bool& whole)
{
    whole = true;
    const unsigned char c = p[0];
    if (c == 0x1B) { // an escape sequence: ESC [ parameters final, ESC O x, or ESC x
        if (n == 1) {
            whole = false;
            return 1;
        }
        if (p[1] == '[') {
            for (std::size_t i = 2; i < n; ++i) {
                if (p[i] >= 0x40 && p[i] <= 0x7E) {
                    return i + 1;
                }
                if (p[i] < 0x20 || p[i] > 0x3F) {
                    return i; // not part of a sequence: the key ends before it
                }
            }
            whole = false;
            return n;
        }
        if (p[1] == 'O') {
            whole = n >= 3;
            return whole ? 3 : n;
        }
        return p[1] == 0x1B ? 1 : 2;
    }
    if (c >= 0xC2 && c <= 0xF4) { // the lead byte of a UTF-8 character
        const std::size_t size = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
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
    return 1;
}

bool printable(const unsigned char* key, std::size_t size)
{
    const unsigned char c = key[0];
    if (size == 1) {
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t';
    }
    bool whole = true;
    return c >= 0xC2 && key_length(key, size, whole) == size && whole;
}

} // namespace console
