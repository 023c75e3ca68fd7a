// The console's platform in memory: standard input and output are strings,
// neither is a terminal, and the end of the process returns to run_session.
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "console/platform.h"
#include "session.h"

namespace {

struct memory_streams {
    std::string_view input;
    std::size_t chunk = 1;
    std::string* output = nullptr;
};
memory_streams memory;

// Where the program's end returns to. The console and the dialogs hold no
// object that needs destroying, so jumping over their frames is sound.
std::jmp_buf session_end;
int end_status = -1;

} // namespace

namespace console::platform {

streams open()
{
    return { false, false };
}

long read_input(char* buffer, std::size_t size)
{
    const std::size_t n = std::min({ size, memory.chunk, memory.input.size() });
    std::memcpy(buffer, memory.input.data(), n);
    memory.input.remove_prefix(n);
    return static_cast<long>(n);
}

long read_line(std::string_view /*prompt*/, char* buffer, std::size_t size)
{
    return read_input(buffer, size);
}

long write_output(const char* data, std::size_t size)
{
    memory.output->append(data, size);
    return static_cast<long>(size);
}

long read_key(unsigned char* /*key*/, std::size_t /*most*/)
{
    return 0; // never asked: there is no terminal
}

void complain(const char* /*what*/, int /*error*/)
{
}

void restore()
{
}

void end(int status)
{
    end_status = status;
    std::longjmp(session_end, 1);
}

} // namespace console::platform

namespace console::testing {

int run_session(std::string_view input, std::string& output, void (*body)(), std::size_t chunk)
{
    console::restart();
    memory = memory_streams{ input, chunk == 0 ? 1 : chunk, &output };
    end_status = -1;
    if (setjmp(session_end) == 0) {
        body();
    }
    return end_status;
}

} // namespace console::testing
