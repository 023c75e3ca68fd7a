// The line editor's keys: control characters, Alt with a letter (ESC and the
// letter), and the escape sequences of the arrow and editing keys as xterm,
// VTE, kitty, rxvt, tmux and the Linux console send them.
#include "console/editor/line_keymap.h"

#include "console/text/utf8.h"

namespace console::edit {

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char control_h = 0x08;
constexpr unsigned char del = 0x7F;

// Ctrl-@ to Ctrl-_, where the user's own characters, Enter and Tab have not
// taken them. Ctrl-C, Ctrl-\ and Ctrl-Z stay the terminal's signals; Ctrl-R
// (a search of the history in readline) is not bound.
constexpr action control[0x20] = {
    action::none, // Ctrl-@
    action::home, // Ctrl-A
    action::left, // Ctrl-B
    action::none, // Ctrl-C
    action::none, // Ctrl-D, when it is not the end-of-file character
    action::end, // Ctrl-E
    action::right, // Ctrl-F
    action::none, // Ctrl-G
    action::erase_before, // Ctrl-H, Backspace on some terminals
    action::insert, // Tab, inserted as a space
    action::enter, // Ctrl-J, a line end
    action::kill_after, // Ctrl-K
    action::redraw, // Ctrl-L
    action::enter, // Ctrl-M, Enter
    action::none, // Ctrl-N
    action::none, // Ctrl-O
    action::none, // Ctrl-P
    action::none, // Ctrl-Q
    action::none, // Ctrl-R
    action::none, // Ctrl-S
    action::transpose, // Ctrl-T
    action::none, // Ctrl-U, when it is not the kill character
    action::none, // Ctrl-V
    action::none, // Ctrl-W, when it is not the word-erase character
    action::prefix, // Ctrl-X
    action::yank, // Ctrl-Y
    action::none, // Ctrl-Z
    action::none, // ESC alone
    action::none, // Ctrl-backslash
    action::none, // Ctrl-]
    action::none, // Ctrl-^
    action::undo, // Ctrl-_, and Ctrl-/ on most terminals
};

// Alt with a key, sent as ESC and the key: words, as readline's.
action alt_action(unsigned char c)
{
    switch (c) {
    case 'b':
    case 'B':
        return action::word_left;
    case 'f':
    case 'F':
        return action::word_right;
    case 'd':
    case 'D':
        return action::kill_word_after;
    case del:
    case control_h:
        return action::kill_word_before;
    default:
        return action::none; // Alt-. and the rest
    }
}

// Left or right, by a character or, with Ctrl or Alt held, by a word. An
// xterm modifier m (ESC [ 1 ; m D) holds Shift in bit 0 of m - 1, Alt in
// bit 1, Ctrl in bit 2, Meta in bit 3; Shift alone moves as the plain key.
action horizontal(bool right, unsigned modifier)
{
    const bool by_word = modifier >= 2 && ((modifier - 1) & 0xEU) != 0;
    if (by_word) {
        return right ? action::word_right : action::word_left;
    }
    return right ? action::right : action::left;
}

// What an escape sequence ESC [ ... final or ESC O ... final means to the
// editor. Parameters other than digits and ';' mean no key of ours.
action sequence_action(const unsigned char* key, std::size_t size)
{
    if (size < 3 || key[0] != escape || (key[1] != '[' && key[1] != 'O')) {
        return action::none;
    }
    const bool ss3 = key[1] == 'O';
    const unsigned char final = key[size - 1];
    unsigned numbers[2] = { 0, 0 }; // the first two parameters
    std::size_t index = 0; // of the parameter being read
    bool any = false;
    for (std::size_t i = 2; i + 1 < size; ++i) {
        const unsigned char c = key[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (index < 2 && numbers[index] < 1000) {
                numbers[index] = numbers[index] * 10 + static_cast<unsigned>(c - '0');
            }
        } else if (c == ';') {
            any = true;
            ++index;
        } else {
            return action::none;
        }
    }
    const std::size_t count = any ? index + 1 : 0;
    // The modifier: the second parameter (ESC [ 1 ; 5 D), or the only one
    // (ESC [ 5 D, and ESC O 5 D of older xterms).
    const unsigned modifier = count >= 2 ? numbers[1] : numbers[0];
    switch (final) {
    case 'A':
        return action::older;
    case 'B':
        return action::newer;
    case 'C':
        return horizontal(true, modifier);
    case 'D':
        return horizontal(false, modifier);
    // rxvt: ESC O a to d with Ctrl, ESC [ a to d with Shift.
    case 'a':
        return action::older;
    case 'b':
        return action::newer;
    case 'c':
        return ss3 ? action::word_right : action::right;
    case 'd':
        return ss3 ? action::word_left : action::left;
    case 'H':
        return action::home;
    case 'F':
        return action::end;
    case '~':
    case '^': // rxvt: with Ctrl
    case '@': // rxvt: with Ctrl and Shift
        if (ss3) {
            return action::none;
        }
        switch (numbers[0]) {
        case 1:
        case 7:
            return action::home;
        case 4:
        case 8:
            return action::end;
        case 3:
            return action::erase_under;
        default:
            return action::none; // Insert, PgUp, PgDn, F-keys, the start of a paste
        }
    default:
        return action::none;
    }
}

// The key after Ctrl-X, as readline binds the pairs: Ctrl-X Ctrl-U undoes,
// Ctrl-X Backspace kills to the start of the line; other pairs do nothing.
action pair_action(const edit_keys& keys, const unsigned char* key, std::size_t size)
{
    if (size != 1) {
        return action::none;
    }
    const int c = key[0];
    if (c == 0x15) {
        return action::undo;
    }
    if (c == keys.erase || c == del || c == control_h) {
        return action::kill_before;
    }
    return action::none;
}

} // namespace

action key_action(const edit_keys& keys, bool after_prefix, const unsigned char* key, std::size_t size)
{
    if (after_prefix) {
        return pair_action(keys, key, size);
    }
    if (size == 1) {
        const int c = key[0];
        if (c == '\r' || c == '\n') {
            return action::enter;
        }
        // The user's own characters first, as in the terminal's own line mode.
        if (c == keys.erase) {
            return action::erase_before;
        }
        if (c == keys.kill) {
            return action::kill_before;
        }
        if (c == keys.word_erase) {
            return action::kill_blank_word;
        }
        if (c == keys.end_of_file) {
            return action::end_of_file;
        }
        if ((c >= 0x20 && c < del) || c == '\t') {
            return action::insert;
        }
        return c == del ? action::erase_before : c < 0x20 ? control[c] : action::none;
    }
    if (key[0] == escape) {
        if (size == 2) {
            return alt_action(key[1]);
        }
        return sequence_action(key, size);
    }
    return utf8::shows(key, size) ? action::insert : action::none;
}

} // namespace console::edit
