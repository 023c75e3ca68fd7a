// The console's platform in memory: standard input and output are strings,
// both pipes or both one terminal, and the end of the process returns to
// run_session.
#include "memory_platform.h"

#include <algorithm>
#include <cstring>

#include "console/platform/line_editing.h"
#include "console/platform/platform.h"

namespace console::testing {

memory_streams memory;
std::jmp_buf session_end;
int end_status = -1;

namespace {

long take(char* buffer, std::size_t most)
{
    const std::size_t n = std::min(most, memory.input.size());
    std::memcpy(buffer, memory.input.data(), n);
    memory.input.remove_prefix(n);
    return static_cast<long>(n);
}

// A key's bytes: the terminal's replies first, then what the user types.
long take_key(unsigned char* bytes, std::size_t most)
{
    if (most > 0 && !memory.replies.empty()) {
        bytes[0] = static_cast<unsigned char>(memory.replies[0]);
        memory.replies.erase(0, 1);
        return 1;
    }
    return take(reinterpret_cast<char*>(bytes), std::min<std::size_t>(most, 1));
}

} // namespace

} // namespace console::testing

namespace console::platform {

using testing::memory;

streams open()
{
    return { memory.terminal, memory.terminal && !memory.output_file };
}

long read_input(char* buffer, std::size_t size)
{
    return testing::take(buffer, std::min(size, memory.chunk));
}

long read_line(char* buffer, std::size_t size)
{
    return read_input(buffer, size);
}

long write_output(const char* data, std::size_t size)
{
    memory.output->append(data, size);
    if (memory.model.shows != nullptr) {
        memory.model.shows({ data, size });
    }
    return static_cast<long>(size);
}

void write_error(const char* /*data*/, std::size_t /*size*/)
{
}

void begin_key_read()
{
}

void end_key_read()
{
}

long read_key_bytes(unsigned char* bytes, std::size_t most)
{
    return testing::take_key(bytes, most);
}

bool key_bytes_within(int /*milliseconds*/)
{
    return !memory.replies.empty()
        || (!memory.input.empty() && (memory.model.typing == nullptr || memory.model.typing()));
}

edit_characters user_characters()
{
    if (!memory.terminal) {
        return { -1, -1, -1, -1 };
    }
    return { 0x7F, 0x15, 0x17, 0x04 };
}

void restore()
{
}

void end(int status)
{
    testing::end_status = status;
    std::longjmp(testing::session_end, 1);
}

// The part for the program's own line editor.

bool keep_key_mode()
{
    return memory.terminal;
}

std::size_t screen_columns()
{
    return memory.columns;
}

void begin_line_edit()
{
    if (memory.model.edits != nullptr) {
        memory.model.edits();
    }
}

void end_line_edit()
{
}

bool wait_for_key()
{
    if (memory.model.waits != nullptr && memory.model.waits()) {
        return false; // the line is to be drawn again
    }
    return true; // a key, or the end of the input
}

long read_ready_key_bytes(unsigned char* bytes, std::size_t most)
{
    return read_key_bytes(bytes, most);
}

} // namespace console::platform
