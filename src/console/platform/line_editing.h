// What the program's own line editor needs of the system beyond platform.h:
// the terminal kept in key mode, the screen's width, and a wait for a key
// that a stop or a new window size cuts short, so that the line is drawn
// again. Implemented where the program edits lines itself (posix.cpp,
// web.cpp, and the sessions in memory); CMake builds the console's line editor only over
// a platform that has this part.
#pragma once

#include <cstddef>

namespace console::platform {

// Key mode from now to the end of the run, left whenever the program is
// stopped and taken up again when it goes on; changes of the window's size
// watched. False where the terminal's settings could not be read.
bool keep_key_mode();

// The screen's width in columns; 0 if the terminal does not say.
std::size_t screen_columns();

// Brackets the editing of one line: in between, a continue after a stop and
// a change of the window's size come only while wait_for_key waits, so that
// none goes unseen.
void begin_line_edit();
void end_line_edit();

// Waits until a key can be read (or reading fails): true; false if the
// program was continued after a stop, or the window changed size, first: the
// line is to be drawn again.
bool wait_for_key();

// After wait_for_key: one read of the bytes of a key, as read_key_bytes reads
// them but waiting nothing out: -1 with errno EINTR or EAGAIN when nothing
// could be read yet, to wait again.
long read_ready_key_bytes(unsigned char* bytes, std::size_t most);

} // namespace console::platform
