// Whole sessions over the platform in memory.
#include "session.h"

#include "console/console.h"
#include "memory_platform.h"

namespace console::testing {

namespace {

int run(const memory_streams& streams, void (*body)())
{
    console::restart();
    memory = streams;
    end_status = -1;
    // The console and the dialogs hold no object that needs destroying, so
    // jumping over their frames is sound.
    if (setjmp(session_end) == 0) {
        body();
    }
    return end_status;
}

} // namespace

int run_session(std::string_view input, std::string& output, void (*body)(), std::size_t chunk)
{
    return run({ input, chunk == 0 ? 1 : chunk, &output }, body);
}

int run_terminal_session(
    std::string_view keys, std::string& screen, void (*body)(), std::size_t columns, const terminal_model& model)
{
    memory_streams streams{ keys, 1, &screen, true, columns };
    streams.model = model;
    return run(streams, body);
}

int run_line_mode_session(std::string_view keys, std::string& output, void (*body)(), std::size_t chunk)
{
    memory_streams streams{ keys, chunk == 0 ? 1 : chunk, &output, true };
    streams.output_file = true;
    return run(streams, body);
}

} // namespace console::testing
