// The console's platform in memory, for tests and fuzzing: what it reads and
// where it writes, set by run_session before each session.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <string>
#include <string_view>

namespace console::testing {

struct memory_streams {
    std::string_view input; // what is left to read
    std::size_t chunk = 1; // the most bytes one read of a pipe hands over
    std::string* output = nullptr;
    // Standard input and output are one terminal, of `columns`, with the
    // usual editing characters (^? ^U ^W ^D): keys are read one byte at a
    // time, and numbers typed in the program's own line editor.
    bool terminal = false;
    std::size_t columns = 80;
    // With `terminal`: the output goes to a file instead, so numbers are
    // typed in the terminal's own line mode, up to `chunk` bytes a read (a
    // terminal without ICANON gives all that was typed).
    bool output_file = false;
};
extern memory_streams memory;

// Where the end of the program returns to, and the status it ended with.
extern std::jmp_buf session_end;
extern int end_status;

} // namespace console::testing
