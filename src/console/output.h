// The console's output: one large buffer, written out only when it is full or
// when the program is about to wait for input or to end. What a number looks
// like is fixed2.h's.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace console {

// Writes up to `size` bytes like write(2): the count, or -1 with errno set
// (EINTR is retried by the caller).
using write_function = long (*)(const char* data, std::size_t size);

struct output_buffer {
    static constexpr std::size_t capacity = std::size_t{ 64 } * 1024;
    // Room past the capacity for one text written in place (see
    // write_place), however little of the capacity is left: a line with a
    // value in it.
    static constexpr std::size_t spare = 1024;

    write_function write = nullptr; // the destination; must be set before the first write
    int error = 0; // why a write failed, an errno value; once set, the output is gone
    std::size_t len = 0; // at most the capacity between calls
    char buffer[capacity + spare] = {};
};

// Writes what does not fit in the room left, a full buffer at a time.
void put_in_parts(output_buffer& out, std::string_view text);

// Appends `text`. The common case, a text that fits in the room left, is one
// copy; put_in_parts fills the buffer, writes it out and goes on.
inline void put(output_buffer& out, std::string_view text)
{
    if (text.size() <= output_buffer::capacity - out.len) {
        std::memcpy(out.buffer + out.len, text.data(), text.size());
        out.len += text.size();
        return;
    }
    put_in_parts(out, text);
}

// The same for a text of `block` to 2 x `block` bytes, the size of most of
// the program's texts, known where the text is written: copied in two moves
// of `block` bytes, a size known when compiled, of the first bytes and of the
// last, which overlap where the text is shorter than the two. memcpy of a size
// known only when the program runs would be a call, and cost more than the
// copy.
template <std::size_t block>
inline void put_sized(output_buffer& out, const char* text, std::size_t size)
{
    if (size > output_buffer::capacity - out.len) {
        put_in_parts(out, { text, size });
        return;
    }
    char* const to = out.buffer + out.len;
    std::memcpy(to, text, block);
    std::memcpy(to + size - block, text + size - block, block);
    out.len += size;
}

// Writes out everything buffered. False if the output failed (now or before).
bool flush(output_buffer& out);

// Appends one byte.
inline void put_char(output_buffer& out, char c)
{
    if (out.len == output_buffer::capacity) {
        flush(out);
    }
    out.buffer[out.len++] = c;
}

// Where a text of at most output_buffer::spare bytes can be written in place,
// to be ended with end_place: so that a number needs no copy of its own.
inline char* write_place(output_buffer& out)
{
    return out.buffer + out.len;
}

// Writes out the full buffer and keeps what went past it.
void spill(output_buffer& out);

// Takes what was written at write_place up to `end`. The buffer is written
// out just where put would have written it out: when the capacity is passed.
inline void end_place(output_buffer& out, const char* end)
{
    out.len = static_cast<std::size_t>(end - out.buffer);
    if (out.len > output_buffer::capacity) {
        spill(out);
    }
}

} // namespace console
