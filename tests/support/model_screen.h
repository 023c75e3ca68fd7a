// A terminal's screen as a model, for the line editor's tests and the dialog
// fuzz target: the editor's bytes applied as a terminal applies them, with
// the widths the C library gives characters (as tmux takes them), rows that
// rewrap when the window narrows (as tmux, VTE, kitty) or are cut (as xterm),
// and answers to where its cursor is; and the check that its row shows the
// line the editor holds.
#pragma once

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace console::testing {

// The columns the terminal gives the character `c`, by the C library's
// tables in C.UTF-8: 1, 2 for a wide one, 0 for one that joins the one
// before, -1 for one it does not know (tmux drops it).
inline int terminal_width(char32_t c)
{
    static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    return utf8 ? ::wcwidth(static_cast<wchar_t>(c)) : -1;
}

inline bool continuation_byte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// The code point of one well-formed UTF-8 character.
inline char32_t decoded(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) {
        return lead;
    }
    char32_t c = lead & (0x7FU >> s.size());
    for (std::size_t i = 1; i < s.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3FU);
    }
    return c;
}

// A terminal's screen, as tall as it needs to be: rows of cells, the cursor,
// and a row's end that wraps onto the next. \r goes to the left edge, \b one
// column left, "\n" to the left edge of the next row (as the terminal's
// usual output settings show it), \t to the next tab stop of eight columns,
// text fills a cell a character (two for a
// wide one, none for one that joins the one before); a character written in
// the last column leaves the cursor there, and the next one wraps to the
// next row. ESC [ n A goes up, ESC [ J clears from the cursor to the end,
// ESC [ 6 n is answered in `answers`; anything else is counted in `others`.
struct model_screen {
    // The cell that the right half of a wide character takes.
    static constexpr std::string_view wide_half = "\x01";

    struct row {
        std::vector<std::string> cells; // "" where nothing was written
        bool wraps = false; // its end goes on in the next row
    };

    model_screen(std::size_t width, bool rewrapping)
        : columns(width)
        , rewraps(rewrapping)
    {
        reach(0);
    }

    void reach(std::size_t r)
    {
        while (rows.size() <= r) {
            rows.push_back({ std::vector<std::string>(columns), false });
        }
    }

    void apply(std::string_view written)
    {
        const std::string joined = partial + std::string(written);
        partial.clear();
        const std::string_view bytes = joined;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char b = bytes[i];
            const auto c = static_cast<unsigned char>(b);
            if (c == 0x1B) {
                i = sequence(bytes, i);
            } else if (c == '\r') {
                x = 0;
                pending = false;
            } else if (c == '\n') {
                x = 0;
                reach(++y);
                pending = false;
            } else if (c == '\b') {
                x = x > 0 ? x - 1 : 0;
                pending = false;
            } else if (c == '\t') {
                x = std::min((x / 8 + 1) * 8, columns - 1);
                pending = false;
            } else if (c == '\a') {
                ++bells;
            } else if (c >= 0x20 && c < 0x7F) {
                character(std::string(1, b), 1);
            } else if (c >= 0xC2 && c <= 0xF4) {
                const std::size_t size = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                std::size_t end = i + 1;
                while (end < bytes.size() && end - i < size && continuation_byte(bytes[end])) {
                    ++end;
                }
                if (end - i < size && end == bytes.size()) {
                    partial = bytes.substr(i); // the rest comes with the next write
                    return;
                }
                const std::string text(bytes.substr(i, end - i));
                if (text.size() == size) {
                    character(text, terminal_width(decoded(text)));
                } else {
                    ++others;
                }
                i = end - 1;
            } else {
                ++others;
            }
        }
    }

    // Writes `cell` at the cursor, over what the cells there held.
    void put(const std::string& cell)
    {
        std::vector<std::string>& cells = rows[y].cells;
        if (cells[x] == wide_half && x > 0) {
            cells[x - 1].clear(); // the left half of a wide character goes with its right
        }
        if (x + 1 < columns && cells[x + 1] == wide_half) {
            cells[x + 1].clear();
        }
        cells[x] = cell;
    }

    void character(const std::string& cell, int width)
    {
        if (width < 0) {
            return; // unknown: the terminal drops it
        }
        if (width == 0) {
            // Joins the character before the cursor, if there is one.
            const std::size_t at = pending ? x : x > 0 ? x - 1 : columns;
            if (at < columns && !rows[y].cells[at].empty()) {
                rows[y].cells[at] += cell;
            }
            return;
        }
        // A wide character that would not fit before the row's end goes to
        // the next row, as a character after the last column does.
        if (pending || (width == 2 && x + 1 >= columns && columns > 1)) {
            rows[y].wraps = true;
            reach(++y);
            x = 0;
            pending = false;
            ++wraps;
        }
        put(cell);
        if (width == 2 && x + 1 < columns) {
            ++x;
            put(std::string(wide_half));
        }
        if (x + 1 < columns) {
            ++x;
        } else {
            pending = true;
        }
    }

    // The escape sequence at `at`; returns where it ends.
    std::size_t sequence(std::string_view bytes, std::size_t at)
    {
        std::size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
            ++end;
        }
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[' || end >= bytes.size()) {
            ++others;
            return bytes.size();
        }
        const std::string number(bytes.substr(at + 2, end - at - 2));
        const std::size_t n = number.empty() ? 0 : std::stoul(number);
        pending = false;
        switch (bytes[end]) {
        case 'A':
            y -= std::min(y, std::max<std::size_t>(n, 1));
            break;
        case 'J':
            if (n != 0) {
                ++others;
            }
            std::fill(rows[y].cells.begin() + static_cast<long>(x), rows[y].cells.end(), "");
            rows[y].wraps = false;
            rows.resize(y + 1);
            break;
        case 'n':
            if (n == 6) {
                answers += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "R";
            } else {
                ++others;
            }
            break;
        default:
            ++others;
        }
        return end;
    }

    // The window's new width. Rewrapping, each run of rows that wrap is laid
    // out again in the new width and the cursor keeps its place in its text;
    // cutting, each row keeps what fits and the cursor stays on its row.
    void resize(std::size_t width)
    {
        pending = false;
        if (!rewraps) {
            for (row& r : rows) {
                r.cells.resize(width);
            }
            x = std::min(x, width - 1);
            columns = width;
            return;
        }
        std::vector<row> laid;
        std::size_t new_x = 0;
        std::size_t new_y = 0;
        for (std::size_t first = 0; first < rows.size();) {
            std::size_t end = first;
            while (rows[end].wraps && end + 1 < rows.size()) {
                ++end;
            }
            std::vector<std::string> text;
            std::size_t cursor = std::string::npos;
            for (std::size_t r = first; r <= end; ++r) {
                if (r == y) {
                    cursor = text.size() + x;
                }
                std::size_t used = columns;
                if (r == end) {
                    while (used > 0 && rows[r].cells[used - 1].empty()) {
                        --used;
                    }
                }
                text.insert(text.end(), rows[r].cells.begin(), rows[r].cells.begin() + static_cast<long>(used));
            }
            std::size_t count = std::max<std::size_t>(1, (text.size() + width - 1) / width);
            if (cursor != std::string::npos) {
                count = std::max(count, cursor / width + 1);
                new_y = laid.size() + cursor / width;
                new_x = cursor % width;
            }
            for (std::size_t k = 0; k < count; ++k) {
                row r{ std::vector<std::string>(width), k + 1 < count };
                for (std::size_t i = 0; i < width && k * width + i < text.size(); ++i) {
                    r.cells[i] = text[k * width + i];
                }
                laid.push_back(r);
            }
            first = end + 1;
        }
        rows = laid;
        x = new_x;
        y = new_y;
        columns = width;
    }

    // Forgets the rows above the last `count`, as they scroll out of reach
    // (never the cursor's).
    void keep_last(std::size_t count)
    {
        const std::size_t drop = std::min(y, rows.size() > count ? rows.size() - count : 0);
        rows.erase(rows.begin(), rows.begin() + static_cast<long>(drop));
        y -= drop;
    }

    std::string cell_text(const std::string& cell) const
    {
        return cell == wide_half ? "" : cell.empty() ? " " : cell;
    }

    std::string text(std::size_t r) const
    {
        std::string t;
        for (const std::string& cell : rows[r].cells) {
            t += cell_text(cell);
        }
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }

    // The cursor's row, with '|' where the cursor is.
    std::string row_with_cursor() const
    {
        std::string t;
        for (std::size_t i = 0; i < columns; ++i) {
            if (i == x) {
                t += '|';
            }
            t += cell_text(rows[y].cells[i]);
        }
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }

    std::size_t columns;
    bool rewraps;
    std::vector<row> rows;
    std::size_t x = 0;
    std::size_t y = 0;
    bool pending = false; // the cursor waits in the last column
    int bells = 0;
    int others = 0;
    int wraps = 0;
    std::string answers; // what the terminal sends back
    std::string partial; // the first bytes of a character, written without its rest
};

// What is wrong with the screen while a line is edited, or "" if nothing:
// the line on row `line_row`; above the line's first row, the rows as
// `before` (the same terminal, given the same output before the line, and
// nothing of it) shows them, unless it is null (the window has not changed
// since the line began: nothing above can have); on its row, a window of
// `line`, at most columns - 1 characters, with the cursor on the character at
// byte `cursor` (the whole line if it fits); nothing below.
inline std::string row_fault(const model_screen& screen, const model_screen* before, std::size_t line_row,
    std::string_view line, std::size_t cursor)
{
    const auto message = [&](const std::string& what) { return what + " in \"" + screen.row_with_cursor() + "\""; };
    if (screen.y != line_row) {
        return message("the line's row moved from " + std::to_string(line_row) + " to " + std::to_string(screen.y));
    }
    for (std::size_t r = 0; before != nullptr && r < before->y; ++r) {
        if (screen.rows[r].cells != before->rows[r].cells) {
            return message("row " + std::to_string(r) + " above the line is \"" + screen.text(r) + "\", not \""
                + before->text(r) + "\"");
        }
    }
    for (std::size_t r = screen.y + 1; r < screen.rows.size(); ++r) {
        if (!screen.text(r).empty()) {
            return message("row " + std::to_string(r) + " below the line holds \"" + screen.text(r) + "\"");
        }
    }
    // The line's characters, and the cursor's.
    std::size_t size = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!continuation_byte(line[i])) {
            ++size;
            at += i < cursor ? 1U : 0U;
        }
    }
    const std::size_t width = screen.columns > 1 ? screen.columns - 1 : 1;
    if (screen.x > at || screen.x >= width) {
        return message("the cursor in column " + std::to_string(screen.x) + " for character " + std::to_string(at));
    }
    const std::size_t scroll = at - screen.x;
    if (size < width && scroll != 0) {
        return message("a line that fits, scrolled");
    }
    // The row shows the characters from `scroll` on; the last column holds
    // none of the line (else the next one would wrap): it keeps what it held,
    // or a redraw's blank.
    const std::vector<std::string>& cells = screen.rows[screen.y].cells;
    std::size_t k = 0; // the character at `i`
    for (std::size_t i = 0; i < line.size() && k < scroll + width; ++k) {
        std::size_t end = i + 1;
        while (end < line.size() && continuation_byte(line[end])) {
            ++end;
        }
        if (k >= scroll && cells[k - scroll] != line.substr(i, end - i)) {
            return message("column " + std::to_string(k - scroll) + " is not character " + std::to_string(k));
        }
        i = end;
    }
    for (std::size_t column = k - std::min(k, scroll); column < width; ++column) {
        if (!cells[column].empty() && cells[column] != " ") {
            return message("column " + std::to_string(column) + " past the line holds \"" + cells[column] + "\"");
        }
    }
    if (screen.others != 0) {
        return message("a sequence the editor does not use");
    }
    return {};
}

} // namespace console::testing
