// Buffered output.
#include "console/output.h"

#include <cerrno>
#include <cstring>

namespace console {

bool flush(output_buffer& out)
{
    std::size_t done = 0;
    while (done < out.len && out.error == 0) {
        const long wrote = out.write(out.buffer + done, out.len - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            out.error = wrote < 0 && errno != 0 ? errno : EIO;
        }
    }
    out.len = 0;
    return out.error == 0;
}

void put_in_parts(output_buffer& out, std::string_view text)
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

void spill(output_buffer& out)
{
    const std::size_t over = out.len - out.capacity;
    out.len = out.capacity;
    flush(out);
    std::memcpy(out.buffer, out.buffer + out.capacity, over);
    out.len = over;
}

} // namespace console
