// The terminal behind standard input: its user's settings, saved once and put
// back on every way out, and the key mode that lasts for one key read.
#pragma once

namespace console::terminal {

// Saves the settings of the terminal on `fd` (once; later calls do nothing)
// and installs the handlers that restore them: a fatal signal restores and is
// raised again so the process still dies of it; Ctrl-Z restores, stops, and
// on resuming in the foreground takes key mode back if a key read is waiting.
// Signals the program was started with ignored stay ignored.
void take(int fd);

// Key mode, for the length of one key read: no line editing and no echo, so
// a key arrives alone and unseen; signal keys still work. Switching never
// drops input typed ahead. Every begin_key_read is matched by end_key_read,
// which puts the saved settings back.
void begin_key_read();
void end_key_read();

// Waits up to `milliseconds` for more input; true if some has arrived.
// Used to gather the rest of a key that sends several bytes.
bool input_within(int milliseconds);

// The character that ends input (Ctrl-D, unless the user chose another), or
// -1 if there is none. Key mode delivers it as a plain byte.
int end_of_file_char();

// Puts the saved settings back if key mode is on. Safe to call at any time.
void restore();

} // namespace console::terminal
