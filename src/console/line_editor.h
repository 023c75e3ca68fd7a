// The program's own line editor for the number prompts on a terminal: a pure
// step function from whole keys to screen bytes and, at Enter, the line. It
// draws with carriage return, backspace, spaces and text only, so it works on
// any terminal without knowing its type, and a line wider than the screen
// scrolls sideways within its one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/output.h"

namespace console {

// The user's own editing characters, from the terminal's settings (VERASE,
// VKILL, VWERASE, VEOF), each a byte value; -1 where disabled. They take
// precedence over the editor's fixed keys, Enter excepted.
struct edit_keys {
    int erase;
    int kill;
    int word_erase;
    int end_of_file;
};

// The usual settings: ^? erases, ^U kills, ^W erases a word, ^D ends input.
inline constexpr edit_keys default_edit_keys{ 0x7F, 0x15, 0x17, 0x04 };

// The lines given at each prompt, kept for the run only: at most `most_lines`
// lines in `pool_size` bytes, the oldest dropped first, never written
// anywhere. A prompt is known by its text, which must outlive the history
// (the program's prompts are literals). Starts empty; only the editor
// changes it.
struct edit_history {
    static constexpr std::size_t most_lines = 100;
    static constexpr std::size_t pool_size = std::size_t{ 16 } * 1024; // room for at least one line of any length

    struct entry {
        std::string_view prompt;
        std::size_t start; // in `pool`
        std::size_t size;
    };
    entry entries[most_lines] = {}; // oldest first
    std::size_t count = 0;
    char pool[pool_size] = {}; // the entries' text, back to back in their order
    std::size_t used = 0;
};

enum class edit_step : std::uint8_t { editing, line_done, end_of_input };

// One line being edited: at most `capacity` bytes, as the terminal's own
// line mode. Its fields belong to the editor functions below.
struct line_editor {
    static constexpr std::size_t capacity = 4095;

    char text[capacity] = {};
    std::size_t size = 0;
    std::size_t cursor = 0; // a byte offset in `text`, at the start of a character
    std::size_t scroll = 0; // characters hidden to the left of the screen
    std::size_t width = 79; // characters the screen row may show: its columns but one
    std::size_t shown = 0; // cells of the row the last drawing covered

    edit_history* history = nullptr; // set by edit_start, as the next three
    std::string_view prompt;
    edit_keys keys = default_edit_keys;
    // While an earlier line is shown: which, in history->entries.
    std::optional<std::size_t> recalled;
    char draft[capacity] = {}; // what was being typed before the first Up
    std::size_t draft_size = 0;

    edit_step state = edit_step::editing;
};

// Starts a new, empty line at `prompt` (lines given at the same prompt text
// share their history) on a screen `columns` wide (0: unknown, take 80).
// Draws nothing: the prompt ended with a line end, so the cursor is at the
// left edge. `e` and `h` stay the caller's and must outlive the line.
void edit_start(line_editor& e, edit_history& h, std::string_view prompt, const edit_keys& keys, std::size_t columns);

// Takes one whole key, as key_length splits bytes into keys, and writes to
// `screen` what the terminal must show. line_done after Enter: the line stays
// on the screen, showing its end, and "\n" follows (which the terminal, as
// for all the program writes, shows as the start of a new row); end_of_input
// after the end-of-file character on an empty line, with nothing drawn. A key
// the editor does not use, an escape sequence above all, changes nothing and
// draws nothing; a character that does not fit rings the bell ("\a"). Once
// the line is done, keys are ignored and the same step is returned until
// edit_start.
edit_step edit_key(line_editor& e, const unsigned char* key, std::size_t size, output_buffer& screen);

// Draws the line anew on the current screen row, now `columns` wide (0: 80),
// e.g. after the program was stopped and continued, or the window changed
// width; clears the rest of the row, whatever was there. Nothing once the
// line is done.
void edit_redraw(line_editor& e, std::size_t columns, output_buffer& screen);

// The line's text as it stands, without a line end: after line_done, the
// finished line.
std::string_view edit_line(const line_editor& e);

} // namespace console
