// The console's output: one large buffer, written out only when it is full or
// when the program is about to wait for input or to end. What a number looks
// like is fixed2.h's.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// Writes up to `size` bytes like write(2): the count, or -1 with errno set
// (EINTR is retried by the caller).
using write_function = long (*)(const char* data, std::size_t size);

struct output_buffer {
    static constexpr std::size_t capacity = std::size_t{ 64 } * 1024;

    write_function write = nullptr; // the destination; must be set before the first write
    int error = 0; // why a write failed, an errno value; once set, the output is gone
    std::size_t len = 0;
    char buffer[capacity] = {};
};

void put(output_buffer& out, std::string_view text);
void put_char(output_buffer& out, char c);

// Writes out everything buffered. False if the output failed (now or before).
bool flush(output_buffer& out);

// Forgets all the buffer holds and where it writes to, as a new one.
void restart(output_buffer& out);

} // namespace console
