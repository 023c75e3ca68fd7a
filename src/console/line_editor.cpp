// The line editor: keys decoded in one switch, one line buffer, one cursor,
// and one redraw of the visible part of the line from the left edge.
#include "console/line_editor.h"

#include <cstring>

#include "console/utf8.h"

namespace console {

namespace {

constexpr unsigned char escape = 0x1B;

enum class action : std::uint8_t {
    none,
    insert,
    enter,
    left,
    right,
    home,
    end,
    erase_before,
    erase_under,
    kill_before,
    kill_after,
    erase_word,
    older,
    newer,
    end_of_file,
};

std::size_t visible_width(std::size_t columns)
{
    if (columns == 0) {
        columns = 80;
    }
    // The last column stays empty: a character written there would make the
    // terminal wrap to the next row, and the row could not be redrawn by "\r".
    return columns > 1 ? columns - 1 : 1;
}

// What an escape sequence ESC [ ... final or ESC O ... final means to the
// editor. Modifiers (ESC [ 1 ; 5 D) are ignored, so a modified key acts as the
// plain one; parameters other than digits and ';' mean no key of ours.
action sequence_action(const unsigned char* key, std::size_t size)
{
    if (size < 3 || key[0] != escape || (key[1] != '[' && key[1] != 'O')) {
        return action::none;
    }
    const unsigned char final = key[size - 1];
    unsigned number = 0; // the first parameter
    bool first = true;
    for (std::size_t i = 2; i + 1 < size; ++i) {
        const unsigned char c = key[i];
        if (c >= '0' && c <= '9') {
            if (first && number < 1000) {
                number = number * 10 + static_cast<unsigned>(c - '0');
            }
        } else if (c == ';') {
            first = false;
        } else {
            return action::none;
        }
    }
    switch (final) {
    case 'A':
    case 'a': // rxvt: a or b, c, d with Shift or Ctrl
        return action::older;
    case 'B':
    case 'b':
        return action::newer;
    case 'C':
    case 'c':
        return action::right;
    case 'D':
    case 'd':
        return action::left;
    case 'H':
        return action::home;
    case 'F':
        return action::end;
    case '~':
    case '^': // rxvt: with Ctrl
    case '@': // rxvt: with Ctrl and Shift
        if (key[1] != '[') {
            return action::none;
        }
        switch (number) {
        case 1:
        case 7:
            return action::home;
        case 4:
        case 8:
            return action::end;
        case 3:
            return action::erase_under;
        default:
            return action::none; // Insert, PgUp, PgDn, F-keys
        }
    default:
        return action::none;
    }
}

action key_action(const line_editor& e, const unsigned char* key, std::size_t size)
{
    if (size == 1) {
        const int c = key[0];
        if (c == '\r' || c == '\n') {
            return action::enter;
        }
        // The user's own characters first, as in the terminal's own line mode.
        if (c == e.keys.erase) {
            return action::erase_before;
        }
        if (c == e.keys.kill) {
            return action::kill_before;
        }
        if (c == e.keys.word_erase) {
            return action::erase_word;
        }
        if (c == e.keys.end_of_file) {
            return action::end_of_file;
        }
        if ((c >= 0x20 && c < 0x7F) || c == '\t') {
            return action::insert;
        }
        switch (c) {
        case 0x7F:
        case 0x08:
            return action::erase_before;
        case 0x01: // Ctrl-A
            return action::home;
        case 0x02: // Ctrl-B
            return action::left;
        case 0x05: // Ctrl-E
            return action::end;
        case 0x06: // Ctrl-F
            return action::right;
        case 0x0B: // Ctrl-K
            return action::kill_after;
        default:
            return action::none;
        }
    }
    if (key[0] == escape) {
        return sequence_action(key, size);
    }
    return utf8::shows(key, size) ? action::insert : action::none;
}

// Characters, not bytes, between two offsets of the line.
std::size_t characters(const line_editor& e, std::size_t from, std::size_t to)
{
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (!utf8::continuation(static_cast<unsigned char>(e.text[i]))) {
            ++n;
        }
    }
    return n;
}

std::size_t next(const line_editor& e, std::size_t at)
{
    do {
        ++at;
    } while (at < e.size && utf8::continuation(static_cast<unsigned char>(e.text[at])));
    return at;
}

std::size_t previous(const line_editor& e, std::size_t at)
{
    do {
        --at;
    } while (at > 0 && utf8::continuation(static_cast<unsigned char>(e.text[at])));
    return at;
}

// The offset `count` characters after `at`, or the end of the line.
std::size_t forward(const line_editor& e, std::size_t at, std::size_t count)
{
    for (; count > 0 && at < e.size; --count) {
        at = next(e, at);
    }
    return at;
}

// Moves the window over the line so that it holds the cursor: the whole line
// when it fits with the cursor after it, else, once the cursor has left the
// window, a window with the cursor in its middle, so that typing on goes a
// half screen before the next redraw.
void place_window(line_editor& e)
{
    const std::size_t w = e.width;
    if (characters(e, 0, e.size) < w) {
        e.scroll = 0;
        return;
    }
    const std::size_t c = characters(e, 0, e.cursor);
    if (c < e.scroll || c - e.scroll >= w) {
        e.scroll = c > w / 2 ? c - w / 2 : 0;
    }
}

// Redraws the visible part of the line from the left edge: the text, spaces
// over what is left of the `covered` cells the row held, and, if
// `to_cursor`, backspaces back to the cursor.
void draw(line_editor& e, std::size_t covered, bool to_cursor, output_buffer& screen)
{
    put_char(screen, '\r');
    const std::size_t from = forward(e, 0, e.scroll);
    std::size_t cells = 0;
    std::size_t at = from;
    while (at < e.size && cells < e.width) {
        const std::size_t end = next(e, at);
        put(screen, std::string_view(e.text + at, end - at));
        at = end;
        ++cells;
    }
    std::size_t column = cells;
    for (; column < covered; ++column) {
        put_char(screen, ' ');
    }
    if (to_cursor) {
        for (std::size_t c = characters(e, from, e.cursor); column > c; --column) {
            put_char(screen, '\b');
        }
    }
    e.shown = cells;
}

void refresh(line_editor& e, output_buffer& screen)
{
    place_window(e);
    draw(e, e.shown, true, screen);
}

void remove(line_editor& e, std::size_t from, std::size_t to)
{
    std::memmove(e.text + from, e.text + to, e.size - to);
    e.size -= to - from;
    if (e.cursor >= to) {
        e.cursor -= to - from;
    } else if (e.cursor > from) {
        e.cursor = from;
    }
}

void replace_line(line_editor& e, const char* text, std::size_t size)
{
    std::memmove(e.text, text, size);
    e.size = size;
    e.cursor = size;
}

std::string_view entry_text(const edit_history& h, std::size_t i)
{
    return { h.pool + h.entries[i].start, h.entries[i].size };
}

void drop_oldest(edit_history& h)
{
    const std::size_t gone = h.entries[0].size;
    std::memmove(h.pool, h.pool + gone, h.used - gone);
    h.used -= gone;
    for (std::size_t i = 1; i < h.count; ++i) {
        h.entries[i - 1] = { h.entries[i].prompt, h.entries[i].start - gone, h.entries[i].size };
    }
    --h.count;
}

// Keeps a line given at `prompt` if it holds more than spaces and is not the
// newest line of that prompt already.
void record(edit_history& h, std::string_view prompt, std::string_view line)
{
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        return;
    }
    for (std::size_t i = h.count; i-- > 0;) {
        if (h.entries[i].prompt == prompt) {
            if (entry_text(h, i) == line) {
                return;
            }
            break;
        }
    }
    while (h.count == edit_history::most_lines || edit_history::pool_size - h.used < line.size()) {
        drop_oldest(h);
    }
    std::memcpy(h.pool + h.used, line.data(), line.size());
    h.entries[h.count++] = { prompt, h.used, line.size() };
    h.used += line.size();
}

// Shows the line given before the one shown at the same prompt; false if
// there is none.
bool recall_older(line_editor& e)
{
    const edit_history& h = *e.history;
    for (std::size_t i = e.recalled.value_or(h.count); i-- > 0;) {
        if (h.entries[i].prompt == e.prompt) {
            if (!e.recalled) {
                std::memcpy(e.draft, e.text, e.size);
                e.draft_size = e.size;
            }
            e.recalled = i;
            const std::string_view line = entry_text(h, i);
            replace_line(e, line.data(), line.size());
            return true;
        }
    }
    return false;
}

// Shows the line given after the one shown at the same prompt, or past the
// newest, what was being typed; false if no earlier line is shown.
bool recall_newer(line_editor& e)
{
    if (!e.recalled) {
        return false;
    }
    const edit_history& h = *e.history;
    for (std::size_t i = *e.recalled + 1; i < h.count; ++i) {
        if (h.entries[i].prompt == e.prompt) {
            e.recalled = i;
            const std::string_view line = entry_text(h, i);
            replace_line(e, line.data(), line.size());
            return true;
        }
    }
    e.recalled.reset();
    replace_line(e, e.draft, e.draft_size);
    return true;
}

void insert(line_editor& e, const unsigned char* key, std::size_t size, output_buffer& screen)
{
    const bool tab = size == 1 && key[0] == '\t';
    // A tab would break the count of columns; the number reader takes a space alike.
    const char* bytes = tab ? " " : reinterpret_cast<const char*>(key);
    // What does not fit, or would not take one column: refused with the bell.
    if (size > line_editor::capacity - e.size || !utf8::one_column(key, size)) {
        put_char(screen, '\a');
        return;
    }
    const bool at_end = e.cursor == e.size;
    std::memmove(e.text + e.cursor + size, e.text + e.cursor, e.size - e.cursor);
    std::memcpy(e.text + e.cursor, bytes, size);
    e.size += size;
    e.cursor += size;
    const std::size_t scroll = e.scroll;
    place_window(e);
    if (at_end && e.scroll == scroll) {
        put(screen, std::string_view(bytes, size));
        ++e.shown;
        return;
    }
    draw(e, e.shown, true, screen);
}

void erase_before(line_editor& e, output_buffer& screen)
{
    if (e.cursor == 0) {
        return;
    }
    const bool at_end = e.cursor == e.size;
    remove(e, previous(e, e.cursor), e.cursor);
    const std::size_t scroll = e.scroll;
    place_window(e);
    if (at_end && e.scroll == scroll) {
        put(screen, "\b \b");
        --e.shown;
        return;
    }
    draw(e, e.shown, true, screen);
}

// At Enter: the line's end stays in view, and the output goes on below. The
// line end is written as the program writes all of its own, "\n", which the
// terminal shows as a new row from the left edge.
void finish_line(line_editor& e, output_buffer& screen)
{
    const std::size_t n = characters(e, 0, e.size);
    const std::size_t scroll = n > e.width ? n - e.width : 0;
    if (scroll != e.scroll) {
        e.scroll = scroll;
        draw(e, e.shown, false, screen);
    }
    put_char(screen, '\n');
    record(*e.history, e.prompt, edit_line(e));
    e.recalled.reset();
    e.state = edit_step::line_done;
}

} // namespace

void edit_start(line_editor& e, edit_history& h, std::string_view prompt, const edit_keys& keys, std::size_t columns)
{
    e = line_editor{};
    e.width = visible_width(columns);
    e.history = &h;
    e.prompt = prompt;
    e.keys = keys;
}

edit_step edit_key(line_editor& e, const unsigned char* key, std::size_t size, output_buffer& screen)
{
    if (e.state != edit_step::editing || size == 0) {
        return e.state;
    }
    switch (key_action(e, key, size)) {
    case action::none:
        break;
    case action::insert:
        insert(e, key, size, screen);
        break;
    case action::enter:
        finish_line(e, screen);
        break;
    case action::left:
        if (e.cursor > 0) {
            e.cursor = previous(e, e.cursor);
            refresh(e, screen);
        }
        break;
    case action::right:
        if (e.cursor < e.size) {
            e.cursor = next(e, e.cursor);
            refresh(e, screen);
        }
        break;
    case action::home:
        if (e.cursor > 0) {
            e.cursor = 0;
            refresh(e, screen);
        }
        break;
    case action::end:
        if (e.cursor < e.size) {
            e.cursor = e.size;
            refresh(e, screen);
        }
        break;
    case action::erase_before:
        erase_before(e, screen);
        break;
    case action::end_of_file:
        if (e.size == 0) {
            e.state = edit_step::end_of_input;
            break;
        }
        [[fallthrough]]; // on a line with text, it deletes as Delete does
    case action::erase_under:
        if (e.cursor < e.size) {
            remove(e, e.cursor, next(e, e.cursor));
            refresh(e, screen);
        }
        break;
    case action::kill_before:
        if (e.cursor > 0) {
            remove(e, 0, e.cursor);
            refresh(e, screen);
        }
        break;
    case action::kill_after:
        if (e.cursor < e.size) {
            remove(e, e.cursor, e.size);
            refresh(e, screen);
        }
        break;
    case action::erase_word: {
        std::size_t from = e.cursor;
        while (from > 0 && e.text[from - 1] == ' ') {
            --from;
        }
        while (from > 0 && e.text[from - 1] != ' ') {
            --from;
        }
        if (from < e.cursor) {
            remove(e, from, e.cursor);
            refresh(e, screen);
        }
        break;
    }
    case action::older:
        if (recall_older(e)) {
            refresh(e, screen);
        }
        break;
    case action::newer:
        if (recall_newer(e)) {
            refresh(e, screen);
        }
        break;
    }
    return e.state;
}

void edit_redraw(line_editor& e, std::size_t columns, output_buffer& screen)
{
    if (e.state != edit_step::editing) {
        return;
    }
    e.width = visible_width(columns);
    place_window(e);
    // What the row holds is not known (the shell may have written on it, or
    // the terminal kept what fits of the old row): clear all of it, the last
    // column too. A terminal keeps the cursor on that column until the next
    // character comes, and the carriage return after it goes back to the
    // left edge of the same row.
    put_char(screen, '\r');
    for (std::size_t i = 0; i <= e.width; ++i) {
        put_char(screen, ' ');
    }
    draw(e, 0, true, screen);
}

std::string_view edit_line(const line_editor& e)
{
    return { e.text, e.size };
}

} // namespace console
