// The line editor, key by key: what the line becomes and what the terminal
// shows, kept by a small model screen that applies the editor's output as a
// terminal would, rewrapping its rows when the window narrows (as tmux, VTE,
// kitty) or cutting them (as xterm), and answering where its cursor is.
#include "console/editor/line_editor.h"
#include "console/keys.h"
#include "support/model_screen.h"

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
using console::edit_memory;
using console::edit_step;
using console::line_editor;
using console::output_buffer;
using console::testing::model_screen;

constexpr edit_keys standard = console::default_edit_keys;

// Two prompts, and what the screen shows above the first line.
const char present_prompt[] = "Enter your present value\n";
const char years_prompt[] = "Enter the amount of years\n";
const char heading[] = "SOLVING FOR FUTURE VALUE\n\n\n";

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

// What the program keeps for the run, as terminal.cpp keeps it: one editor,
// started again for each line, and what it remembers from line to line.
struct session {
    line_editor editor;
    edit_memory memory;
};

struct options {
    std::size_t columns = 80;
    edit_keys keys = standard;
    session* run = nullptr; // the run the line is typed in; else one of its own
    std::string_view prompt = present_prompt;
    bool rewraps = true; // the terminal rewraps its rows, as tmux; else it cuts them, as xterm
};

// One line typed at a prompt. `before` is the same terminal with the same
// output above the line and nothing else, the screen the line must leave
// alone whatever the window does.
struct typing {
    explicit typing(const options& o = {})
        : run(o.run != nullptr ? o.run : own_run.get())
        , editor(&run->editor)
        , columns(o.columns)
        , screen(o.columns, o.rewraps)
        , before(o.columns, o.rewraps)
    {
        out->write = into_written;
        written.clear();
        const std::string above = std::string(heading) + std::string(o.prompt);
        screen.apply(above);
        before.apply(above);
        screen.wraps = 0; // the heading's, on a narrow screen
        console::edit_start(*editor, run->memory, o.prompt, o.keys, o.columns);
    }

    explicit typing(std::size_t width)
        : typing(options{ width })
    {
    }

    // Feeds `bytes`, split into keys as the key reader splits them, and checks
    // after each key that the screen shows the line as it stands.
    edit_step type(std::string_view bytes)
    {
        edit_step step = editor->state;
        while (!bytes.empty()) {
            bool whole = true;
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            const std::size_t n = console::key_length(p, bytes.size(), whole);
            step = key(std::string_view(bytes.data(), n));
            bytes.remove_prefix(n);
            if (step == edit_step::editing && check_each_key && !console::edit_awaits_answer(*editor)) {
                check_row();
            }
        }
        return step;
    }

    edit_step key(std::string_view k)
    {
        const edit_step step
            = console::edit_key(*editor, reinterpret_cast<const unsigned char*>(k.data()), k.size(), *out);
        take_output();
        return step;
    }

    // The window changes width under the line, and the editor is told.
    void resize(std::size_t width)
    {
        columns = width == 0 ? 80 : width;
        screen.resize(columns);
        before.resize(columns);
        console::edit_redraw(*editor, width, *out);
        take_output();
    }

    // The terminal's answers, as the next keys; the caller checks the screen.
    void answer()
    {
        const std::string answers = screen.answers;
        screen.answers.clear();
        const bool check = check_each_key;
        check_each_key = false;
        type(answers);
        check_each_key = check;
    }

    void take_output()
    {
        console::flush(*out);
        screen.apply(written);
        output += written;
        written.clear();
        if (answer_at_once && !screen.answers.empty()) {
            answer();
        }
    }

    // Above the line, the screen as it was; on the row under the prompt, a
    // window of the line, at most columns - 1 characters, with the cursor on
    // its character (the whole line if it fits); nothing below.
    void check_row() const
    {
        ASSERT_EQ(
            console::testing::row_fault(screen, &before, before.y, console::edit_line(*editor), editor->line.cursor),
            "");
        EXPECT_EQ(screen.wraps, 0);
    }

    // The rows above the line are what the terminal alone made of them.
    void check_above() const
    {
        ASSERT_GE(screen.rows.size(), before.y);
        for (std::size_t r = 0; r < before.y; ++r) {
            ASSERT_EQ(screen.text(r), before.text(r)) << "row " << r << " above the line";
        }
    }

    // After Enter: the rows from the line's first, as one text where each
    // wraps onto the next; the cursor on the row after them.
    std::string finished() const
    {
        std::string text;
        std::size_t r = before.y;
        for (; r < screen.rows.size(); ++r) {
            text += screen.rows[r].wraps ? std::string(screen.text(r)).append(columns - screen.text(r).size(), ' ')
                                         : screen.text(r);
            if (!screen.rows[r].wraps) {
                break;
            }
        }
        EXPECT_EQ(screen.y, r + 1);
        EXPECT_EQ(screen.x, 0U);
        return text;
    }

    std::string line() const
    {
        return std::string(console::edit_line(*editor));
    }

    std::unique_ptr<session> own_run = std::make_unique<session>();
    session* run;
    line_editor* editor;
    std::size_t columns;
    bool check_each_key = true; // off for lines of thousands of keys
    bool answer_at_once = true; // the terminal answers as soon as asked
    std::unique_ptr<output_buffer> out = std::make_unique<output_buffer>();
    model_screen screen;
    model_screen before;
    std::string output; // every byte the editor wrote
};

std::string esc(std::string_view rest)
{
    return "\x1b" + std::string(rest);
}

std::string times(std::size_t n, std::string_view keys)
{
    std::string all;
    for (std::size_t i = 0; i < n; ++i) {
        all += keys;
    }
    return all;
}

struct edit_case {
    std::string keys;
    const char* row; // with '|' at the cursor
};

// Each case typed on an 80-column screen, then Enter, one line after
// another in one run: the row while editing, the line, and the row left on
// the screen; `bells` rung on the way. The row shows no blanks after the
// line's last character.
void expect_cases(const std::vector<edit_case>& cases, const edit_keys& keys = standard, int bells = 0)
{
    auto run = std::make_unique<session>();
    for (const edit_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        options o;
        o.keys = keys;
        o.run = run.get();
        typing t(o);
        ASSERT_EQ(t.type(c.keys), edit_step::editing);
        const std::string row = c.row;
        EXPECT_EQ(t.screen.row_with_cursor(), row.substr(0, row.find_last_not_of(' ') + 1));
        std::string line = row;
        line.erase(line.find('|'), 1);
        ASSERT_EQ(t.type("\r"), edit_step::line_done);
        EXPECT_EQ(t.line(), line);
        EXPECT_EQ(t.finished(), line.substr(0, line.find_last_not_of(' ') + 1));
        EXPECT_EQ(t.output.back(), '\n');
        EXPECT_EQ(t.screen.bells, bells);
    }
}

// The line given at `prompt` with `keys`, in the run `s`.
std::string give(session& s, std::string_view prompt, std::string_view keys)
{
    options o;
    o.run = &s;
    o.prompt = prompt;
    typing t(o);
    t.check_each_key = false;
    EXPECT_EQ(t.type(keys), edit_step::line_done);
    return t.line();
}

// The same, leaving the run as it was.
std::string recall(const session& s, std::string_view prompt, std::string_view keys)
{
    auto copy = std::make_unique<session>(s);
    return give(*copy, prompt, keys);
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
        { "ac" + esc("[1;2D") + "b", "ab|c" }, // with Shift
        { "ac" + esc("[d") + "b", "ab|c" }, // with Shift, rxvt
        { "ac\x01" + esc("[c") + "b", "ab|c" },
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

const std::string up = esc("[A");
const std::string down = esc("[B");
const std::string alt_b = esc("b");
const std::string alt_f = esc("f");
const std::string alt_d = esc("d");
const std::string alt_backspace = esc("\x7f");
const std::string yank = "\x19";
const std::string undo = "\x1f";

TEST(line_editor, moves_by_words)
{
    expect_cases({
        { "aa bb cc" + alt_b, "aa bb |cc" }, { "aa bb cc" + alt_b + alt_b, "aa |bb cc" },
        { "aa bb cc" + times(4, alt_b), "|aa bb cc" }, { "aa bb  " + alt_b, "aa |bb  " },
        { "aa bb cc\x01" + alt_f, "aa| bb cc" }, // to the end of the next word
        { "aa bb cc\x01" + alt_f + alt_f, "aa bb| cc" }, { "aa bb cc\x01" + times(4, alt_f), "aa bb cc|" },
        // Each form of the keys: Ctrl or Alt with an arrow (xterm, its older
        // forms, rxvt), and Alt with the letter.
        { "aa bb" + esc("[1;5D"), "aa |bb" }, { "aa bb" + esc("[1;3D"), "aa |bb" },
        { "aa bb" + esc("[1;7D"), "aa |bb" }, { "aa bb" + esc("[5D"), "aa |bb" }, { "aa bb" + esc("O5D"), "aa |bb" },
        { "aa bb" + esc("Od"), "aa |bb" }, { "aa bb" + esc("B"), "aa |bb" }, { "aa bb\x01" + esc("[1;5C"), "aa| bb" },
        { "aa bb\x01" + esc("[1;3C"), "aa| bb" }, { "aa bb\x01" + esc("[5C"), "aa| bb" },
        { "aa bb\x01" + esc("O5C"), "aa| bb" }, { "aa bb\x01" + esc("Oc"), "aa| bb" },
        { "aa bb\x01" + esc("F"), "aa| bb" }, { "aa bb" + esc("[1;2D"), "aa b|b" }, // Shift alone: a character
        // A number is one word, its sign and its exponent's with it.
        { "-1.5e3" + alt_b, "|-1.5e3" }, { "-1.5e3\x01" + alt_f, "-1.5e3|" }, { "1000 -5" + alt_b, "1000 |-5" },
        { "2e-5 x\x01" + alt_f, "2e-5| x" }, { "a - b" + alt_b + alt_b, "|a - b" }, { "1+" + alt_b, "|1+" },
        { "1,5" + alt_b, "1,|5" }, { "AZ bz" + alt_b + alt_b, "|AZ bz" },
        { "2\xc3\x97"
          "3" + alt_b,
            "2\xc3\x97|3" }, // the multiplication sign
        { "8\xc3\xb7"
          "4" + alt_b,
            "8\xc3\xb7|4" }, // the division sign
        { "a\xef\xbf\xbd"
          "b" + alt_b,
            "a\xef\xbf\xbd|b" }, // the replacement character, a special
        // Letters beyond ASCII are letters; signs and spaces are not.
        { "\xc3\xa9"
          "1 \xe2\x82\xac"
          "2\x01"
                + alt_f,
            "\xc3\xa9"
            "1| \xe2\x82\xac"
            "2" },
        { "\xc3\xa9"
          "1 \xe2\x82\xac"
          "2" + alt_b,
            "\xc3\xa9"
            "1 \xe2\x82\xac|"
            "2" },
        { "x\xc2\xa0y" + alt_b, "x\xc2\xa0|y" }, // no-break space
        { "\xce\xb1\xce\xb2 \xd0\xb4" + alt_b + alt_b, "|\xce\xb1\xce\xb2 \xd0\xb4" }, // Greek, Cyrillic
    });
}

TEST(line_editor, kills_words_before_and_after_the_cursor)
{
    expect_cases({
        { "aa bb cc\x01" + alt_d, "| bb cc" },
        { "aa bb cc\x01" + alt_d + alt_d, "| cc" },
        { "aa bb cc" + alt_b + alt_d, "aa bb |" },
        { "aa bb cc\x02\x02\x02" + alt_d, "aa bb|" },
        { "  aa\x01" + alt_d, "|" },
        { "aa" + alt_d, "aa|" },
        { "aa bb  " + alt_backspace, "aa |" },
        { "aa bb" + esc("\x08"), "aa |" },
        { "aa bb\x02" + alt_backspace, "aa |b" },
        { "5 -1.5e3" + alt_backspace, "5 |" },
        { "5,1.5" + alt_backspace, "5,|" },
        { "5,1.5\x17", "|" }, // the word erase character: back to a space
        { "\x01" + alt_backspace, "|" },
    });
}

// What kills take, Ctrl-Y gives back: kills one after another add up, those
// of text after the cursor at the end, the others at the start.
TEST(line_editor, yanks_what_the_last_kills_took)
{
    expect_cases({
        { "aa bb cc\x01" + alt_d + alt_d + "\x05" + yank, " ccaa bb|" },
        { "aa bb cc" + alt_backspace + alt_backspace + "\x01" + yank, "bb cc|aa " },
        { "aa bb cc" + alt_b + "\x0b" + alt_backspace + "\x01" + yank, "bb cc|aa " },
        { "aa bb cc" + alt_b + "\x15\x0b" + yank, "aa bb cc|" },
        { "aa bb cc\x01" + alt_d + "\x06" + alt_d + "\x05" + yank, "  ccbb|" }, // a move between: a new kill
        { "ab cd\x17\x01" + yank, "cd|ab " },
        { "xx\x01\x0byy\x0b" + yank, "yyxx|" }, // a kill of nothing leaves the last
        { "ab cd\x01" + alt_d + yank + yank, "abab| cd" },
        { "ab cd\x02\x18\x7f" + yank, "ab c|d" }, // Ctrl-X Backspace: to the start of the line
        { "aa bb" + alt_backspace + "\x18\x7f" + yank, "aa bb|" }, // and in a run, before
        // Any key but a kill starts afresh, though it does nothing else:
        // Ctrl-@, F5, Insert, Ctrl-R, a Ctrl-X pair that means nothing.
        { "ab cd" + alt_backspace + std::string(1, '\0') + alt_backspace + yank, "ab |" },
        { "ab cd" + alt_backspace + esc("[15~") + alt_backspace + yank, "ab |" },
        { "ab cd" + alt_backspace + esc("[2~") + alt_backspace + yank, "ab |" },
        { "ab cd" + alt_backspace + "\x12" + alt_backspace + yank, "ab |" },
        { "ab cd" + alt_backspace + "\x18x" + alt_backspace + yank, "ab |" },
    });
    expect_cases({ { "ab" + yank, "ab|" } }, standard, 1); // nothing killed yet: the bell

    // Kept for the run: a kill at one prompt, a yank at another.
    auto memory = std::make_unique<session>();
    give(*memory, present_prompt, "12 34\x17\r");
    options o;
    o.run = memory.get();
    o.prompt = years_prompt;
    typing t(o);
    t.type("5" + yank);
    EXPECT_EQ(t.line(), "534");

    // What does not fit is refused whole.
    typing full;
    full.check_each_key = false;
    full.type("12 34\x17" + std::string(line_editor::capacity - 4, '7') + yank);
    EXPECT_EQ(full.screen.bells, 1);
    EXPECT_EQ(full.line(), "12 " + std::string(line_editor::capacity - 4, '7'));
}

TEST(line_editor, transposes_characters)
{
    expect_cases({
        { "abc\x14", "acb|" }, // at the end: the last two
        { "abc\x02\x14", "acb|" },
        { "abcd\x01\x06\x14", "ba|cd" },
        { "1 2" + alt_b + "\x14", "12 |" },
        { "\xc3\xa9\xe2\x82\xac\x14", "\xe2\x82\xac\xc3\xa9|" },
    });
    expect_cases({ { "ab\x01\x14", "|ab" }, { "a\x14", "a|" }, { "\x14", "|" } }, standard, 1);
}

// Ctrl-_ and Ctrl-X Ctrl-U take back one edit at a time, back to the line as
// it was shown; characters typed one after another go back twenty at most at
// a time. The cursor goes where the edit was.
TEST(line_editor, undoes_edit_by_edit)
{
    const std::string ctrl_x_ctrl_u = "\x18\x15";
    expect_cases({
        { "abc" + undo, "|" },
        { "abcdefghijklmnopqrstuvwxyz" + undo, "abcdefghijklmnopqrst|" },
        { "abcdefghijklmnopqrstuvwxyz" + undo + undo, "|" },
        { "ab\x02x" + undo, "a|b" },
        { "ab\x02x" + undo + undo, "|" },
        { "ab\x02\x06"
          "cd" + undo,
            "|" },
        { "aa bb cc\x01\x06\x06\x06\x0b\x01" + undo, "aa bb cc|" },
        { "aa bb cc" + alt_b + alt_b + "\x15\x05" + undo, "aa |bb cc" },
        { "abcd\x02\x02\x14\x05" + undo, "ab|cd" },
        { "abc\x14" + undo, "ab|c" },
        { "abcd\x02\x7f\x7f\x05" + undo, "ab|d" },
        { "abcd\x02\x7f\x7f\x05" + undo + "\x05" + undo, "abc|d" },
        { "xy\x7f\x7f" + undo, "x|" },
        { "xy\x7f\x7f" + undo + undo, "xy|" },
        { "xy\x7f\x7f" + undo + undo + undo, "|" },
        { "aa bb\x01\x0b" + yank + undo, "|" },
        { "ab" + ctrl_x_ctrl_u, "|" },
        { "12\x7f" + ctrl_x_ctrl_u + ctrl_x_ctrl_u, "|" },
    });
    expect_cases({ { undo, "|" }, { "ab" + undo + undo, "|" } }, standard, 1); // nothing left: the bell

    // Kept in bounds: the oldest edits are forgotten first.
    typing t;
    t.check_each_key = false;
    const std::size_t most = console::edit::undo_log::most_edits;
    t.type(times(most / 2 + 10, "1\x7f") + times(most - 1, undo));
    EXPECT_EQ(t.line(), "1");
    EXPECT_EQ(t.screen.bells, 0);
    t.type(undo + undo);
    EXPECT_EQ(t.line(), "");
    EXPECT_EQ(t.screen.bells, 1);
}

// Undo keeps the last 1000 edits of a line and 16 KiB of the text they
// removed; once older ones are forgotten, the undo after the last one kept
// brings back the line as it was shown, at once.
TEST(line_editor, undo_goes_back_to_the_line_as_shown_past_what_it_keeps)
{
    auto run = std::make_unique<session>();
    const std::string digits(line_editor::capacity, '4');
    give(*run, present_prompt, digits + "\r");
    options o;
    o.run = run.get();
    typing t(o);
    t.check_each_key = false;
    // Each Ctrl-U removes 4095 bytes: the fifth makes the first forgotten.
    t.type(up + times(4, "\x15\x19") + "\x15");
    ASSERT_EQ(t.line(), "");
    t.type(times(8, undo)); // back to the line as the first Ctrl-U left it
    EXPECT_EQ(t.line(), "");
    EXPECT_EQ(t.screen.bells, 0);
    t.type(undo);
    EXPECT_EQ(t.line(), digits);
    EXPECT_EQ(t.screen.bells, 0);
    t.type(undo);
    EXPECT_EQ(t.screen.bells, 1); // nothing before it
    t.check_row();
    EXPECT_EQ(t.type("\r"), edit_step::line_done);
    EXPECT_EQ(t.line(), digits);

    // So too for the line being typed, past the last 1000 edits.
    typing typed(o);
    typed.check_each_key = false;
    typed.type("5" + times(1000, "\x7f" + std::string("6")));
    typed.type(times(1000, undo));
    EXPECT_EQ(typed.line(), "6"); // the typed 5 and its erase forgotten
    typed.type(undo);
    EXPECT_EQ(typed.line(), "");
    EXPECT_EQ(typed.screen.bells, 0);
    typed.type(undo);
    EXPECT_EQ(typed.screen.bells, 1);
}

// Ctrl-X starts a pair of keys: Ctrl-X Ctrl-U undoes, Ctrl-X Backspace kills
// to the start of the line, and any other pair does nothing at all.
TEST(line_editor, ctrl_x_and_another_key)
{
    expect_cases({
        { "ab cd\x18\x7f", "|" },
        { "ab cd\x02\x18\x08", "|d" },
        { "ab\x18"
          "c",
            "ab|" },
        { "ab\x18\r", "ab|" },
        { "ab\x18" + esc("[D"), "ab|" },
        { "ab\x18\x18"
          "c",
            "abc|" },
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

// The editor counts one column a character; one that the terminal draws in
// two (East Asian scripts, emoji) or none (a combining mark, a joiner, a
// character it does not know) would put its drawing out of step with the
// screen, so it is refused with the bell.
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
        // In no column: marks, a format character, Hangul medial vowels and
        // final consonants.
        "\xd8\x9c", // U+061C, Arabic letter mark
        "\xe0\xb8\xb1", // U+0E31, Thai mai han-akat
        "\xe0\xa5\x81", // U+0941, Devanagari vowel sign u
        "\xe0\xa7\x81", // U+09C1, Bengali vowel sign u
        "\xd7\x81", // U+05C1, Hebrew point shin dot
        "\xe1\x85\xa0", // U+1160, Hangul jungseong filler
        "\xe1\x87\xbf", // U+11FF, the last jongseong
        // In two: emoji in blocks of symbols, and the hexagrams.
        "\xe2\x8c\x9a", // U+231A, watch
        "\xe2\x8f\xb0", // U+23F0, alarm clock
        "\xe2\x98\x94", // U+2614, umbrella with rain drops
        "\xe2\x98\x95", // U+2615, hot beverage
        "\xe2\x99\x88", // U+2648, Aries
        "\xe2\x99\x93", // U+2653, Pisces
        "\xe2\x9a\xa1", // U+26A1, high voltage
        "\xe2\x9c\x85", // U+2705, check mark button
        "\xe2\x9d\x8c", // U+274C, cross mark
        "\xe2\xad\x90", // U+2B50, star
        "\xe4\xb7\x80", // U+4DC0, hexagram for the creative heaven
        "\xe4\xb7\xbf", // U+4DFF, the last hexagram
        // Unknown to the terminal: drawn in no column.
        "\xe0\xb3\xb3", // U+0CF3, new in Unicode 15.0
        "\xcd\xb8", // U+0378, not assigned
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
    expect_cases(
        {
            { "\xd8\x9b\xe0\xb8\xb0\xe1\x88\x80\xe2\x8c\x99\xe2\x98\x93\xe4\xb7\xbf\xe4\xb8\x80",
                "\xd8\x9b\xe0\xb8\xb0\xe1\x88\x80\xe2\x8c\x99\xe2\x98\x93|" }, // U+061B, U+0E30, U+1200, U+2319, U+2613
        },
        standard, 2); // and U+4DFF and U+4E00 refused

    // A mark the editor took would have been rubbed out with the character
    // before it: the row would show 10 while the line held 120.
    typing t;
    t.type("12\xd8\x9c\x7f"
           "0");
    EXPECT_EQ(t.screen.row_with_cursor(), "10|");
    EXPECT_EQ(t.screen.bells, 1);
    EXPECT_EQ(t.type("\r"), edit_step::line_done);
    EXPECT_EQ(t.line(), "10");
    EXPECT_EQ(t.finished(), "10");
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
        esc("[1000007~"), // a parameter too large for any key
        esc("[?1A"), // private parameters
        esc("[1 A"), // an intermediate byte
        esc("OM"), // keypad Enter in application mode
        esc("x"), // Alt-x
        esc("."), // Alt-., which readline binds to the last word given
        esc("\t"),
        esc("\r"), // Alt-Enter
        esc("[A"), // Up with nothing given before
        esc("[B"), // Down
        std::string(1, '\0'),
        "\x03",
        "\x07",
        "\x0e",
        "\x0f",
        "\x10",
        "\x12", // Ctrl-R, which searches the history in readline
        "\x13",
        "\x16",
        "\x1a",
        "\x1c",
        "\x1d",
        "\x1e",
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

    options o;
    o.keys = own;
    typing end(o);
    EXPECT_EQ(end.type("\x04"), edit_step::editing);
    EXPECT_EQ(end.type("\x19"), edit_step::end_of_input);
    EXPECT_EQ(end.output, "");

    // Disabled ones are nothing, and the fixed keys stay.
    o.keys = { -1, -1, -1, -1 };
    typing none(o);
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

TEST(line_editor, up_and_down_go_through_the_lines_of_the_same_prompt)
{
    auto memory = std::make_unique<session>();
    session& h = *memory;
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
    EXPECT_EQ(recall(h, years_prompt, esc("Oa") + esc("[a") + esc("Ob") + "\r"), "20"); // rxvt, Ctrl and Shift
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
    options o;
    o.run = &h;
    typing t(o);
    t.type("777777" + up);
    EXPECT_EQ(t.screen.row_with_cursor(), "0005|");
    t.type(down);
    EXPECT_EQ(t.screen.row_with_cursor(), "777777|");
    t.type(esc("[1;2B"));
    EXPECT_EQ(t.output, "777777\r0005  \b\b\r777777");
}

// An edit to a recalled line stays with it while the user goes Up and Down,
// and is taken back by undo; Enter gives the line shown, and the recalled
// lines stay in the history as they were.
TEST(line_editor, edits_to_recalled_lines_last_until_enter)
{
    auto memory = std::make_unique<session>();
    session& h = *memory;
    give(h, present_prompt, "1000\r");
    give(h, present_prompt, "2000\r");
    options o;
    o.run = &h;
    typing t(o);
    const struct {
        std::string keys;
        const char* row;
    } steps[] = {
        { "7", "7|" },
        { up, "2000|" },
        { "5", "20005|" },
        { up, "1000|" },
        { "\x7f", "100|" },
        { down, "20005|" },
        { down, "7|" },
        { up + up, "100|" },
        { undo, "1000|" },
        { down, "20005|" },
        { undo, "2000|" },
        { up, "1000|" }, // each edit taken back is gone for good
        { down, "2000|" },
        { "9", "20009|" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::PrintToString(step.keys));
        t.type(step.keys);
        EXPECT_EQ(t.screen.row_with_cursor(), step.row);
    }
    EXPECT_EQ(t.screen.bells, 0);
    t.type(undo + undo);
    EXPECT_EQ(t.screen.bells, 1); // back to the line as it was shown, and no further
    t.type("1\r");
    EXPECT_EQ(t.line(), "20001");
    EXPECT_EQ(recall(h, present_prompt, up + "\r"), "20001");
    EXPECT_EQ(recall(h, present_prompt, up + up + "\r"), "2000");
    EXPECT_EQ(recall(h, present_prompt, up + up + up + "\r"), "1000");

    // Characters typed on two lines are two edits, though the second began
    // where the first ended.
    typing two(o);
    two.type("12345" + up + "5" + undo);
    EXPECT_EQ(two.screen.row_with_cursor(), "20001|");
    two.type(down + undo);
    EXPECT_EQ(two.screen.row_with_cursor(), "|");
    EXPECT_EQ(two.screen.bells, 0);

    // The edited lines are kept in as many bytes as the history holds; past
    // that, the bell refuses to leave a line until its edits are taken back.
    auto big = std::make_unique<session>();
    for (char c = 'a'; c <= 'e'; ++c) {
        give(*big, present_prompt, std::string(3000, c) + "\r");
    }
    options b;
    b.run = big.get();
    typing u(b);
    u.check_each_key = false;
    for (int i = 0; i < 5; ++i) {
        u.type(up + std::string(400, '1'));
    }
    EXPECT_EQ(u.screen.bells, 0);
    u.type(down);
    EXPECT_EQ(u.screen.bells, 1);
    EXPECT_EQ(u.line(), std::string(3000, 'a') + std::string(400, '1'));
    u.type(times(20, undo) + down);
    EXPECT_EQ(u.line(), std::string(3000, 'b') + std::string(400, '1'));
    EXPECT_EQ(u.screen.bells, 1);
}

// What the program keeps from one line to the next is the history and the
// kill buffer only: no edit of the last line to undo, no edit of a recalled
// line that was left without Enter.
TEST(line_editor, a_new_line_keeps_only_the_history_and_the_kill_buffer)
{
    auto run = std::make_unique<session>();
    give(*run, present_prompt, "1000\r");
    EXPECT_EQ(give(*run, present_prompt, up + "5" + down + "12 34\x17\r"), "12 ");
    options o;
    o.run = run.get();
    typing t(o);
    t.type(undo);
    EXPECT_EQ(t.screen.bells, 1);
    EXPECT_EQ(t.line(), "");
    t.type(up);
    EXPECT_EQ(t.screen.row_with_cursor(), "12 |");
    t.type(up);
    EXPECT_EQ(t.screen.row_with_cursor(), "1000|");
    t.type(undo);
    EXPECT_EQ(t.screen.bells, 2);
    t.type(yank);
    EXPECT_EQ(t.screen.row_with_cursor(), "100034|");
}

TEST(line_editor, the_history_keeps_the_newest_lines)
{
    // A line equal to an older one is kept again, and the older one stays.
    auto equal = std::make_unique<session>();
    for (const char* line : { "1\r", "2\r", "1\r" }) {
        give(*equal, present_prompt, line);
    }
    EXPECT_EQ(recall(*equal, present_prompt, up + "\r"), "1");
    EXPECT_EQ(recall(*equal, present_prompt, up + up + "\r"), "2");
    EXPECT_EQ(recall(*equal, present_prompt, up + up + up + "\r"), "1");

    auto history = std::make_unique<session>();
    const std::size_t given = edit_history::most_lines + 5;
    for (std::size_t i = 1; i <= given; ++i) {
        give(*history, present_prompt, std::to_string(i) + "\r");
    }
    EXPECT_EQ(recall(*history, present_prompt, times(given + 3, esc("[A")) + "\r"),
        std::to_string(given - edit_history::most_lines + 1));

    // Long lines: as many as the pool holds.
    auto long_lines = std::make_unique<session>();
    for (char c = 'a'; c <= 't'; ++c) {
        give(*long_lines, present_prompt, std::string(1000, c) + "\r");
    }
    const auto fit = static_cast<char>(edit_history::pool_size / 1000);
    EXPECT_EQ(recall(*long_lines, present_prompt, times(25, esc("[A")) + "\r"), std::string(1000, 't' + 1 - fit));
    EXPECT_EQ(recall(*long_lines, present_prompt, esc("[A") + "\r"), std::string(1000, 't'));
    // Down from the newest goes back to the line being typed: past the
    // newest there is nothing, though the oldest were dropped.
    EXPECT_EQ(recall(*long_lines, present_prompt, "7" + up + down + "\r"), "7");
    EXPECT_EQ(recall(*long_lines, present_prompt, "7" + up + up + down + down + down + "\r"), "7");
    give(*long_lines, present_prompt, std::string(line_editor::capacity, 'z') + "\r");
    EXPECT_EQ(recall(*long_lines, present_prompt, esc("[A") + "\r"), std::string(line_editor::capacity, 'z'));
    // Four dropped at once for it: still nothing past the newest.
    EXPECT_EQ(recall(*long_lines, present_prompt, "7" + up + down + "\r"), "7");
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

    // At Enter the whole line stays on the screen, wrapped over rows.
    typing e(10);
    e.type("abcdefghijklmnopqrstuvwxyz0123\x01\r");
    EXPECT_EQ(e.finished(), "abcdefghijklmnopqrstuvwxyz0123"); // whole, over three rows
    typing fits(10);
    fits.type("abcdefghi"); // nine characters: scrolled while the cursor is after them
    EXPECT_NE(fits.screen.text(fits.screen.y), "abcdefghi");
    // Whole after Enter at every length about the window's width and twice
    // it: a line as wide as the window, or two rows, ends its last row and
    // the line end goes on from the row after it.
    for (const std::size_t length : { 9U, 10U, 11U, 19U, 20U, 21U }) {
        for (const char* const keys : { "\r", "\x01\r" }) { // the cursor at the end, at the start
            SCOPED_TRACE(testing::Message() << length << " " << testing::PrintToString(keys));
            typing whole(10);
            const std::string line = times(3, "abcdefghijklmnopqrstuvwxyz").substr(0, length);
            whole.type(line + keys);
            EXPECT_EQ(whole.finished(), line);
            EXPECT_EQ(whole.screen.wraps, static_cast<int>((length - 1) / 10));
        }
    }
}

// Ctrl-L, and a continue after a stop at the same width: the row cleared,
// whatever it held (here the shell's words), and the line drawn again.
TEST(line_editor, redraw_in_place)
{
    typing t(30);
    t.type("1000\x02");
    t.screen.apply("\r[1]+  Stopped        compound");
    t.resize(30);
    EXPECT_EQ(t.screen.row_with_cursor(), "100|0");
    t.output.clear();
    t.type("\x0c");
    EXPECT_EQ(t.output, "\r" + std::string(30, ' ') + "\r1000\b");
    EXPECT_EQ(t.type("\r"), edit_step::line_done);
    EXPECT_EQ(t.line(), "1000");

    // On a row of one column, one space: a second would wrap to the next row.
    typing one(1);
    one.type("12\x02\x0c");
    EXPECT_EQ(one.screen.row_with_cursor(), "|2");
}

// Seventy characters typed on 80 columns, the cursor put `column` characters
// from the start; the window then narrows to `columns`.
typing narrowed(std::size_t column, std::size_t columns, bool rewraps)
{
    options o;
    o.rewraps = rewraps;
    typing t(o);
    t.type(times(7, "0123456789") + "\x01" + times(column, "\x06"));
    t.output.clear();
    t.resize(columns);
    return t;
}

// Narrower or wider, the line is drawn again on its row for the new width,
// and nothing is left of it on any other row, whether the terminal rewraps
// its rows (tmux and its like: the row's start stays above the cursor, its
// end goes below) or cuts them (xterm). The terminal is asked where the
// cursor went only when it stood past the new width.
TEST(line_editor, a_new_width_leaves_one_clean_row)
{
    struct {
        std::size_t column;
        std::size_t columns;
        const char* row;
        bool asks;
    } const cases[] = {
        { 70, 30, "67890123456789|", true }, // two rows above the cursor, rewrapped
        { 45, 30, "12345678901234|567890123456789", true },
        { 10, 30, "0123456789|0123456789012345678", false }, // the row's end alone moves: below
        { 29, 30, "56789012345678|901234567890123", false },
        { 70, 75, "0123456789012345678901234567890123456789012345678901234567890123456789|", false },
        { 70, 120, "0123456789012345678901234567890123456789012345678901234567890123456789|", false },
        { 34, 12, "90123|456789", true },
        { 70, 3, "9|", true },
    };
    for (const auto& c : cases) {
        for (const bool rewraps : { true, false }) {
            SCOPED_TRACE(testing::Message()
                << "cursor at " << c.column << ", " << c.columns << " columns, " << (rewraps ? "rewrapped" : "cut"));
            typing t = narrowed(c.column, c.columns, rewraps);
            EXPECT_FALSE(console::edit_awaits_answer(*t.editor));
            t.check_row();
            EXPECT_EQ(t.screen.row_with_cursor(), c.row);
            EXPECT_EQ(t.output.find("\x1b[6n") != std::string::npos, c.asks);
            t.type("x\x02\x02y"); // and editing goes on, every key checked
            t.type("\x05");
            EXPECT_EQ(t.type("\r"), edit_step::line_done);
            EXPECT_EQ(t.finished(), t.line());
        }
    }
}

// The columns the editor counts are the terminal's: a mark it took as a
// column would have made the rows it measures after a narrowing too many,
// and the line drawn over the prompt.
TEST(line_editor, narrowing_writes_over_no_row_above_the_line)
{
    const std::string marks = times(10, "\xd8\x9c"); // U+061C, drawn in no column
    const struct {
        std::string keys;
        bool rewraps;
    } cases[] = {
        { "12345" + marks + times(4, "0123456789"), true },
        { "12345" + marks, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewraps ? "rewrapped" : "cut");
        options o;
        o.rewraps = c.rewraps;
        typing t(o);
        t.check_each_key = false;
        t.type(c.keys);
        t.resize(10);
        t.check_above();
        t.check_row();
        EXPECT_EQ(t.type("\r"), edit_step::line_done);
        EXPECT_EQ(t.finished(), t.line());
    }
}

// A wider window shows the line as a new line of that width would show it,
// at once: the window around the cursor is placed again, not kept from the
// narrow one.
TEST(line_editor, widening_shows_the_line_for_the_new_width)
{
    const std::string digits = times(10, "0123456789");
    for (const bool rewraps : { true, false }) {
        SCOPED_TRACE(rewraps ? "rewrapped" : "cut");
        options o;
        o.rewraps = rewraps;
        typing t(o);
        t.type(digits);
        EXPECT_EQ(t.screen.row_with_cursor(), digits.substr(40) + "|");
        t.resize(13);
        t.check_row();
        EXPECT_EQ(t.screen.row_with_cursor(), "456789|");
        t.resize(80);
        t.check_row();
        EXPECT_EQ(t.screen.row_with_cursor(), digits.substr(61) + "|");
        EXPECT_EQ(t.type("\r"), edit_step::line_done);
        // The same line brought back at 80 columns.
        o.run = t.run;
        typing again(o);
        again.type(up);
        EXPECT_EQ(again.screen.row_with_cursor(), digits.substr(61) + "|");
    }
}

// Where the cursor's new column could mean either (rewrapped to the left
// edge, where a shell also leaves it after a stop, or to the last column,
// where cutting the row puts it), the line is drawn on the cursor's row and
// never above: a terminal that rewrapped keeps the row's start above it.
TEST(line_editor, an_answer_that_could_mean_either_draws_on_the_cursor_s_row)
{
    for (const std::size_t column : { 30U, 60U, 59U }) {
        SCOPED_TRACE(column);
        typing cut = narrowed(column, 30, false);
        cut.check_row();
        typing rewrapped = narrowed(column, 30, true);
        rewrapped.check_above();
        EXPECT_EQ(rewrapped.screen.y, rewrapped.before.y + column / 30);
        EXPECT_EQ(rewrapped.screen.text(rewrapped.before.y), "012345678901234567890123456789");
    }
}

TEST(line_editor, keys_typed_before_the_answer_are_drawn_with_it)
{
    for (const bool rewraps : { true, false }) {
        options o;
        o.rewraps = rewraps;
        typing t(o);
        t.answer_at_once = false;
        t.type(times(7, "0123456789"));
        t.output.clear();
        t.resize(50);
        t.resize(30); // again before the answer: the last answer decides
        EXPECT_TRUE(console::edit_awaits_answer(*t.editor));
        t.type("ab\x7f");
        // Reports that answer nothing: not taken for the answer.
        t.type(esc("[123R") + esc("[0;5R") + esc("[5;0R") + esc("[1;2;3R") + esc("[;R") + esc("O1;2R")
            + esc("[1234567;5R"));
        EXPECT_EQ(t.output, "\x1b[6n\x1b[6n"); // nothing drawn yet
        t.answer();
        EXPECT_FALSE(console::edit_awaits_answer(*t.editor));
        t.check_row();
        EXPECT_EQ(t.screen.row_with_cursor(), "7890123456789a|");
    }
}

// The row of a terminal that cuts its rows is cut at the narrowest width the
// window had until the terminal answers: widened since, the cursor's column
// there (29 of 30) still means a cut row, though rewrapping at the new width
// (40) could have put it there too.
TEST(line_editor, the_narrowest_width_counts_until_the_answer)
{
    options o;
    o.rewraps = false;
    typing t(o);
    t.answer_at_once = false;
    t.type(times(7, "0123456789") + "\x02");
    t.resize(30);
    t.resize(40);
    t.answer();
    t.check_row();
    EXPECT_EQ(t.screen.row_with_cursor(), "0123456789012345678|9");
}

TEST(line_editor, without_an_answer_the_line_stays_on_the_cursor_s_row)
{
    auto memory = std::make_unique<session>();
    options o;
    o.run = memory.get();
    o.rewraps = false;
    typing t(o);
    t.answer_at_once = false;
    t.type(times(7, "0123456789"));
    t.resize(30);
    ASSERT_TRUE(console::edit_awaits_answer(*t.editor));
    console::edit_unanswered(*t.editor, *t.out);
    t.take_output();
    t.check_row();
    // Not asked again in the run.
    t.type("\x05");
    t.output.clear();
    t.resize(80);
    t.resize(20);
    EXPECT_FALSE(console::edit_awaits_answer(*t.editor));
    EXPECT_EQ(t.output.find("\x1b[6n"), std::string::npos);
    t.check_row();
    // The late answer is no key: dropped, once, whether the editor or a key
    // read outside it meets it.
    const std::string late = t.screen.answers;
    const auto* bytes = reinterpret_cast<const unsigned char*>(late.data());
    EXPECT_TRUE(console::edit_drops_answer(memory->memory, bytes, late.size()));
    EXPECT_FALSE(console::edit_drops_answer(memory->memory, bytes, late.size()));
    EXPECT_EQ(t.type("\r"), edit_step::line_done);
    EXPECT_EQ(t.finished(), t.line());
    EXPECT_FALSE(memory->memory.answers.missing); // it answers, late: asked again next time
}

TEST(line_editor, enter_or_a_wider_window_does_not_wait_for_the_answer)
{
    options o;
    o.rewraps = false;
    typing enter(o);
    enter.answer_at_once = false;
    enter.type(times(7, "0123456789"));
    enter.resize(30);
    EXPECT_EQ(enter.type("\r"), edit_step::line_done);
    EXPECT_EQ(enter.finished(), times(7, "0123456789"));
    // Its answer comes late, to a key read after the line: no key pressed.
    const std::string late = enter.screen.answers;
    const auto* bytes = reinterpret_cast<const unsigned char*>(late.data());
    EXPECT_TRUE(console::edit_drops_answer(enter.run->memory, bytes, late.size()));
    // Once the line is done, nothing waits, and nothing is drawn.
    EXPECT_FALSE(console::edit_awaits_answer(*enter.editor));
    enter.output.clear();
    console::edit_redraw(*enter.editor, 50, *enter.out);
    console::edit_unanswered(*enter.editor, *enter.out);
    enter.take_output();
    EXPECT_EQ(enter.output, "");

    typing wider;
    wider.answer_at_once = false;
    wider.type(times(7, "0123456789"));
    wider.resize(30);
    wider.resize(80); // the row is whole again in the new width
    EXPECT_FALSE(console::edit_awaits_answer(*wider.editor));
    wider.check_row();
    wider.answer(); // the answer, late, changes nothing
    wider.check_row();
    EXPECT_EQ(wider.line(), times(7, "0123456789"));
}

// The plain model's words: characters of the test's alphabet that are
// letters, digits or points, and a sign before a digit or a point.
bool model_in_word(const std::vector<std::string>& line, std::size_t i)
{
    const std::string& c = line[i];
    if (c == "-" || c == "+") {
        return i + 1 < line.size() && (line[i + 1] == "." || (line[i + 1] >= "0" && line[i + 1] <= "9"));
    }
    return c == "a" || c == "b" || c == "7" || c == "." || c == "\xc3\xa9" || c == "\xf0\x9d\x84\x9e";
}

// Random keys on narrow screens against a plain list of characters: the line,
// the cursor and the row agree after every key. Undo is checked against the
// lines the model saw before each edit.
TEST(line_editor, random_editing_matches_a_simple_model)
{
    using line_t = std::vector<std::string>;
    std::mt19937 random(2026);
    const std::string typed[] = { "a", "b", "7", " ", "\t", "-", ".", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e" };
    const std::string moves[] = { "\x02", esc("[D"), "\x06", esc("OC"), "\x01", esc("[1~"), "\x05", esc("[4~"), "\x7f",
        "\x08", esc("[3~"), "\x15", "\x0b", "\x17", "\x04", esc("[15~"), alt_b, esc("[1;5C"), alt_d, alt_backspace,
        yank, "\x14", undo, "\x18\x7f" };
    for (const std::size_t columns : { 2U, 3U, 5U, 8U, 13U }) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(testing::Message() << columns << " columns, round " << round);
            typing t(columns);
            line_t line;
            std::size_t cursor = 0;
            line_t killed; // the model's kill buffer
            bool killing = false;
            // The line before each edit, for undo; characters typed one after
            // another are one edit, up to 20 of them.
            struct edit {
                line_t before;
                std::size_t typed; // characters
                std::size_t end; // where they end
            };
            std::vector<edit> edits;
            std::string history_keys;
            for (int step = 0; step < 300; ++step) {
                const bool insert = random() % 5 < 3;
                const std::string& key
                    = insert ? typed[random() % std::size(typed)] : moves[random() % std::size(moves)];
                if (key == "\x04" && line.empty()) {
                    continue; // Ctrl-D would end the empty line
                }
                const line_t was = line;
                const bool was_killing = killing;
                killing = false;
                // A kill of [from, to): into the buffer, after or before the
                // last one's text if it follows it.
                const auto kill = [&](std::size_t from, std::size_t to, bool forward) {
                    if (from == to) {
                        killing = was_killing;
                        return false;
                    }
                    const line_t text(line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(to));
                    if (!was_killing) {
                        killed.clear();
                    }
                    killed.insert(forward ? killed.end() : killed.begin(), text.begin(), text.end());
                    line.erase(line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(to));
                    cursor = from;
                    killing = true;
                    return true;
                };
                const auto word_start = [&] {
                    std::size_t from = cursor;
                    while (from > 0 && !model_in_word(line, from - 1)) {
                        --from;
                    }
                    while (from > 0 && model_in_word(line, from - 1)) {
                        --from;
                    }
                    return from;
                };
                const auto word_end = [&] {
                    std::size_t to = cursor;
                    while (to < line.size() && !model_in_word(line, to)) {
                        ++to;
                    }
                    while (to < line.size() && model_in_word(line, to)) {
                        ++to;
                    }
                    return to;
                };
                bool undone = false;
                bool edited = false;
                if (insert) {
                    line.insert(line.begin() + static_cast<long>(cursor), key == "\t" ? " " : key);
                    ++cursor;
                    edited = true;
                } else if ((key == "\x02" || key == esc("[D")) && cursor > 0) {
                    --cursor;
                } else if ((key == "\x06" || key == esc("OC")) && cursor < line.size()) {
                    ++cursor;
                } else if (key == "\x01" || key == esc("[1~")) {
                    cursor = 0;
                } else if (key == "\x05" || key == esc("[4~")) {
                    cursor = line.size();
                } else if (key == alt_b) {
                    cursor = word_start();
                } else if (key == esc("[1;5C")) {
                    cursor = word_end();
                } else if ((key == "\x7f" || key == "\x08") && cursor > 0) {
                    line.erase(line.begin() + static_cast<long>(--cursor));
                    edited = true;
                } else if ((key == esc("[3~") || key == "\x04") && cursor < line.size()) {
                    line.erase(line.begin() + static_cast<long>(cursor));
                    edited = true;
                } else if (key == "\x15" || key == "\x18\x7f") {
                    edited = kill(0, cursor, false);
                } else if (key == "\x0b") {
                    edited = kill(cursor, line.size(), true);
                } else if (key == alt_d) {
                    edited = kill(cursor, word_end(), true);
                } else if (key == alt_backspace) {
                    edited = kill(word_start(), cursor, false);
                } else if (key == "\x17") {
                    std::size_t from = cursor;
                    while (from > 0 && line[from - 1] == " ") {
                        --from;
                    }
                    while (from > 0 && line[from - 1] != " ") {
                        --from;
                    }
                    edited = kill(from, cursor, false);
                } else if (key == yank && !killed.empty()) {
                    line.insert(line.begin() + static_cast<long>(cursor), killed.begin(), killed.end());
                    cursor += killed.size();
                    edited = true;
                } else if (key == "\x14" && cursor > 0 && line.size() >= 2) {
                    const std::size_t at = cursor == line.size() ? cursor - 1 : cursor;
                    std::swap(line[at - 1], line[at]);
                    cursor = at + 1;
                    edited = true;
                } else if (key == undo && !edits.empty()) {
                    line = edits.back().before;
                    edits.pop_back();
                    undone = true;
                }
                if (insert && !edits.empty() && edits.back().typed > 0 && edits.back().typed < 20
                    && cursor - 1 == edits.back().end) {
                    ++edits.back().typed;
                    edits.back().end = cursor;
                } else if (edited) {
                    edits.push_back({ was, insert ? 1U : 0U, cursor });
                }
                ASSERT_EQ(t.type(key), edit_step::editing);
                std::string expected;
                for (const std::string& c : line) {
                    expected += c;
                }
                history_keys += key;
                ASSERT_EQ(t.line(), expected) << "after " << testing::PrintToString(history_keys);
                if (undone) {
                    cursor = characters(std::string_view(t.editor->line.text, t.editor->line.cursor)).size();
                    ASSERT_LE(cursor, line.size());
                }
                ASSERT_EQ(characters(std::string_view(t.editor->line.text, t.editor->line.cursor)).size(), cursor);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

} // namespace
