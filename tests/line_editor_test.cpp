// The line editor, key by key: what the line becomes and what a terminal row
// shows, kept by a small model screen that applies the editor's output as a
// terminal would.
#include "console/keys.h"
#include "console/line_editor.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::edit_history;
using console::edit_keys;
using console::edit_step;
using console::line_editor;
using console::output_buffer;

constexpr edit_keys standard = console::default_edit_keys;

// Two prompts.
const char present_prompt[] = "Enter your present value\n";
const char years_prompt[] = "Enter the amount of years\n";

std::string written;

long into_written(const char* data, std::size_t size)
{
    written.append(data, size);
    return static_cast<long>(size);
}

bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// A line's characters, each a whole UTF-8 sequence.
std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> list;
    for (const char c : text) {
        if (continuation(c) && !list.empty()) {
            list.back() += c;
        } else {
            list.emplace_back(1, c);
        }
    }
    return list;
}

// One terminal row: \r goes to the left edge, \b one column left, text fills
// one cell a character and moves right, "\n" ends the row (as the terminal's
// usual output settings show it, at the left edge of the next). A character
// written in the last column leaves the cursor there, and the next one would
// wrap to the next row: that is counted as a fault, and so is anything else.
struct model_screen {
    explicit model_screen(std::size_t width)
        : columns(width)
        , cells(width)
    {
    }

    // The terminal's new width: it keeps what fits of the row.
    void resize(std::size_t width)
    {
        columns = width;
        cells.resize(width);
        column = std::min(column, width - 1);
    }

    void apply(std::string_view bytes)
    {
        for (const char b : bytes) {
            const auto c = static_cast<unsigned char>(b);
            if (c == '\r' || c == '\n' || c == '\b') {
                at_edge = false;
            }
            if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                rows_done.push_back(row());
                cells.assign(columns, "");
                column = 0;
            } else if (c == '\b') {
                column = column > 0 ? column - 1 : 0;
            } else if (c == '\a') {
                ++bells;
            } else if (continuation(b) && column > 0 && !cells[column - 1].empty()
                && static_cast<unsigned char>(cells[column - 1][0]) >= 0xC2) {
                cells[column - 1] += b;
            } else if ((c >= 0x20 && c < 0x7F) || (c >= 0xC2 && c <= 0xF4)) {
                if (at_edge) {
                    wrapped = true;
                }
                cells[column] = std::string(1, b);
                if (column + 1 < columns) {
                    ++column;
                } else {
                    at_edge = true;
                }
            } else {
                ++others;
            }
        }
    }

    // The row's text, without the blanks at its end.
    std::string row() const
    {
        std::string text;
        for (const std::string& cell : cells) {
            text += cell.empty() ? " " : cell;
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    // The same with '|' where the cursor is.
    std::string row_with_cursor() const
    {
        std::string text;
        for (std::size_t i = 0; i < columns; ++i) {
            if (i == column) {
                text += '|';
            }
            text += cells[i].empty() ? " " : cells[i];
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::size_t columns;
    std::vector<std::string> cells;
    std::size_t column = 0;
    int bells = 0;
    int others = 0;
    bool at_edge = false; // a character was written in the last column
    bool wrapped = false;
    std::vector<std::string> rows_done;
};

// One line typed at a prompt, on a screen `columns` wide.
struct typing {
    explicit typing(std::size_t width = 80, const edit_keys& keys = standard, edit_history* shared = nullptr,
        std::string_view prompt = present_prompt)
        : columns(width)
        , screen(width)
    {
        out->write = into_written;
        written.clear();
        console::edit_start(*editor, shared != nullptr ? *shared : *own_history, prompt, keys, width);
    }

    // Feeds `bytes`, split into keys as the key reader splits them, and checks
    // after each key that the row shows the line as it stands.
    edit_step type(std::string_view bytes)
    {
        edit_step step = editor->state;
        while (!bytes.empty()) {
            bool whole = true;
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            const std::size_t n = console::key_length(p, bytes.size(), whole);
            step = console::edit_key(*editor, p, n, *out);
            bytes.remove_prefix(n);
            take_output();
            if (step == edit_step::editing && check_each_key) {
                check_row();
            }
        }
        return step;
    }

    void redraw(std::size_t width)
    {
        columns = width == 0 ? 80 : width;
        screen.resize(columns);
        console::edit_redraw(*editor, width, *out);
        take_output();
        check_row();
    }

    void take_output()
    {
        console::flush(*out);
        screen.apply(written);
        output += written;
        written.clear();
    }

    // The row holds a window of the line, at most columns - 1 characters, with
    // the cursor on its character; the whole line if it fits.
    void check_row() const
    {
        // Where each character starts, and the end.
        const std::string_view text = console::edit_line(*editor);
        std::vector<std::size_t> starts;
        std::size_t cursor = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!continuation(text[i])) {
                starts.push_back(i);
                cursor += i < editor->cursor ? 1U : 0U;
            }
        }
        const std::size_t size = starts.size();
        starts.push_back(text.size());

        const std::size_t width = columns - 1;
        ASSERT_LE(screen.column, cursor);
        ASSERT_LT(screen.column, width);
        const std::size_t scroll = cursor - screen.column;
        if (size < width) {
            EXPECT_EQ(scroll, 0U);
        }
        // The last column holds no character of the line (else the next one
        // would wrap); it keeps what it held, or a redraw's blank.
        for (std::size_t i = 0; i < width; ++i) {
            const std::string& cell = screen.cells[i];
            if (scroll + i < size) {
                const std::size_t k = scroll + i;
                ASSERT_EQ(cell, text.substr(starts[k], starts[k + 1] - starts[k]))
                    << "column " << i << " of " << screen.row_with_cursor();
            } else {
                ASSERT_TRUE(cell.empty() || cell == " ") << "column " << i << " of " << screen.row_with_cursor();
            }
        }
        EXPECT_EQ(screen.others, 0);
        EXPECT_FALSE(screen.wrapped);
    }

    std::string line() const
    {
        return std::string(console::edit_line(*editor));
    }

    std::size_t columns;
    bool check_each_key = true; // off for lines of thousands of keys
    std::unique_ptr<line_editor> editor = std::make_unique<line_editor>();
    std::unique_ptr<edit_history> own_history = std::make_unique<edit_history>();
    std::unique_ptr<output_buffer> out = std::make_unique<output_buffer>();
    model_screen screen;
    std::string output; // every byte the editor wrote
};

std::string esc(std::string_view rest)
{
    return "\x1b" + std::string(rest);
}

struct edit_case {
    std::string keys;
    const char* row; // with '|' at the cursor
};

// Each case typed on an 80-column screen, then Enter: the row while editing,
// the line, and the row left on the screen.
void expect_cases(const std::vector<edit_case>& cases, const edit_keys& keys = standard)
{
    for (const edit_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        typing t(80, keys);
        ASSERT_EQ(t.type(c.keys), edit_step::editing);
        EXPECT_EQ(t.screen.row_with_cursor(), c.row);
        std::string line = c.row;
        line.erase(line.find('|'), 1);
        ASSERT_EQ(t.type("\r"), edit_step::line_done);
        EXPECT_EQ(t.line(), line);
        ASSERT_EQ(t.screen.rows_done.size(), 1U);
        EXPECT_EQ(t.screen.rows_done[0], line.substr(0, line.find_last_not_of(' ') + 1));
        EXPECT_EQ(t.output.back(), '\n');
        EXPECT_EQ(t.screen.bells, 0);
    }
}

TEST(line_editor, moves_and_inserts_anywhere)
{
    const std::string left = esc("[D");
    const std::string right = esc("[C");
    expect_cases({
        { "", "|" },
        { "abc", "abc|" },
        { "ac\x02"
          "b",
            "ab|c" },
        { "ac" + left + "b", "ab|c" },
        { "ac" + esc("OD") + "b", "ab|c" },
        { "ac" + esc("[1;5D") + "b", "ab|c" },
        { "ac" + esc("[1;3D") + "b", "ab|c" },
        { "ac" + esc("O5D") + "b", "ab|c" }, // SS3 with a modifier
        { "abc" + left + left + left + left + "x", "x|abc" }, // no further than the start
        { "abc\x01\x06\x06y", "aby|c" },
        { "abc\x01" + right + esc("OC") + esc("[1;2C") + right + right + "y", "abcy|" }, // no further than the end
        { "abc\x01x", "x|abc" },
        { "abc" + esc("[1~") + "x", "x|abc" },
        { "abc" + esc("[7~") + "x", "x|abc" },
        { "abc" + esc("[H") + "x", "x|abc" },
        { "abc" + esc("OH") + "x", "x|abc" },
        { "abc" + esc("[1;5H") + "x", "x|abc" },
        { "abc" + esc("[7^") + "x", "x|abc" },
        { "abc\x01\x05y", "abcy|" },
        { "abc\x01" + esc("[4~") + "y", "abcy|" },
        { "abc\x01" + esc("[8~") + "y", "abcy|" },
        { "abc\x01" + esc("[F") + "y", "abcy|" },
        { "abc\x01" + esc("OF") + "y", "abcy|" },
        { "abc\x01" + esc("[1;5F") + "y", "abcy|" },
        { "a\tb", "a b|" }, // a tab is a space
        { "1000 5 10", "1000 5 10|" },
    });
}

TEST(line_editor, deletes_before_under_and_around_the_cursor)
{
    const std::string del = esc("[3~");
    expect_cases({
        { "abc\x7f", "ab|" },
        { "abc\x08", "ab|" },
        { "abc\x02\x7f", "a|c" },
        { "\x7f\x08", "|" },
        { "abc\x01\x7f", "|abc" },
        { "abc\x01" + del, "|bc" },
        { "abc\x01" + esc("[3;5~"), "|bc" },
        { "abc\x01" + esc("[3^"), "|bc" },
        { "abc\x02" + del, "ab|" },
        { "abc" + del, "abc|" },
        { "ab cd\x02\x15", "|d" }, // kill: the start of the line to the cursor
        { "ab cd\x15", "|" },
        { "ab\x01\x15", "|ab" },
        { "ab cd\x02\x02\x0b", "ab |" }, // Ctrl-K: the cursor to the end
        { "ab\x0b", "ab|" },
        { "ab cd  \x17", "ab |" }, // word erase: the spaces, then the word
        { "ab cd\x02\x17", "ab |d" },
        { "ab cd\x17\x17", "|" },
        { "   \x17", "|" },
        { "\x17", "|" },
        { "ab\x01\x04", "|b" }, // Ctrl-D on a line with text deletes under the cursor
        { "ab\x04", "ab|" },
    });
}

TEST(line_editor, a_utf8_character_is_one_character)
{
    const char* const invalid[] = {
        "\xff", // never in UTF-8
        "\x80", // a continuation byte alone
        "\xc3", // a lead byte without its continuation ("b" follows)
        "\xc0\xaf", // overlong
        "\xe0\x80\xaf", // overlong
        "\xed\xa0\x80", // a surrogate
        "\xf4\x90\x80\x80", // past U+10FFFF
        "\xc2\x85", // a C1 control, which a terminal may act on
    };
    for (const char* bytes : invalid) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        typing t;
        t.type(std::string("a") + bytes + "b");
        EXPECT_EQ(t.line(), "ab");
        EXPECT_EQ(t.output, "ab");
    }

    expect_cases({
        { "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\x02\x02x", "\xc3\xa9x|\xe2\x82\xac\xf0\x9d\x84\x9e" },
        { "1\xe2\x82\xac"
          "2\x02\x7f",
            "1|2" },
        { "a\xc3\xa9\x01\x06" + esc("[3~"), "a|" }, { "a \xc3\xa9\xc3\xa9\x17", "a |" },
        { "\xc2\xa0\xef\xbf\xbd", "\xc2\xa0\xef\xbf\xbd|" }, // no-break space, replacement character
    });
}

// The echo of a key after a report shows exactly the characters the editor
// takes (or refuses only for their width): none that it would drop.
TEST(line_editor, takes_every_character_the_echo_shows)
{
    std::vector<std::string> keys;
    for (unsigned lead = 0xC0; lead <= 0xFF; ++lead) {
        for (unsigned second = 0x70; second <= 0xC0; ++second) {
            const std::string two{ static_cast<char>(lead), static_cast<char>(second) };
            keys.push_back(two);
            keys.push_back(two + "\x80");
            keys.push_back(two + "\xbf\x80");
        }
    }
    for (const std::string& key : keys) {
        SCOPED_TRACE(testing::PrintToString(key));
        bool whole = true;
        const auto* p = reinterpret_cast<const unsigned char*>(key.data());
        if (console::key_length(p, key.size(), whole) != key.size()) {
            continue; // more than one key
        }
        typing t;
        t.check_each_key = false;
        t.type(key);
        const bool taken = !t.line().empty() || t.screen.bells == 1;
        EXPECT_EQ(console::printable(p, key.size()), taken);
    }
}

// The editor counts one column a character; one that takes two (East Asian
// scripts, emoji) or none (a combining accent, a joiner) would put its
// drawing out of step with the screen, so it is refused with the bell.
TEST(line_editor, only_characters_one_column_wide_are_taken)
{
    const char* const refused[] = {
        "\xe4\xb8\xad", // U+4E2D, a CJK ideograph
        "\xea\xb0\x80", // U+AC00, a Hangul syllable
        "\xef\xbc\x95", // U+FF15, a full-width 5
        "\xf0\x9f\x98\x80", // U+1F600, an emoji
        "\xcc\x81", // U+0301, a combining acute accent
        "\xe2\x80\x8d", // U+200D, a zero-width joiner
        "\xef\xb8\x8f", // U+FE0F, a variation selector
    };
    for (const char* bytes : refused) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        typing t;
        t.type(std::string("a") + bytes + "b");
        EXPECT_EQ(t.line(), "ab");
        EXPECT_EQ(t.output, "a\ab");
        EXPECT_EQ(t.screen.bells, 1);
    }
    // Neighbours of those ranges that take one column are taken.
    expect_cases({
        { "\xc3\xa9\xcd\xb0\xe2\x82\xac\xe2\x80\x90",
            "\xc3\xa9\xcd\xb0\xe2\x82\xac\xe2\x80\x90|" }, // é, U+0370, €, U+2010
    });
}

// Keys the editor does not use: each changes nothing and writes nothing.
TEST(line_editor, unused_keys_never_reach_the_line_or_the_screen)
{
    const std::string unused[] = {
        esc("OP"), // F1
        esc("[11~"), // F1, old xterm
        esc("[15~"), // F5
        esc("[24;5~"), // Ctrl-F12
        esc("[1;2P"), // Shift-F1
        esc("O5P"), // Ctrl-F1, old xterm
        esc("[[A"), // F1 on the Linux console
        esc("[[E"),
        esc("[2~"), // Insert
        esc("[5~"), // PgUp
        esc("[6;3~"), // Alt-PgDn
        esc("[Z"), // Shift-Tab
        esc("[E"), // keypad 5
        esc("[G"), // keypad 5, Linux console
        esc("[200~"), // bracketed paste start
        esc("[27;5;13~"), // Ctrl-Enter, modifyOtherKeys
        esc("[?1A"), // private parameters
        esc("[1 A"), // an intermediate byte
        esc("OM"), // keypad Enter in application mode
        esc("x"), // Alt-x
        esc("\x7f"), // Alt-Backspace
        esc("\r"), // Alt-Enter
        esc("[A"), // Up with nothing given before
        esc("[B"), // Down
        std::string(1, '\0'),
        "\x03",
        "\x07",
        "\x0c",
        "\x0e",
        "\x0f",
        "\x10",
        "\x12",
        "\x13",
        "\x14",
        "\x16",
        "\x18",
        "\x19",
        "\x1a",
        "\x1c",
        "\x1d",
        "\x1e",
        "\x1f",
    };
    for (const std::string& key : unused) {
        SCOPED_TRACE(testing::PrintToString(key));
        typing t;
        EXPECT_EQ(t.type("ab" + key + "c"), edit_step::editing);
        EXPECT_EQ(t.line(), "abc");
        EXPECT_EQ(t.output, "abc");
        // And with the cursor elsewhere, after a redraw.
        typing m;
        m.type("ab\x02" + key + "c");
        EXPECT_EQ(m.line(), "acb");
        EXPECT_EQ(m.screen.row_with_cursor(), "ac|b");
    }

    // A lone ESC, and one before another key, are keys of their own.
    typing t;
    t.type("ab");
    t.type("\x1b");
    t.type("\x1b\x1b");
    t.type("c");
    EXPECT_EQ(t.line(), "abc");
    EXPECT_EQ(t.output, "abc");

    // A sequence broken off gives the next key back.
    typing cut;
    cut.type("a" + esc("[[") + "\x7f" + "b");
    EXPECT_EQ(cut.line(), "b");
}

TEST(line_editor, the_user_s_own_editing_characters)
{
    // The old erase and kill characters, printable ones, show that they come
    // from the settings; Ctrl-X erases a word and Ctrl-Y ends input.
    const edit_keys own{ '#', '@', 0x18, 0x19 };
    expect_cases(
        {
            { "abc#", "ab|" }, { "abc\x7f\x08", "a|" }, // ^? and ^H still erase
            { "ab cd\x02@", "|d" }, { "ab cd@", "|" }, { "ab cd\x18", "ab |" }, { "ab\x01\x19", "|b" },
            { "ab cd\x15\x17\x04", "ab cd|" }, // the usual ^U, ^W and ^D are nothing now
        },
        own);

    typing end(80, own);
    EXPECT_EQ(end.type("\x04"), edit_step::editing);
    EXPECT_EQ(end.type("\x19"), edit_step::end_of_input);
    EXPECT_EQ(end.output, "");

    // Disabled ones are nothing, and the fixed keys stay.
    typing none(80, { -1, -1, -1, -1 });
    EXPECT_EQ(none.type("ab\x15\x17\x04\x7f"), edit_step::editing);
    EXPECT_EQ(none.line(), "a");
}

TEST(line_editor, end_of_input_on_an_empty_line_only)
{
    typing empty;
    EXPECT_EQ(empty.type("\x04"), edit_step::end_of_input);
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.type("x\r"), edit_step::end_of_input); // the line is over

    typing emptied;
    EXPECT_EQ(emptied.type("5\x7f\x04"), edit_step::end_of_input);

    typing text;
    EXPECT_EQ(text.type("5\x04"), edit_step::editing);
    EXPECT_EQ(text.type("\r"), edit_step::line_done);
    EXPECT_EQ(text.line(), "5");
    EXPECT_EQ(text.type("6\r"), edit_step::line_done);
    EXPECT_EQ(text.line(), "5");
}

// Where the exact bytes matter: the echo at the end of the line, the erase
// there, the redraw, and the line end.
TEST(line_editor, echo_erase_and_redraw_bytes)
{
    struct {
        std::string keys;
        std::string bytes;
    } const cases[] = {
        { "12", "12" },
        { "12\x7f", "12\b \b" },
        { "12\r", "12\n" },
        { "12" + esc("[5~") + "3", "123" },
        { "abc\x01", "abc\rabc\b\b\b" },
        { "abc\x01\x0b", "abc\rabc\b\b\b\r   \b\b\b" },
        { "abc\x02x", "abc\rabc\b\rabxc\b" },
        { "\x7f\x01\x05" + esc("[D") + esc("[3~"), "" },
        { "1\t", "1 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        typing t;
        t.type(c.keys);
        EXPECT_EQ(t.output, c.bytes);
    }
}

TEST(line_editor, a_line_holds_4095_bytes_and_rings_for_more)
{
    typing t;
    t.check_each_key = false;
    const std::string full(line_editor::capacity, '7');
    t.type(full);
    t.check_row();
    EXPECT_EQ(t.screen.bells, 0);
    t.type("8");
    EXPECT_EQ(t.screen.bells, 1);
    EXPECT_EQ(t.output.substr(t.output.size() - 1), "\a");
    EXPECT_EQ(t.line(), full);

    // A character of several bytes fits whole or not at all.
    typing u;
    u.check_each_key = false;
    u.type(std::string(line_editor::capacity - 2, '7'));
    u.check_each_key = true;
    u.type("\xe2\x82\xac");
    EXPECT_EQ(u.screen.bells, 1);
    u.type("\xc3\xa9");
    EXPECT_EQ(u.screen.bells, 1);
    u.type("9");
    EXPECT_EQ(u.screen.bells, 2);
    EXPECT_EQ(u.line(), std::string(line_editor::capacity - 2, '7') + "\xc3\xa9");
    EXPECT_EQ(u.type("\x7f" + esc("[D") + "1\r"), edit_step::line_done);
    EXPECT_EQ(u.line(), std::string(line_editor::capacity - 3, '7') + "1" + "7");
}

// The line given at `prompt` with `keys`, kept in `history`.
std::string give(edit_history& history, std::string_view prompt, std::string_view keys)
{
    typing t(80, standard, &history, prompt);
    t.check_each_key = false;
    EXPECT_EQ(t.type(keys), edit_step::line_done);
    return t.line();
}

// The same, leaving `history` as it was.
std::string recall(const edit_history& history, std::string_view prompt, std::string_view keys)
{
    auto copy = std::make_unique<edit_history>(history);
    return give(*copy, prompt, keys);
}

std::string times(std::size_t n, std::string_view keys)
{
    std::string all;
    for (std::size_t i = 0; i < n; ++i) {
        all += keys;
    }
    return all;
}

TEST(line_editor, up_and_down_go_through_the_lines_of_the_same_prompt)
{
    auto history = std::make_unique<edit_history>();
    edit_history& h = *history;
    const std::string up = esc("[A");
    const std::string down = esc("[B");
    give(h, present_prompt, "1000\r");
    give(h, years_prompt, "10\r");
    give(h, present_prompt, "   \r"); // only spaces: not kept
    give(h, present_prompt, "2000\r");
    give(h, years_prompt, "20\r");
    give(h, present_prompt, "2000\r"); // the newest again: kept once

    EXPECT_EQ(recall(h, present_prompt, up + "\r"), "2000");
    EXPECT_EQ(recall(h, present_prompt, up + up + "\r"), "1000");
    EXPECT_EQ(recall(h, present_prompt, times(4, up) + "\r"), "1000");
    EXPECT_EQ(recall(h, years_prompt, up + "\r"), "20");
    EXPECT_EQ(recall(h, years_prompt, esc("OA") + esc("[1;5A") + "\r"), "10");
    EXPECT_EQ(recall(h, present_prompt, up + up + down + "\r"), "2000");
    EXPECT_EQ(recall(h, present_prompt, "12" + up + up + down + down + "\r"), "12");
    EXPECT_EQ(recall(h, present_prompt, "12" + down + "\r"), "12");
    EXPECT_EQ(recall(h, std::string(present_prompt), up + "\r"), "2000"); // the same text elsewhere
    EXPECT_EQ(recall(h, "Enter your future value\n", up + "\r"), ""); // a prompt with no lines yet

    // A recalled line, edited and given, is the newest; the older ones stay
    // as they were.
    EXPECT_EQ(give(h, present_prompt, up + "5\x01" + esc("[3~") + "\r"), "0005");
    EXPECT_EQ(recall(h, present_prompt, up + "\r"), "0005");
    EXPECT_EQ(recall(h, present_prompt, up + up + "\r"), "2000");
    EXPECT_EQ(recall(h, present_prompt, up + up + up + "\r"), "1000");

    // On the screen: the recalled line with the cursor at its end, then with
    // Down what was being typed.
    typing t(80, standard, &h, present_prompt);
    t.type("777777" + up);
    EXPECT_EQ(t.screen.row_with_cursor(), "0005|");
    t.type(down);
    EXPECT_EQ(t.screen.row_with_cursor(), "777777|");
    t.type(esc("[1;2B"));
    EXPECT_EQ(t.output, "777777\r0005  \b\b\r777777");
}

TEST(line_editor, the_history_keeps_the_newest_lines)
{
    auto history = std::make_unique<edit_history>();
    const std::size_t given = edit_history::most_lines + 5;
    for (std::size_t i = 1; i <= given; ++i) {
        give(*history, present_prompt, std::to_string(i) + "\r");
    }
    EXPECT_EQ(recall(*history, present_prompt, times(given + 3, esc("[A")) + "\r"),
        std::to_string(given - edit_history::most_lines + 1));

    // Long lines: as many as the pool holds.
    auto long_lines = std::make_unique<edit_history>();
    for (char c = 'a'; c <= 't'; ++c) {
        give(*long_lines, present_prompt, std::string(1000, c) + "\r");
    }
    const auto fit = static_cast<char>(edit_history::pool_size / 1000);
    EXPECT_EQ(recall(*long_lines, present_prompt, times(25, esc("[A")) + "\r"), std::string(1000, 't' + 1 - fit));
    EXPECT_EQ(recall(*long_lines, present_prompt, esc("[A") + "\r"), std::string(1000, 't'));
    give(*long_lines, present_prompt, std::string(line_editor::capacity, 'z') + "\r");
    EXPECT_EQ(recall(*long_lines, present_prompt, esc("[A") + "\r"), std::string(line_editor::capacity, 'z'));
}

TEST(line_editor, a_long_line_scrolls_within_one_row)
{
    typing t(10); // nine columns for the text
    t.type("abcdefgh");
    EXPECT_EQ(t.screen.row_with_cursor(), "abcdefgh|");
    EXPECT_EQ(t.output, "abcdefgh"); // echoed
    t.type("ijklmnopqrstuvwxyz0123"); // every step checked: cursor in view, last column empty
    EXPECT_EQ(t.line(), "abcdefghijklmnopqrstuvwxyz0123");
    t.type("\x01");
    EXPECT_EQ(t.screen.row_with_cursor(), "|abcdefghi");
    t.type("\x05\x02\x02");
    EXPECT_EQ(t.screen.row_with_cursor(), "01|23");
    t.type("\x15");
    EXPECT_EQ(t.screen.row_with_cursor(), "|23");
    t.type("\x05");

    // Erasing at the end of a scrolled line brings the start back once it fits.
    typing s(10);
    s.type("abcdefghijkl\x7f\x7f\x7f\x7f");
    EXPECT_EQ(s.screen.row_with_cursor(), "abcdefgh|");

    // At Enter the end of the line stays on the screen.
    typing e(10);
    e.type("abcdefghijklmnopqrstuvwxyz0123\x01\r");
    EXPECT_EQ(e.screen.rows_done.at(0), "vwxyz0123");
    typing fits(10);
    fits.type("abcdefghi"); // nine characters: scrolled while the cursor is after them
    EXPECT_NE(fits.screen.row(), "abcdefghi");
    fits.type("\r");
    EXPECT_EQ(fits.screen.rows_done.at(0), "abcdefghi");
    EXPECT_FALSE(fits.screen.wrapped);
}

TEST(line_editor, redraw_at_a_new_width)
{
    typing t(80);
    t.type("0123456789abcdefghijklmnopqrstuvwxyz\x02\x02\x02");
    t.redraw(12); // every redraw checked as every key is: cursor in view, no wrap
    // The whole row is cleared, the last column too, which the terminal kept of the old row.
    EXPECT_EQ(t.screen.row_with_cursor(), "stuvw|xyz");
    t.type("\x05");
    t.redraw(0); // unknown: 80
    EXPECT_EQ(t.screen.row_with_cursor(), "0123456789abcdefghijklmnopqrstuvwxyz|");

    // Whatever the row held is cleared: here the shell's word after a stop.
    typing s(30);
    s.type("1000\x02");
    s.screen.apply("\r[1]+  Stopped        compound");
    s.redraw(30);
    EXPECT_EQ(s.screen.row_with_cursor(), "100|0");
    s.type("\r");
    EXPECT_EQ(s.line(), "1000");
}

// Random keys on narrow screens against a plain list of characters: the line,
// the cursor and the row agree after every key.
TEST(line_editor, random_editing_matches_a_simple_model)
{
    std::mt19937 random(2026);
    const std::string typed[] = { "a", "b", "7", " ", "\t", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e" };
    const std::string moves[] = { "\x02", esc("[D"), "\x06", esc("OC"), "\x01", esc("[1~"), "\x05", esc("[4~"), "\x7f",
        "\x08", esc("[3~"), "\x15", "\x0b", "\x17", "\x04", esc("[15~") };
    for (const std::size_t columns : { 2U, 3U, 5U, 8U, 13U }) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(testing::Message() << columns << " columns, round " << round);
            typing t(columns);
            std::vector<std::string> line;
            std::size_t cursor = 0;
            for (int step = 0; step < 200; ++step) {
                const bool insert = random() % 5 < 3;
                const std::string& key
                    = insert ? typed[random() % std::size(typed)] : moves[random() % std::size(moves)];
                if (key == "\x04" && line.empty()) {
                    continue; // Ctrl-D would end the empty line
                }
                if (insert) {
                    line.insert(line.begin() + static_cast<long>(cursor), key == "\t" ? " " : key);
                    ++cursor;
                } else if ((key == "\x02" || key == esc("[D")) && cursor > 0) {
                    --cursor;
                } else if ((key == "\x06" || key == esc("OC")) && cursor < line.size()) {
                    ++cursor;
                } else if (key == "\x01" || key == esc("[1~")) {
                    cursor = 0;
                } else if (key == "\x05" || key == esc("[4~")) {
                    cursor = line.size();
                } else if ((key == "\x7f" || key == "\x08") && cursor > 0) {
                    line.erase(line.begin() + static_cast<long>(--cursor));
                } else if ((key == esc("[3~") || key == "\x04") && cursor < line.size()) {
                    line.erase(line.begin() + static_cast<long>(cursor));
                } else if (key == "\x15") {
                    line.erase(line.begin(), line.begin() + static_cast<long>(cursor));
                    cursor = 0;
                } else if (key == "\x0b") {
                    line.erase(line.begin() + static_cast<long>(cursor), line.end());
                } else if (key == "\x17") {
                    std::size_t from = cursor;
                    while (from > 0 && line[from - 1] == " ") {
                        --from;
                    }
                    while (from > 0 && line[from - 1] != " ") {
                        --from;
                    }
                    line.erase(line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(cursor));
                    cursor = from;
                }
                ASSERT_EQ(t.type(key), edit_step::editing);
                std::string expected;
                for (const std::string& c : line) {
                    expected += c;
                }
                ASSERT_EQ(t.line(), expected);
                ASSERT_EQ(characters(std::string_view(t.editor->text, t.editor->cursor)).size(), cursor);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

} // namespace
