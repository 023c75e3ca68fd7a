// Which key means which action in the line editor: the user's own editing
// characters first, then the keys of the emacs mode that bash, python3, zsh
// and fish share; the one place to look up what a key does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/platform/platform.h"

namespace console {

// The user's own editing characters, as the platform finds them in the
// terminal's settings (VERASE, VKILL, VWERASE, VEOF), each a byte value; -1
// where disabled. They take precedence over the editor's fixed keys, Enter
// excepted.
using edit_keys = platform::edit_characters;

// The usual settings: ^? erases, ^U kills, ^W erases a word, ^D ends input.
inline constexpr edit_keys default_edit_keys{ 0x7F, 0x15, 0x17, 0x04 };

namespace edit {

enum class action : std::uint8_t {
    none,
    insert,
    enter,
    left,
    right,
    word_left, // to the start of the word before the cursor
    word_right, // to the end of the word after it
    home,
    end,
    erase_before,
    erase_under,
    kill_before, // to the start of the line
    kill_after, // to the end
    kill_word_before,
    kill_word_after,
    kill_blank_word, // the word before the cursor, as the terminal's word erase sees words
    yank,
    transpose,
    undo,
    redraw,
    older,
    newer,
    end_of_file,
    prefix, // Ctrl-X: the next key says what to do
};

// What `key` (one whole key, as key_length splits them) means, with the
// user's characters `keys`; `after_prefix` for the key after Ctrl-X, where
// Ctrl-U undoes, Backspace kills to the start of the line, and any other key
// means nothing.
action key_action(const edit_keys& keys, bool after_prefix, const unsigned char* key, std::size_t size);

} // namespace edit

} // namespace console
