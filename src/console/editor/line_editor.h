// The program's own line editor for the number prompts on a terminal: a pure
// step function from whole keys to screen bytes and, at Enter, the line. The
// one door to its rooms: which key means what (line_keymap.h), the edits on
// the line with the kill buffer and undo (line_text.h), the history
// (line_history.h) and the drawing (line_drawing.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/editor/line_drawing.h"
#include "console/editor/line_history.h"
#include "console/editor/line_keymap.h"
#include "console/editor/line_text.h"
#include "console/output.h"

namespace console {

// What the editor keeps from one line to the next, for the run only: the
// lines given, the text last killed, and what the terminal was asked. Starts
// empty; only the editor changes it.
struct edit_memory {
    edit_history history;
    edit::kill_buffer killed;
    edit::answers answers;
};

enum class edit_step : std::uint8_t { editing, line_done, end_of_input };

// One line being edited: at most `capacity` bytes, as the terminal's own
// line mode. Its fields belong to the editor functions below. All of it
// starts as zeros, so that an editor kept for the run takes no room in the
// program file.
struct line_editor {
    static constexpr std::size_t capacity = edit::capacity;

    edit::line line;
    edit::undo_log undo;
    edit::recall recall;
    edit::view view;

    edit_memory* memory; // set by edit_start, as the next two
    std::string_view prompt;
    edit_keys keys;
    bool prefix; // Ctrl-X came: the next key says what to do
    bool killing; // the last key killed text: the next kill adds to it
    edit_step state;
};

// Starts a new, empty line at `prompt` (lines given at the same prompt text
// share their history) on a screen `columns` wide (0: unknown, take 80).
// Draws nothing: the prompt ended with a line end, so the cursor is at the
// left edge. `e` and `m` stay the caller's and must outlive the line.
void edit_start(line_editor& e, edit_memory& m, std::string_view prompt, const edit_keys& keys, std::size_t columns);

// Takes one whole key (one byte at least), as key_length splits bytes into
// keys, and writes to `screen` what the terminal must show. line_done after
// Enter: the whole line stays on the screen, wrapped over rows as the terminal
// wraps a long one, and "\n" follows (which the terminal, as for all the
// program writes, shows as the start of a new row); end_of_input after the
// end-of-file character on an empty line, with nothing drawn. A key the editor
// does not use, an escape sequence above all, changes nothing and draws
// nothing; a key that cannot do what it says (a character that does not fit,
// nothing to undo) rings the bell ("\a"). Once the line is done, keys are
// ignored and the same step is returned until edit_start.
edit_step edit_key(line_editor& e, const unsigned char* key, std::size_t size, output_buffer& screen);

// Draws the line anew on the current screen row, now `columns` wide (0: 80),
// after the program was stopped and continued, or the window changed size;
// clears what the row held, whatever it was. When the window narrowed under
// the cursor, it asks the terminal where the cursor went first, and draws
// once the answer comes as a key (edit_key) or is given up (edit_unanswered).
// Nothing once the line is done.
void edit_redraw(line_editor& e, std::size_t columns, output_buffer& screen);

// Whether the editor waits for the terminal's answer before it draws: the
// caller gives it a moment, then edit_unanswered. Keys typed meanwhile are
// taken, and drawn with the answer.
bool edit_awaits_answer(const line_editor& e);
void edit_unanswered(line_editor& e, output_buffer& screen);

// For key reads outside the editor: true for the terminal's late answer to a
// question the editor gave up on, which is no key the user pressed and is to
// be dropped.
bool edit_drops_answer(edit_memory& m, const unsigned char* key, std::size_t size);

// The line's text as it stands, without a line end: after line_done, the
// finished line.
std::string_view edit_line(const line_editor& e);

} // namespace console
