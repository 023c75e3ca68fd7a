// Whole sessions at a terminal, in memory: the keys a user types, and every
// byte the program writes back, the line editor's drawing included. What
// only a real terminal shows (its modes, signals, the window) is
// terminal_sessions.py's and line_editing.py's.
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "menu.h"
#include "session.h"
#include "texts.h"

namespace {

namespace texts = console::testing::texts;

std::string joined(const std::string_view* first, const std::string_view* last)
{
    std::string all;
    for (; first != last; ++first) {
        all += *first;
    }
    return all;
}

const std::string menu_text = joined(std::begin(texts::menu), std::end(texts::menu));
const std::string again_text = joined(std::begin(texts::again), std::end(texts::again));

const texts::dialog& dialog_of(char letter)
{
    for (const texts::dialog& d : texts::dialogs) {
        if (d.letter == letter) {
            return d;
        }
    }
    return texts::dialogs[0];
}

// One calculation as the screen shows it: each prompt with the line typed
// under it (as the editor echoes it, then its line end), the report with its
// four values, and the key echoed after it.
std::string calculation(
    char letter, const std::string (&typed)[3], const std::string (&values)[4], std::string_view echoed = "x")
{
    const texts::dialog& d = dialog_of(letter);
    std::string screen(d.heading);
    for (int i = 0; i < 3; ++i) {
        screen += d.prompts[i];
        screen += typed[i];
    }
    screen += d.title;
    for (int i = 0; i < 4; ++i) {
        std::string line(d.lines[i]);
        line.replace(line.find('#'), 1, values[i]);
        screen += line;
    }
    screen += texts::continue_prompt;
    screen += echoed;
    return screen + again_text;
}

void run_menu()
{
    menu();
}

struct terminal_case {
    const char* name;
    std::string keys;
    std::string screen;
    int status;
};

TEST(terminal, whole_sessions_with_the_line_editor)
{
    const std::string worked = calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" });
    const terminal_case cases[] = {
        { "a calculation typed line by line, c to end", "f1000\r5\r10\rxc", menu_text + worked, 1 },
        { "Backspace and Left edit the line before Enter",
            "f1009\x7f"
            "0\r5\r1\x1b[D2\rxc",
            menu_text
                + calculation(
                    'f', { "1009\b \b0\n", "5\n", "1\r1\b\r21\b\n" }, { "1000.00", "5.00", "21.00", "2785.96" }),
            1 },
        { "three numbers on one line: the other prompts wait for nothing", "f1000 5 10\rxc",
            menu_text + calculation('f', { "1000 5 10\n", "", "" }, { "1000.00", "5.00", "10.00", "1628.89" }), 1 },
        { "Up at each prompt gives the numbers of the last time", "f1000\r5\r10\rxa\x1b[A\r\x1b[A\r\x1b[A\rxc",
            menu_text + worked
                + calculation('f', { "\r1000\n", "\r5\n", "\r10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }),
            1 },
        // ESC, then Alt-x: neither is a character, and both are keys.
        { "a byte read past a key is kept, however many", "f1\x1b\x1bx0\x1b\x1b\x1bx00\r5\r10\rxc", menu_text + worked,
            1 },
        { "Ctrl-D on an empty line ends the input, on a line of its own", "f1000\r\x04",
            menu_text + std::string(dialog_of('f').heading) + std::string(dialog_of('f').prompts[0]) + "1000\n"
                + std::string(dialog_of('f').prompts[1]) + "\n",
            0 },
        { "Ctrl-D at a menu ends the input", "\x04", menu_text + "\n", 0 },
        { "a letter of two bytes is echoed whole after the report",
            "f1000\r5\r10\r\xc3\xa9"
            "c",
            menu_text
                + calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }, "\xc3\xa9"),
            1 },
        // The editor would refuse them: so the echo shows nothing.
        { "malformed UTF-8 after the report is not echoed",
            "f1000\r5\r10\r\xe0\x80\x80"
            "c",
            menu_text + calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }, ""),
            1 },
        { "an arrow after the report is one key, not echoed", "f1000\r5\r10\r\x1b[Ac",
            menu_text + calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }, ""),
            1 },
        // Cut short by the c after it, which the next key read takes back.
        { "a UTF-8 character cut short after the report shows nothing of it",
            "f1000\r5\r10\r\xe2\x82"
            "c",
            menu_text + calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }, ""),
            1 },
        { "a lead byte alone after the report: the key after it is the next key",
            "f1000\r5\r10\r\xe2"
            "c",
            menu_text + calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }, ""),
            1 },
        { "ESC ESC f at the menu is ESC, then Alt-f: two keys, neither a choice",
            "\x1b\x1b"
            "f\x04",
            menu_text + menu_text + menu_text + "\n", 0 },
        // Longer than the program keeps of a key: its tail is never keys.
        { "an escape sequence of 24 bytes at the menu is one key", "\x1b[1;2;3;4;5;6;7;8;9;10~f1000\r5\r10\rxc",
            menu_text + menu_text + worked, 1 },
        // A mouse report from a large window, as a terminal may send it.
        { "an escape sequence of 18 bytes in a number is one key, and does nothing",
            "f1\x1b[<35;12345;67890M000\r5\r10\rxc", menu_text + worked, 1 },
        // The editor takes the first parameter and the last byte: Home.
        { "what a long escape sequence does depends on its first and last bytes",
            "f000\x1b[1;2;3;4;5;6;7;8;9;10~1\r5\r10\rxc",
            menu_text
                + calculation(
                    'f', { "000\r000\b\b\b\r1000\b\b\b\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }),
            1 },
        { "an escape sequence of 24 bytes after the report is one key, not echoed",
            "f1000\r5\r10\r\x1b[1;2;3;4;5;6;7;8;9;10~c",
            menu_text + calculation('f', { "1000\n", "5\n", "10\n" }, { "1000.00", "5.00", "10.00", "1628.89" }, ""),
            1 },
        { "Alt with an escape sequence of 25 bytes is one key", "\x1b\x1b[1;2;3;4;5;6;7;8;9;10Af1000\r5\r10\rxc",
            menu_text + menu_text + worked, 1 },
        { "ESC O with digits and a tilde is one key in a number", "f1\x1bO2~000\r5\r10\rxc", menu_text + worked, 1 },
        // U+0800 to U+0FFF begin with E0: Devanagari, Thai.
        { "letters whose first byte is E0 are typed and erased whole",
            "f\xe0\xa4\x85\xe0\xb8\x81\x7f\x7f"
            "1000\r5\r10\rxc",
            menu_text
                + calculation('f', { "\xe0\xa4\x85\xe0\xb8\x81\b \b\b \b1000\n", "5\n", "10\n" },
                    { "1000.00", "5.00", "10.00", "1628.89" }),
            1 },
    };
    for (const terminal_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string screen;
        EXPECT_EQ(console::testing::run_terminal_session(c.keys, screen, run_menu), c.status);
        EXPECT_EQ(screen, c.screen);
    }
}

// Typed ahead in a terminal without ICANON, with the output into a file: a
// number read brings in the keys after its line too, and the key reads take
// them from there, whole keys as from the terminal.
TEST(terminal, keys_that_a_line_read_brought_in)
{
    const std::string report = calculation('f', { "", "", "" }, { "1000.00", "5.00", "10.00", "1628.89" }, "");
    const struct {
        const char* name;
        std::string keys;
        std::size_t chunk;
        std::string output;
        int status;
    } cases[] = {
        { "a character is echoed, and the next key follows",
            "f1000 5 10\n\xc3\xa9"
            "c",
            64, menu_text + calculation('f', { "", "", "" }, { "1000.00", "5.00", "10.00", "1628.89" }, "\xc3\xa9"),
            1 },
        { "an escape sequence of 24 bytes is one key", "f1000 5 10\n\x1b[1;2;3;4;5;6;7;8;9;10~c", 64,
            menu_text + report, 1 },
        // The read ends within the key: its rest comes from the terminal.
        { "a key begun in the line read ends with the terminal's bytes", "f1000 5 10\n\x1b[1;23;4~c", 15,
            menu_text + report, 1 },
        { "a long escape sequence begun in the line read", "f1000 5 10\n\x1b[1;2;3;4;5;6;7;8;9;10;11~c", 26,
            menu_text + report, 1 },
        // At the follow-up menu a lead byte, broken off by the 2 of the next
        // number: the 2 is read past the key, and the line read takes it first.
        { "a byte read past a key begins the next line",
            "f1000 5 10\nx\xe2"
            "2000 5 10\nxc",
            10,
            menu_text + calculation('f', { "", "", "" }, { "1000.00", "5.00", "10.00", "1628.89" })
                + calculation('f', { "", "", "" }, { "2000.00", "5.00", "10.00", "3257.79" }),
            1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(console::testing::run_line_mode_session(c.keys, output, run_menu, c.chunk), c.status);
        EXPECT_EQ(output, c.output);
    }
}

// A line wider than the screen scrolls within its row, never reaching its
// last column, and at Enter is written whole, from the left edge, for the
// terminal to wrap; the number read is the whole line all the same.
TEST(terminal, a_long_line_on_a_narrow_screen)
{
    std::string screen;
    EXPECT_EQ(console::testing::run_terminal_session("f0000000000001000\r5\r10\rxc", screen, run_menu, 10), 1);
    EXPECT_NE(screen.find("Your present value is 1000.00\n"), std::string::npos);
    EXPECT_NE(screen.find("Your future value is 1628.89\n"), std::string::npos);
    const std::string_view prompt = dialog_of('f').prompts[0];
    const std::size_t from = screen.find(prompt) + prompt.size();
    const std::size_t whole = screen.find("\r0000000000001000\n", from);
    ASSERT_NE(whole, std::string::npos);
    std::size_t column = 0;
    for (std::size_t i = from; i < whole; ++i) {
        column = screen[i] == '\r' ? 0 : screen[i] == '\b' ? column - 1 : column + 1;
        ASSERT_LT(column, 10U) << "at byte " << i - from << " of the line";
    }
}

} // namespace
