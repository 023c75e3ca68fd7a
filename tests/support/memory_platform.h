// The console's platform in memory, for tests and fuzzing: what it reads and
// where it writes, set by run_session before each session.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <string>
#include <string_view>

namespace console::testing {

// The terminal and its user, as a test models them.
struct terminal_model {
    // The terminal shows `bytes` the program wrote, and may answer in
    // memory.replies.
    void (*shows)(std::string_view bytes) = nullptr;
    // Whether the user types the next byte of the input now; if not, the
    // program waits for it.
    bool (*typing)() = nullptr;
    // The program begins to edit a line.
    void (*edits)() = nullptr;
    // The program waits for a key while it edits a line: true if meanwhile
    // the window changed (memory.columns holds its new width) or the program
    // was stopped and continued.
    bool (*waits)() = nullptr;
};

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
    // With `terminal`, a test may model the user and the terminal (what it
    // leaves out is as above: every key typed ahead, the window unchanged).
    terminal_model model{};
    std::string replies{}; // what the terminal sends back, read before `input`
};
extern memory_streams memory;

// Where the end of the program returns to, and the status it ended with.
extern std::jmp_buf session_end;
extern int end_status;

} // namespace console::testing
