// What the console needs of the system it runs on: standard input and output,
// the terminal or console window behind them, and the end of the process;
// nothing of keys, lines or what the program writes. One source file per
// system implements it (posix.cpp, windows.cpp, web.cpp); the tests and the
// fuzzers have one of their own that runs whole sessions in memory. What only
// the program's own line editor needs is a part of its own, line_editing.h,
// which a system whose console edits lines itself does without.
#pragma once

#include <cstddef>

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

// Reads one line typed at the terminal in its own line mode, echoed and
// edited as the terminal or console allows, up to `size` bytes with its line
// end, as read_input counts; the end-of-file key on an empty line is the end
// of input.
long read_line(char* buffer, std::size_t size);

// Writes up to `size` bytes to standard output like write(2): the count, or
// -1 with errno set; EINTR is left to the caller, to retry.
long write_output(const char* data, std::size_t size);

// Writes `size` bytes to standard error in one write, if it can; nothing is
// done about a failure.
void write_error(const char* data, std::size_t size);

// Key mode at the terminal, for the length of one key read: no line editing
// and no echo, so that a key arrives at once and unseen; the signal keys
// still work. Switching never drops keys typed ahead. Each begin is matched by
// an end; both do nothing while key mode is kept for the run.
void begin_key_read();
void end_key_read();

// Reads what the terminal gives of a key press, in key mode, waiting for it:
// at least one byte and at most `most` (on a POSIX terminal one byte; the
// Windows console gives a whole key); 0 at the end of input, -1 with errno
// set on failure. Signals handled meanwhile are waited out.
long read_key_bytes(unsigned char* bytes, std::size_t most);

// Whether more of a key can be read within `milliseconds` (0: at once): the
// rest of a key that sends several bytes follows its first byte at once.
bool key_bytes_within(int milliseconds);

// The user's own editing characters, from the terminal's settings as found:
// erase, kill, word erase, end of file; each a byte value, -1 where disabled
// or where the console edits lines with keys of its own. The end-of-file
// character ends the input at a key read too; the others are the line
// editor's.
struct edit_characters {
    int erase;
    int kill;
    int word_erase;
    int end_of_file;
};
edit_characters user_characters();

// Puts the terminal's own settings back if the program changed them. Safe to
// call at any time, and more than once.
void restore();

// Ends the process with `status`; nothing is written out any more.
[[noreturn]] void end(int status);

} // namespace console::platform
