// How bytes from a terminal split into keys: whole escape sequences in their
// usual forms, UTF-8 characters, and where a key may still go on.
#include "console/keys.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace {

struct key_case {
    std::string bytes;
    std::size_t length; // of the first key
    bool whole;
};

void expect_lengths(std::initializer_list<key_case> cases)
{
    for (const key_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        bool whole = !c.whole;
        EXPECT_EQ(console::key_length(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), whole),
            c.length);
        EXPECT_EQ(whole, c.whole);
    }
}

TEST(keys, an_escape_sequence_is_one_key)
{
    expect_lengths({
        { "\x1b[Ax", 3, true }, // Up
        { "\x1b[1;5Dx", 6, true }, // Ctrl-Left
        { "\x1b[15~x", 5, true }, // F5
        { "\x1b[24;5~", 7, true }, // Ctrl-F12
        { "\x1b[1 Ax", 5, true }, // an intermediate byte
        { "\x1b[[Ax", 4, true }, // F1 on the Linux console
        { "\x1b[[", 3, false },
        { "\x1b[[\x7f", 3, true }, // broken off: Backspace is a key of its own
        { "\x1b[[1", 3, true }, // broken off by a digit
        { "\x1b[@x", 3, true }, // the first final byte
        { "\x1b[?25hx", 6, true }, // '?', the last parameter byte
        { "\x1b[\x7f", 2, true }, // past the finals: a key of its own
        { "\x1b[\x1f", 2, true }, // below the parameters
        { "\x1bO:", 2, true }, // ESC O takes only digits and ';' before its final
        { "\x1bOAx", 3, true }, // Up in application mode
        { "\x1bO5Ax", 4, true }, // Ctrl-Up, old xterm
        { "\x1bO1;5Px", 6, true }, // Ctrl-F1
        { "\x1bO5", 3, false },
        { "\x1bO", 2, false },
        { "\x1bO\r", 2, true }, // Alt-O, then Enter
        { "\x1b[1;5", 5, false },
        { "\x1b[1\r", 3, true }, // broken off: Enter is a key of its own
        { "\x1b", 1, false },
        { "\x1b\x1b[Ax", 4, true }, // Alt-Up as some terminals send it
        { "\x1b\x1bO5Ax", 5, true }, // Alt-Ctrl-Up, SS3 form
        { "\x1b\x1b[", 3, false },
        { "\x1b\x1b", 2, false },
        { "\x1b\x1bx", 1, true }, // ESC, then Alt-x
        { "\x1bx", 2, true }, // Alt-x
        { "\x1b\x7f", 2, true }, // Alt-Backspace
        { "\x1b\x08x", 2, true }, // Alt-Backspace as some terminals send it
        { "\x1b[12;40Rx", 8, true }, // the terminal's answer to where its cursor is
        { "\x1b\xc3\xa9x", 3, true }, // Alt-é
        { "\x1b\xe2\x82", 3, false },
    });
}

TEST(keys, a_utf8_character_is_one_key)
{
    expect_lengths({
        { "ab", 1, true },
        { "\r\n", 1, true },
        { "\xc3\xa9x", 2, true },
        { "\xe2\x82\xacx", 3, true },
        { "\xf0\x9d\x84\x9ex", 4, true },
        { "\xe2\x82", 2, false },
        { "\xe2x", 1, true }, // broken off
        { "\x80x", 1, true },
        { "\xffx", 1, true },
    });
}

TEST(keys, only_text_shows)
{
    const struct {
        std::string bytes;
        bool shows;
    } cases[] = {
        { "x", true },
        { " ", true },
        { "~", true },
        { "\t", true },
        { "\x1f", false },
        { "\n", true },
        { "\xc3\xa9", true }, // é
        { "\xc2\xa0", true }, // no-break space, the first after the controls
        { "\xc2\x9b", false }, // U+009B, a terminal's CSI
        { "\xc2\x85", false }, // U+0085, next line
        { "\xe0\x80\x80", false }, // an overlong form of NUL
        { "\xed\xa0\x80", false }, // an encoded surrogate
        { "\xf4\x90\x80\x80", false }, // past U+10FFFF
        { "\xe2\x82", false }, // cut short
        { "\x1b[A", false },
        { "\x7f", false },
        { "\x03", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(console::printable(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.shows);
    }
}

} // namespace
