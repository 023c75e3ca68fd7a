// The console's input: one stream of bytes behind one buffer, read as numbers,
// single bytes, and "the rest of the line" to discard.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

// Reads up to `size` bytes into `buffer` like read(2): the count, 0 at the end
// of input, -1 with errno set on failure (EINTR is retried by the caller).
using read_function = long (*)(char* buffer, std::size_t size);

struct input_stream {
    static constexpr std::size_t capacity = std::size_t{ 64 } * 1024;
    // A few bytes of look-ahead may be carried over a refill ("1e+" before
    // deciding whether an exponent follows), so the buffer holds a little more
    // than one full read.
    static constexpr std::size_t carry = 16;

    read_function read = nullptr; // the source; must be set before the first read
    void (*before_wait)() = nullptr; // called before a read that may block

    std::size_t pos = 0;
    std::size_t len = 0;
    bool at_end = false; // the source said end of input, or failed
    int error = 0; // why the source failed (an errno value); 0 if it only ended
    bool line_taken_in = false; // a number read stopped in a line not yet ended
    // What was read, and after it always a zero byte: a byte no number and no
    // white space has, so that their loops stop there without a bounds check
    // of their own (a zero among the input stops them as well, and where
    // they stop tells the two apart).
    char buffer[capacity + carry + 1] = {};
};

enum class number_read : std::uint8_t { stored, no_number, end_of_input };

// Skips white space (line ends too), then takes the longest prefix that is a
// decimal number: [+-] digits [. [digits]] | [+-] . digits, then an exponent
// e/E [+-] digits only if a digit follows the e. The text is rounded to the
// nearest float as strtof would, in bounded memory whatever its length; beyond
// the float range it is an infinity of its sign, below it a zero.
// no_number: nothing after the white space was consumed and `value` is
// untouched. end_of_input: the input ended before anything but white space.
number_read read_number(input_stream& in, float& value);

// The next byte (0..255), or -1 at the end of input.
int read_byte(input_stream& in);

// The next byte without taking it, or -1 at the end of input.
int peek_byte(input_stream& in);

// Bytes already buffered and not yet consumed.
inline std::size_t pending(const input_stream& in)
{
    return in.len - in.pos;
}

// Drops the rest of the line a number read stopped in, through its line end;
// nothing if no number read has stopped in a line since that line ended. On a
// pipe this streams through a line of any length. A source of `whole_lines`
// (a terminal, which hands over a line at a time) has handed over the line's
// end with it: only what is buffered is dropped, and nothing more is waited
// for.
void discard_line(input_stream& in, bool whole_lines);

// Reads more input after what is buffered; false at the end of input or when
// the source failed (then `error` says why).
bool refill(input_stream& in);

} // namespace console
