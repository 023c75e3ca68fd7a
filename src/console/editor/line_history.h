// The lines given at each prompt, kept for the run, and the going back and
// forth through them with Up and Down while a line is edited: each recalled
// line keeps the user's edits until Enter, and the kept lines stay as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/editor/line_text.h"

namespace console {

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
    entry entries[most_lines]; // oldest first
    std::size_t count;
    char pool[pool_size]; // the entries' text, back to back in their order
    std::size_t used;
};

namespace edit {

// Which line the user is on while editing: an entry of the history, or the
// one being typed (`typing`); undo knows the lines by the same numbers.
inline constexpr std::uint16_t typing = edit_history::most_lines;

// The lines the user has moved to and edited while one line is edited: the
// one being typed before the first Up, and each recalled line as the user
// left it, kept in `pool` until Enter: in all as many bytes as the history
// holds, past which the user cannot leave an edited line (no_room below).
struct recall {
    std::uint16_t shown; // which line the editor shows: an entry, or `typing`
    char draft[capacity];
    std::size_t draft_size;
    struct kept {
        std::size_t start; // in `pool`
        std::size_t size;
        bool edited;
    };
    kept edits[edit_history::most_lines]; // by entry
    char pool[edit_history::pool_size];
    std::size_t used;
};

// Keeps a line given at `prompt` if it holds more than spaces and is not the
// newest line of that prompt already.
void record(edit_history& h, std::string_view prompt, std::string_view line);

// Up goes to the older lines of the same prompt, Down to the newer ones and,
// past the newest, back to the line being typed.
enum class way : std::uint8_t { older, newer };

enum class moved : std::uint8_t { yes, no_line, no_room };

// Leaves the line shown, keeping it as it stands, and shows the next one
// `w` at `prompt`, as the user left it, with the cursor at its end. no_line
// if there is none that way, no_room if the line left cannot be kept: then
// nothing changes.
moved go(recall& r, line& l, const edit_history& h, std::string_view prompt, way w);

// Puts back the line shown as the user first came to it: the entry as it
// was given, or, for the line being typed, the empty line; the cursor at its
// end. False if the line is so already. Undo's last step, once the edits it
// keeps are all taken back and older ones were forgotten.
bool back_to_shown(const recall& r, line& l, const edit_history& h);

} // namespace edit

} // namespace console
