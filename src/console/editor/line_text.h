// The line being edited and every edit on it: characters and words, the kill
// buffer that Ctrl-Y yanks from, and the undo of each edit. Nothing here
// knows keys or the screen; the line editor (line_editor.h) is the one door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console::edit {

// The most bytes a line holds, as the terminal's own line mode.
inline constexpr std::size_t capacity = 4095;

// One line: its bytes, well-formed UTF-8 characters one column wide, and the
// cursor, a byte offset at the start of a character (or the end).
struct line {
    char text[capacity];
    std::size_t size;
    std::size_t cursor;
};

// The text the last kill removed, or the last run of kills one after
// another, for Ctrl-Y; kept for the run, written nowhere.
struct kill_buffer {
    char text[capacity];
    std::size_t size;
};

// Each edit as it can be taken back: the bytes it removed and how many it
// put in their place, at most `most_edits` of them and `pool_size` bytes
// removed, the oldest forgotten first. An edit belongs to one of the lines the
// user can move between (a recalled line, or the one being typed), `which`,
// and undo takes back that line's edits only, newest first.
struct undo_log {
    static constexpr std::size_t most_edits = 1000;
    static constexpr std::size_t pool_size = std::size_t{ 16 } * 1024;

    struct edit {
        std::uint16_t which;
        std::uint16_t at; // where in the line
        std::uint16_t removed; // bytes, the last in `pool` of the edits before
        std::uint16_t inserted; // bytes, at `at` in the line
        std::uint16_t cursor; // where undo puts the cursor
        bool typed; // characters typed one after another, taken back together
    };
    edit edits[most_edits]; // oldest first
    std::size_t count;
    char pool[pool_size]; // the removed bytes of the edits, in their order
    std::size_t used;
};

// Characters, not bytes, between two offsets of the line.
std::size_t characters(const line& l, std::size_t from, std::size_t to);

// The start of the character after the one at `at` (or the end), and of the
// one before `at` (at > 0).
std::size_t next(const line& l, std::size_t at);
std::size_t previous(const line& l, std::size_t at);

// The offset `count` characters after `at`, or the end of the line.
std::size_t forward(const line& l, std::size_t at, std::size_t count);

// Words, as Alt-F, Alt-B, Alt-D and Alt-Backspace see them: runs of digits,
// letters and points, with a sign that stands before a digit or a point, so
// that a number is one word (-1.5e3, 2e-5). Letters are the ASCII ones and
// every other character but the signs and spaces of Latin-1 (U+00A0 to
// U+00BF, the multiplication and division signs) and of U+2000 to U+2BFF
// (punctuation, currency signs such as the euro, arrows, mathematical and
// other symbols), and the specials U+FFF0 to U+FFFF.
//
// The end of the word after `at` (the end of the line if none), and the start
// of the word before it (0 if none).
std::size_t word_end_after(const line& l, std::size_t at);
std::size_t word_start_before(const line& l, std::size_t at);

// The start of the blank-separated word before `at`, as the terminal's
// word-erase character sees words: spaces, then what is not a space.
std::size_t blank_word_start_before(const line& l, std::size_t at);

// The edits. Each changes the line of `which` and keeps in `u` what undo
// needs; those that can fail return false if they changed nothing.

// Inserts one character at the cursor and moves the cursor after it; false
// if it does not fit.
bool insert(line& l, undo_log& u, std::uint16_t which, std::string_view character);

// Removes [from, to) of the line (from < to), which the cursor is not
// inside: after it, the cursor moves back with the text.
void remove(line& l, undo_log& u, std::uint16_t which, std::size_t from, std::size_t to);

// Removes [from, to) into the kill buffer: in its place, or, when `append`
// (this kill follows another), after what it holds if the text was after the
// cursor (`forward`), else before. False if there was nothing to remove;
// then the kill buffer stays as it was.
bool kill(line& l, undo_log& u, std::uint16_t which, kill_buffer& k, std::size_t from, std::size_t to, bool forward,
    bool append);

// Inserts what the kill buffer holds at the cursor, the cursor after it;
// false if it is empty or does not fit.
bool yank(line& l, undo_log& u, std::uint16_t which, const kill_buffer& k);

// Swaps the character before the cursor with the one under it and moves the
// cursor past both; at the end of the line, the last two. False at the start
// of the line or with fewer than two characters.
bool transpose(line& l, undo_log& u, std::uint16_t which);

// Takes back the newest edit of the line of `which` that is still kept;
// false if there is none.
bool undo(line& l, undo_log& u, std::uint16_t which);

// Puts `text` in the line, the cursor at its end; not an edit, so nothing to
// undo (a line recalled from the history, or brought back).
void replace_all(line& l, std::string_view text);

} // namespace console::edit
