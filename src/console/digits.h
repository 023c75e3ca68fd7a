// The one writer of decimal digits, for both number conversions: a whole
// number's digits, written backwards from the end of a text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

// Writes the digits of `whole` so that they end just before `end`; returns
// where they start.
inline char* digits_before(char* end, std::uint64_t whole)
{
    do {
        *--end = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    return end;
}

// The same with exactly `count` digits: the last `count` of `whole`, with
// leading zeros.
inline char* digits_before(char* end, std::uint64_t whole, std::size_t count)
{
    for (; count > 0; --count) {
        *--end = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    return end;
}

} // namespace console
