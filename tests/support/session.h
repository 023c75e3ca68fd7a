// For tests and fuzzing: one whole session of the program run inside the
// calling process, over input held in memory. Linked instead of the program's
// own platform file; the program itself carries none of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "memory_platform.h"

namespace console::testing {

// Runs `body` (the main menu) with the console reading `input`, handed over
// at most `chunk` bytes a read as a pipe would, and writing into `output`, as
// if both were pipes. Returns the status the program ended with, at the end of
// input or by its own choice. The console starts afresh each time.
int run_session(std::string_view input, std::string& output, void (*body)(), std::size_t chunk = 65536);

// The same with standard input and output one terminal `columns` wide: `keys`
// are what the user types, every key at once unless `model` says otherwise,
// and `screen` gets all that the program writes, the line editor's drawing
// included.
int run_terminal_session(std::string_view keys, std::string& screen, void (*body)(), std::size_t columns = 80,
    const terminal_model& model = {});

// The same with standard input a terminal whose line mode hands over up to
// `chunk` bytes a read, as one without ICANON does, and the output into a
// file, `output`.
int run_line_mode_session(std::string_view keys, std::string& output, void (*body)(), std::size_t chunk);

} // namespace console::testing
