// What the terminal shows of the line being edited: a window of the line on
// the cursor's row, which scrolls sideways, and at Enter the whole line,
// wrapped over rows by the terminal as its own line mode would show it.
//
// The drawing is carriage return, backspace, spaces and text, and relies on
// nothing else. Only when the window changes width does it take three
// sequences that every terminal of the ANSI family obeys (ECMA-48, VT100):
// ESC [ J to clear from the cursor to the end of the screen (the row's old
// end, which a terminal that rewraps its rows has moved onto the rows
// below), ESC [ 6 n to ask where the cursor now is, and ESC [ n A to go up
// to the row the line starts on when the answer shows that the terminal
// rewrapped the row under the cursor (as tmux does, and VTE, kitty and
// Windows Terminal; xterm cuts the row instead). Where the answer could mean
// either, or none comes, the line is drawn on the cursor's row: never over
// what is above it.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/editor/line_text.h"
#include "console/output.h"

namespace console::edit {

// The row as the last drawing left it, and, after the window narrowed under
// the cursor, the question to the terminal that the drawing waits for.
struct view {
    std::size_t columns; // the screen's width when last drawn
    std::size_t scroll; // characters hidden to the left of the screen
    std::size_t shown; // cells of the row the last drawing covered
    std::size_t column; // the cursor's column after the last drawing
    std::size_t asked; // questions the drawing waits for the answers to
    std::size_t latest; // the screen's width now, while asking
    std::size_t narrowest; // the fewest columns since the last drawing
};

// What the terminal has been asked, for the run: the answers still to come
// to questions no drawing waits for any more (a late one must not be taken
// for a key), and whether it failed to answer.
struct answers {
    std::size_t late;
    bool missing;
};

// A new row `columns` wide (0: unknown, take 80), the cursor at its left edge.
void start(view& v, std::size_t columns);

// After an edit: the window around the cursor, drawn again from the left
// edge.
void refresh(view& v, const line& l, output_buffer& screen);

// After a character typed (`typed`) or erased (`typed` empty) at the end of
// the line (`at_end`): only that character written or rubbed out, while the
// window stays where it is; else as refresh.
void echo(view& v, const line& l, bool at_end, std::string_view typed, output_buffer& screen);

// Ctrl-L, or a continue after a stop: the row cleared, whatever it holds,
// and the window drawn again.
void redraw(view& v, const line& l, output_buffer& screen);

// At Enter: the whole line from the left edge, unless the row shows it
// already, then the line end; the answers still to come are late ones.
void finish(view& v, answers& a, const line& l, output_buffer& screen);

// The screen is now `columns` wide (0: 80), or the program went on after a
// stop: the window placed afresh (the line from its start if the cursor is
// within the row's width of it, else the cursor in the middle) and drawn
// again for the new width, asking the terminal first where the cursor went
// when it stood past the new width, unless the terminal failed to answer
// before.
void resized(view& v, answers& a, const line& l, std::size_t columns, output_buffer& screen);

// Whether the drawing waits for an answer: edits meanwhile are drawn with it.
bool waiting(const view& v);

// Takes `key` if it is the terminal's answer to a question still to be
// answered (ESC [ row ; column R), late ones first: true, and if it answers
// the last question the drawing waits for, the line is drawn as it says.
// False for any other key.
bool answered(view& v, answers& a, const line& l, const unsigned char* key, std::size_t size, output_buffer& screen);

// Between lines: takes `key` if it is a late answer still to come: true.
bool late_answer(answers& a, const unsigned char* key, std::size_t size);

// No answer came in time: the line is drawn on the cursor's row, and the
// terminal is not asked again in this run unless a late answer comes.
void unanswered(view& v, answers& a, const line& l, output_buffer& screen);

} // namespace console::edit
