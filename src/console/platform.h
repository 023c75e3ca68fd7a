// What the console needs of the system it runs on: standard input and output,
// the terminal or console window behind them, and the end of the process.
// One source file per system implements it (platform_posix.cpp,
// platform_windows.cpp); the tests and the fuzzers have one of their own that
// runs whole sessions in memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::platform {

struct streams {
    bool input_terminal; // standard input is a terminal: keys and typed lines
    bool output_terminal; // standard output is a terminal: what is written is seen
};

// Finds out what standard input and output are. If the input is a terminal,
// saves its settings (once) and sets up what puts them back on every way out.
streams open();

// Reads up to `size` bytes of standard input as they come, like read(2): the
// count, 0 at the end of input, -1 with errno set on failure. Waits while the
// input is not ready; EINTR is left to the caller, to retry.
long read_input(char* buffer, std::size_t size);

// Reads one line typed at the terminal in answer to `prompt` (the text that
// asked for it, which may select what is offered to recall), up to `size`
// bytes with its line end, as read_input counts. Edited as the terminal or
// console allows, or by the program's own line editor (on a POSIX terminal
// when standard output is the terminal too); the end-of-file key on an empty
// line is the end of input. Keys typed after the line's end stay, in order,
// for the next read_line or read_key.
long read_line(std::string_view prompt, char* buffer, std::size_t size);

// Writes up to `size` bytes to standard output like write(2): the count, or
// -1 with errno set; EINTR is left to the caller, to retry.
long write_output(const char* data, std::size_t size);

// Reads one key press at the terminal, without echo and without Enter: its
// bytes, at most `most` (an arrow or a non-ASCII letter is one key of several
// bytes); 0 at the end of input (the end-of-file key, or the terminal gone);
// -1 with errno set on failure. Keys typed ahead are kept, in order.
long read_key(unsigned char* key, std::size_t most);

// Writes "compound: <what>: <reason>\n" on standard error, where the reason
// is the text of errno value `error`.
void complain(const char* what, int error);

// Puts the terminal's own settings back if the program changed them. Safe to
// call at any time, and more than once.
void restore();

// Ends the process with `status`; nothing is written out any more.
[[noreturn]] void end(int status);

} // namespace console::platform

namespace console {

// Forgets all the console holds, as when the program starts: for a platform
// that runs several sessions in one process.
void restart();

} // namespace console
