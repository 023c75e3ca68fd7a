// The one writer of decimal digits, for both number conversions: a whole
// number's digits, written backwards from the end of a text, two at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console {

namespace detail {

// "00" to "99", two bytes each: one division by 100 gives two digits.
inline constexpr char digit_pairs[] = "00010203040506070809"
                                      "10111213141516171819"
                                      "20212223242526272829"
                                      "30313233343536373839"
                                      "40414243444546474849"
                                      "50515253545556575859"
                                      "60616263646566676869"
                                      "70717273747576777879"
                                      "80818283848586878889"
                                      "90919293949596979899";

// Writes the two digits of `pair` (below 100) just before `end`.
inline char* pair_before(char* end, std::uint32_t pair)
{
    end -= 2;
    std::memcpy(end, digit_pairs + std::size_t{ 2 } * pair, 2);
    return end;
}

} // namespace detail

// Writes the digits of `whole` so that they end just before `end`; returns
// where they start. (For a whole number below 2^32 its own type's division
// is the quicker.)
template <typename Unsigned>
inline char* digits_before(char* end, Unsigned whole)
{
    while (whole >= 100) {
        end = detail::pair_before(end, static_cast<std::uint32_t>(whole % 100));
        whole /= 100;
    }
    if (whole >= 10) {
        return detail::pair_before(end, static_cast<std::uint32_t>(whole));
    }
    *--end = static_cast<char>('0' + whole);
    return end;
}

// The same with exactly `count` digits, a number known when compiled: the
// last `count` of `whole`, with leading zeros.
template <std::size_t count>
inline char* padded_digits_before(char* end, std::uint64_t whole)
{
    for (std::size_t pairs = count / 2; pairs > 0; --pairs) {
        end = detail::pair_before(end, static_cast<std::uint32_t>(whole % 100));
        whole /= 100;
    }
    if constexpr (count % 2 == 1) {
        *--end = static_cast<char>('0' + whole % 10);
    }
    return end;
}

} // namespace console
