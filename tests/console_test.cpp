// The console's printf and getch as any caller may use them, beyond the
// program's own texts: texts of every length, a double, a "%c" among other
// text, at the edge of the output buffer with the texts and the value lines
// of the program's own lengths; in whole sessions in memory, on a pipe and at
// a terminal, every byte written checked.
#include <cfloat>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "console/console.h"
#include "session.h"

namespace {

// A text of `size` bytes for a format: letters, a line end last, and with
// `value` a "%.2f" in the middle.
template <std::size_t size, bool value = false>
struct text_of {
    char text[size + 1] = {};

    constexpr text_of()
    {
        for (std::size_t i = 0; i + 1 < size; ++i) {
            text[i] = static_cast<char>('a' + i % 26);
        }
        text[size - 1] = '\n';
        if (value) {
            text[size / 2] = '%';
            text[size / 2 + 1] = '.';
            text[size / 2 + 2] = '2';
            text[size / 2 + 3] = 'f';
        }
    }
};

// The text with `written` where its "%.2f" stands.
std::string with_value(std::string text, const std::string& written)
{
    return text.replace(text.find("%.2f"), 4, written);
}

// The lengths either side of each way a text is copied: in two moves of 16
// or of 32 bytes from 16 bytes to 64, by memcpy below and past that.
constexpr text_of<1> t1;
constexpr text_of<3> t3;
constexpr text_of<15> t15;
constexpr text_of<16> t16;
constexpr text_of<31> t31;
constexpr text_of<32> t32;
constexpr text_of<64> t64;
constexpr text_of<65> t65;
constexpr text_of<300> t300;

const std::string every_length
    = std::string(t1.text) + t3.text + t15.text + t16.text + t31.text + t32.text + t64.text + t65.text + t300.text;

void print_every_length()
{
    console::printf("");
    console::printf(t1.text);
    console::printf(t3.text);
    console::printf(t15.text);
    console::printf(t16.text);
    console::printf(t31.text);
    console::printf(t32.text);
    console::printf(t64.text);
    console::printf(t65.text);
    console::printf(t300.text);
    console::exit(0);
}

// A double is written as itself: 2.675 is 2.67499999999999982236431605997495
// as a double, a tie of 0.125 goes to the even cent, and 1e20, no float, is
// written by the C library.
void print_doubles()
{
    console::printf("%.2f\n", 2.675);
    console::printf("is %.2f\n", 0.125);
    console::printf("%.2f!\n", 1e20);
    console::printf("%.2f\n", -0.0);
    console::exit(0);
}
const std::string doubles = "2.67\nis 0.12\n100000000000000000000.00!\n-0.00\n";

// A character among other text, and at a terminal before any key was read
// and other than the key read last; then the key read last, which at a
// terminal is echoed as the whole key.
void print_characters()
{
    console::printf("[%c]\n", 'q');
    console::printf("%c", 'z');
    const char key = console::getch();
    console::printf("%c", 'y');
    console::printf("%c", key);
    console::printf("%c.\n", key);
    console::exit(0);
}

// A key read before anything was written.
void key_first()
{
    console::printf("%c\n", console::getch());
    console::exit(0);
}

// The longest text a format with a value may have, with the longest value,
// -DBL_MAX, written when the output buffer is full: both go into the room
// past it at once.
constexpr text_of<1024> kilobyte;
constexpr text_of<console::detail::value_text_most, true> longest_line;

void print_the_longest_line_at_the_end_of_the_buffer()
{
    for (int i = 0; i < 64; ++i) {
        console::printf(kilobyte.text);
    }
    console::printf(longest_line.text, -DBL_MAX);
    console::exit(0);
}

std::string longest_line_after_the_buffer()
{
    std::string all;
    for (int i = 0; i < 64; ++i) {
        all += kilobyte.text;
    }
    return all
        + with_value(longest_line.text,
            "-1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715"
            "4045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845"
            "5133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"
            ".00");
}

// The program's texts of 16 to 64 bytes are copied in two moves of a size
// known when compiled, where they fit in the room the output buffer has left;
// one that does not fit is written in parts. Every one of those lengths in
// turn, for as long as 64 KiB and more take, after `lead` bytes written one
// at a time, so that in one session or another each length meets the end of
// the buffer with every room left.
template <std::size_t size>
constexpr text_of<size> sized_text;

std::size_t lead = 0;
constexpr int rounds = 40;

template <std::size_t... extra>
void print_16_to_64(std::index_sequence<extra...> /*sizes*/)
{
    (console::printf(sized_text<16 + extra>.text), ...);
}

template <std::size_t... extra>
std::string texts_16_to_64(std::index_sequence<extra...> /*sizes*/)
{
    return (std::string(sized_text<16 + extra>.text) + ...);
}

void print_texts_past_the_buffer()
{
    for (std::size_t i = 0; i < lead; ++i) {
        console::printf("%c", 'y');
    }
    for (int i = 0; i < rounds; ++i) {
        print_16_to_64(std::make_index_sequence<49>());
    }
    console::exit(0);
}

TEST(console, texts_of_16_to_64_bytes_past_the_end_of_the_buffer)
{
    std::string all;
    for (int i = 0; i < rounds; ++i) {
        all += texts_16_to_64(std::make_index_sequence<49>());
    }
    ASSERT_GT(all.size(), std::size_t{ 65536 });
    for (lead = 0; lead <= 64; ++lead) {
        SCOPED_TRACE(testing::Message() << lead << " bytes first");
        std::string output;
        EXPECT_EQ(console::testing::run_session("", output, print_texts_past_the_buffer), 0);
        EXPECT_EQ(output, std::string(lead, 'y') + all);
    }
}

// A line with a value is written in one stretch where the buffer's end
// falls, in the room kept past it, and what went past is written out after
// the full buffer: with the end anywhere in the text before the value, in
// the value or in the text after it; and the writes after it go on from there.
std::size_t room_left = 0;

void print_value_lines_at_the_end()
{
    for (int i = 0; i < 63; ++i) {
        console::printf(kilobyte.text);
    }
    for (std::size_t i = room_left; i < 1024; ++i) {
        console::printf("%c", 'y');
    }
    console::printf("Your future value is %.2f\n\n", 1628.89F);
    console::printf("%.2f\n", -4294967040.0F);
    console::printf("x\n");
    console::printf(kilobyte.text);
    console::printf(kilobyte.text);
    console::exit(0);
}

TEST(console, value_lines_across_the_end_of_the_buffer)
{
    std::string full;
    for (int i = 0; i < 63; ++i) {
        full += kilobyte.text;
    }
    const std::string lines = "Your future value is 1628.89\n\n-4294967040.00\nx\n";
    for (room_left = 0; room_left <= lines.size(); ++room_left) {
        SCOPED_TRACE(testing::Message() << room_left << " bytes of room left");
        const std::string expected = full + std::string(1024 - room_left, 'y') + lines + kilobyte.text + kilobyte.text;
        std::string output;
        EXPECT_EQ(console::testing::run_session("", output, print_value_lines_at_the_end), 0);
        EXPECT_EQ(output, expected);
        std::string screen;
        EXPECT_EQ(console::testing::run_terminal_session("", screen, print_value_lines_at_the_end), 0);
        EXPECT_EQ(screen, expected);
    }
}

struct session_case {
    const char* name;
    void (*body)();
    std::string input;
    std::string on_a_pipe;
    std::string at_a_terminal;
};

TEST(console, writes_beyond_the_programs_own_texts)
{
    const session_case cases[] = {
        { "texts of every length", print_every_length, "", every_length, every_length },
        { "doubles", print_doubles, "", doubles, doubles },
        { "characters", print_characters, "\xc3\xa9", "[q]\nzy\xc3\xc3.\n", "[q]\nzy\xc3\xa9\xc3\xa9.\n" },
        { "a key read first", key_first, "k", "k\n", "k\n" },
        { "the longest line with a value, at the end of the buffer", print_the_longest_line_at_the_end_of_the_buffer,
            "", longest_line_after_the_buffer(), longest_line_after_the_buffer() },
    };
    for (const session_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(console::testing::run_session(c.input, output, c.body), 0);
        EXPECT_EQ(output, c.on_a_pipe);
        std::string screen;
        EXPECT_EQ(console::testing::run_terminal_session(c.input, screen, c.body), 0);
        EXPECT_EQ(screen, c.at_a_terminal);
    }
}

} // namespace
