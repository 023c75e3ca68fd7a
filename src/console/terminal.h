// The terminal as the console reads it: whole keys put together from the
// bytes the platform reads, and the lines typed in answer to the number
// prompts, in the program's own line editor or in the terminal's line mode.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::terminal {

// Sets up the reads of a terminal on standard input. With the output on the
// terminal too (`output_terminal`), lines are typed in the program's own line
// editor where the platform can keep key mode for the run; otherwise in the
// terminal's or console's own line mode.
void open(bool output_terminal);

// Reads one key press, without echo and without Enter: its bytes, at most
// `most` (an arrow or a non-ASCII letter is one key of several bytes; a
// longer escape sequence is read whole and kept as keys.h says); 0 at
// the end of input (the end-of-file key, or the terminal gone); -1 with errno
// set on failure. Keys typed ahead are kept, in order.
long read_key(unsigned char* key, std::size_t most);

// Reads the rest of a key press whose first `size` bytes (at most `most`)
// are in `key`, read with a line that ended before the key did: as read_key
// reads it, and with its result.
long finish_key(unsigned char* key, std::size_t size, std::size_t most);

// Reads one line typed in answer to `prompt` (the text that asked for it,
// which selects the earlier lines offered to recall), up to `size` bytes with
// its line end, as platform::read_input counts; the end-of-file key on an
// empty line is the end of input. Keys typed after the line's end stay, in
// order, for the next read_line or read_key.
long read_line(std::string_view prompt, char* buffer, std::size_t size);

// Forgets all it holds, as when the program starts: for sessions run one
// after another in one process.
void restart();

} // namespace console::terminal
