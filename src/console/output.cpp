// Buffered output and the one number format the program prints.
#include "console/output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace console {

namespace {

long system_write(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}

} // namespace

bool flush(output_buffer& out)
{
    const write_function write = out.write != nullptr ? out.write : system_write;
    std::size_t done = 0;
    while (done < out.len && !out.failed) {
        const long wrote = write(out.fd, out.buffer + done, out.len - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            out.failed = true;
        }
    }
    out.len = 0;
    return !out.failed;
}

void put(output_buffer& out, std::string_view text)
{
    while (text.size() > out.capacity - out.len) {
        const std::size_t part = out.capacity - out.len;
        std::memcpy(out.buffer + out.len, text.data(), part);
        out.len += part;
        text.remove_prefix(part);
        flush(out);
    }
    std::memcpy(out.buffer + out.len, text.data(), text.size());
    out.len += text.size();
}

void put_char(output_buffer& out, char c)
{
    if (out.len == out.capacity) {
        flush(out);
    }
    out.buffer[out.len++] = c;
}

void put_fixed2(output_buffer& out, double value)
{
    // to_chars in fixed notation with precision 2 is defined to give printf's
    // "%.2f"; only the NaN spelling differs, so write that one as printf does.
    if (std::isnan(value)) {
        put(out, std::signbit(value) ? "-nan" : "nan");
        return;
    }
    // Room for the largest double: 309 digits, a sign, a point and two decimals.
    char text[320];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    put(out, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

} // namespace console
