// The input model over a scripted source: the number grammar and its
// rounding, what stays pending, what a discard drops, and the end of input,
// all independent of how the source splits its bytes.
#include "console/input.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <memory>
#include <string>

namespace {

using console::input_stream;
using console::number_read;

// The bytes a test feeds in, handed over at most `chunk` at a time, after
// `interrupts` reads that fail with EINTR.
struct script {
    std::string data;
    std::size_t at = 0;
    std::size_t chunk = 1 << 20;
    int interrupts = 0;
    int reads = 0;
};
script source;

long from_script(char* buffer, std::size_t size)
{
    if (source.interrupts > 0) {
        --source.interrupts;
        errno = EINTR;
        return -1;
    }
    ++source.reads;
    const std::size_t n = std::min({ size, source.chunk, source.data.size() - source.at });
    std::memcpy(buffer, source.data.data() + source.at, n);
    source.at += n;
    return static_cast<long>(n);
}

std::unique_ptr<input_stream> stream_over(std::string data, std::size_t chunk = 1 << 20)
{
    source = script{ std::move(data), 0, chunk };
    auto in = std::make_unique<input_stream>();
    in->read = from_script;
    return in;
}

// Everything not yet consumed, draining the stream.
std::string rest(input_stream& in)
{
    std::string left;
    for (int c = 0; (c = console::read_byte(in)) >= 0;) {
        left += static_cast<char>(c);
    }
    return left;
}

float strtof_of(const char* text)
{
    return std::strtof(text, nullptr);
}

// The same float, bit for bit: -0 is not 0.
bool same_float(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

struct grammar_case {
    const char* input;
    number_read result;
    const char* accepted; // the text strtof must agree with, for a stored number
    const char* left; // what stays pending
};

const grammar_case grammar[] = {
    { "42", number_read::stored, "42", "" },
    { " \t\n\v\f\r 42\n", number_read::stored, "42", "\n" },
    { "10 junk\n", number_read::stored, "10", " junk\n" },
    { "+7x", number_read::stored, "7", "x" },
    { "-2.5\n", number_read::stored, "-2.5", "\n" },
    { "5.", number_read::stored, "5", "" },
    { ".5.5", number_read::stored, ".5", ".5" },
    { "-.25", number_read::stored, "-.25", "" },
    { "1,5", number_read::stored, "1", ",5" },
    { "1e", number_read::stored, "1", "e" },
    { "1e+", number_read::stored, "1", "e+" },
    { "1E-x", number_read::stored, "1", "E-x" },
    { "1e5e5", number_read::stored, "1e5", "e5" },
    { "2.5E+3;", number_read::stored, "2500", ";" },
    { "1E3\n", number_read::stored, "1E3", "\n" },
    { "1e+2x", number_read::stored, "1e+2", "x" },
    { "-2.5e-3;", number_read::stored, "-2.5e-3", ";" },
    { "1e038 ", number_read::stored, "1e38", " " },
    { "1e0038 ", number_read::stored, "1e38", " " }, // past three digits of exponent
    { "1e1000 ", number_read::stored, "1e1000", " " },
    { "0x1A", number_read::stored, "0", "x1A" },
    { "007", number_read::stored, "7", "" },
    { "-0", number_read::stored, "-0", "" },
    { "3.4028235e38", number_read::stored, "3.4028235e38", "" }, // the largest float
    { "3.40282357e38", number_read::stored, "3.40282357e38", "" }, // rounds past it: inf
    { "-1e39", number_read::stored, "-1e39", "" },
    { "1e-46", number_read::stored, "1e-46", "" }, // below half the smallest float: 0
    { "7.1e-46", number_read::stored, "7.1e-46", "" }, // above it: the smallest float
    { "1.17549435e-38", number_read::stored, "1.17549435e-38", "" },
    { "16777217", number_read::stored, "16777217", "" }, // a tie, to even
    { "0.1", number_read::stored, "0.1", "" },
    { "1e99999999999999999999999", number_read::stored, "1e99999", "" },
    { "-1e-99999999999999999999999", number_read::stored, "-1e-99999", "" },
    { ".", number_read::no_number, nullptr, "." },
    { "-.", number_read::no_number, nullptr, "-." },
    { "+-1", number_read::no_number, nullptr, "+-1" },
    { "  -x", number_read::no_number, nullptr, "-x" },
    { "e5", number_read::no_number, nullptr, "e5" },
    { "inf", number_read::no_number, nullptr, "inf" },
    { "nan\n", number_read::no_number, nullptr, "nan\n" },
    { "", number_read::end_of_input, nullptr, "" },
    { " \n\n\t", number_read::end_of_input, nullptr, "" },
};

// Each text read first, and after a number whose read brought it in: a
// number already buffered, with the byte after it, takes the short numbers'
// own path.
TEST(input, number_grammar_and_rounding_in_any_chunking)
{
    for (const std::size_t chunk : { std::size_t{ 1 }, std::size_t{ 2 }, std::size_t{ 3 }, std::size_t{ 1 } << 20 }) {
        for (const grammar_case& g : grammar) {
            for (const bool buffered : { false, true }) {
                SCOPED_TRACE(
                    testing::Message() << '"' << g.input << "\" chunk " << chunk << (buffered ? " buffered" : ""));
                auto in = stream_over(buffered ? "0 " + std::string(g.input) : g.input, chunk);
                float value = 12345;
                if (buffered) {
                    ASSERT_EQ(console::read_number(*in, value), number_read::stored);
                    value = 12345;
                }
                EXPECT_EQ(console::read_number(*in, value), g.result);
                if (g.result == number_read::stored) {
                    EXPECT_TRUE(same_float(value, strtof_of(g.accepted))) << "read " << value;
                } else {
                    EXPECT_EQ(value, 12345) << "nothing stored";
                }
                EXPECT_EQ(rest(*in), g.left);
            }
        }
    }
}

// The short read's bounds: up to 7 digits, leading zeros counted, and a
// power of ten from 10^-10 to 10^10; and the texts just past each, which the
// general read takes (16777219 is no float: 1677721.9 read the short way would
// be rounded twice). Each read after another number, wholly buffered, as the
// dialogs' second and third numbers are.
TEST(input, short_numbers_at_their_bounds)
{
    const char* const texts[] = { "1234567", "0000001", "12345678", "00000001", "1677721.9", "16777.219", "1e10",
        "1e-10", "9999999e10", "9999999e-10", ".1234567e-3", "1234567e3", "1e11", "1e-11", "9999999e11", ".1234567e-4",
        "1e001", "1e0001", "5E+010", "5e-010", "123.4567e+7", "123.4567e-7" };
    for (const char* const text : texts) {
        auto in = stream_over("0 " + std::string(text) + "\n");
        float value = 12345;
        ASSERT_EQ(console::read_number(*in, value), number_read::stored);
        ASSERT_EQ(console::read_number(*in, value), number_read::stored) << text;
        EXPECT_TRUE(same_float(value, strtof_of(text))) << text << " read " << std::setprecision(9) << value;
        EXPECT_EQ(rest(*in), "\n") << text;
    }
}

// A number cut off where a read ends, after another number: the short read
// finds the end of what is buffered in it, or right after it, and leaves it to
// the general read, which reads on.
TEST(input, a_number_cut_off_where_a_read_ends_is_read_whole)
{
    const struct {
        const char* first_read; // what the first read hands over
        const char* then;
        const char* number;
        const char* left;
    } cases[] = {
        { "0 5e", "5\n", "5e5", "\n" },
        { "0 5e+", "5\n", "5e+5", "\n" },
        { "0 5e-", "5\n", "5e-5", "\n" },
        { "0 5E", "10", "5E10", "" },
        { "0 5e", "x\n", "5", "ex\n" },
        { "0 5e1", "0\n", "5e10", "\n" },
        { "0 12", "34\n", "1234", "\n" },
        { "0 1.", "5\n", "1.5", "\n" },
        { "0 -", "5\n", "-5", "\n" },
        { "0 .", "5\n", ".5", "\n" },
        { "0 2.5", "e3\n", "2.5e3", "\n" },
        { "0 5", "\n", "5", "\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.first_read << "\" then \"" << c.then << '"');
        auto in = stream_over(std::string(c.first_read) + c.then, std::strlen(c.first_read));
        float value = 12345;
        ASSERT_EQ(console::read_number(*in, value), number_read::stored);
        ASSERT_EQ(value, 0.0F);
        ASSERT_EQ(console::read_number(*in, value), number_read::stored);
        EXPECT_TRUE(same_float(value, strtof_of(c.number))) << "read " << value;
        EXPECT_EQ(rest(*in), c.left);
    }
}

// A zero follows what is buffered after every read, inside the buffer, so
// that the number read stops there with no bounds check of its own: after a
// read that fills the whole buffer, in its last byte, and after each shorter
// one, where a longer one left its bytes.
TEST(input, a_zero_follows_what_is_buffered)
{
    std::string data;
    while (data.size() < 3 * input_stream::capacity) {
        data += "123456 ";
    }
    const std::size_t numbers = data.size() / 7;
    data += "7\n";
    for (const std::size_t chunk :
        { std::size_t{ 1 } << 20, input_stream::capacity, std::size_t{ 4099 }, std::size_t{ 7 } }) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        auto in = stream_over(data, chunk);
        for (std::size_t i = 0; i < numbers; ++i) {
            float value = 0;
            ASSERT_EQ(console::read_number(*in, value), number_read::stored);
            ASSERT_EQ(value, 123456.0F) << "number " << i;
            ASSERT_LT(in->len, sizeof in->buffer);
            ASSERT_EQ(in->buffer[in->len], '\0') << "after " << in->len << " bytes";
        }
        float value = 0;
        EXPECT_EQ(console::read_number(*in, value), number_read::stored);
        EXPECT_EQ(value, 7.0F);
        EXPECT_EQ(console::read_number(*in, value), number_read::end_of_input);
        EXPECT_EQ(in->buffer[in->len], '\0');
    }
}

TEST(input, read_is_retried_after_a_signal)
{
    auto in = stream_over("1234.5\n", 2);
    source.interrupts = 3;
    float value = 0;
    EXPECT_EQ(console::read_number(*in, value), number_read::stored);
    EXPECT_EQ(value, 1234.5F);
}

TEST(input, output_is_flushed_before_each_read_and_only_then)
{
    static int waits = 0;
    waits = 0;
    auto in = stream_over("1 2\n3\n");
    in->before_wait = [] { ++waits; };
    float value = 0;
    console::read_number(*in, value);
    console::read_number(*in, value);
    console::read_number(*in, value);
    EXPECT_EQ(waits, source.reads); // one flush per read, none for buffered input
    EXPECT_EQ(source.reads, 1);
}

// Long texts read in bounded memory and still round exactly.
TEST(input, long_numbers_round_as_their_whole_text)
{
    const std::size_t n = 300000; // several buffers' worth
    struct long_case {
        std::string text;
        float expected;
    };
    const std::string ones(n, '1');
    const std::string zeros(n, '0');
    const long_case cases[] = {
        { ones, HUGE_VALF },
        { "-" + ones, -HUGE_VALF },
        { zeros + "1", 1.0F },
        { "0." + zeros + "1e300001", 1.0F },
        { "1" + zeros + "e-300000", 1.0F },
        // 1 + 2^-24 lies halfway between 1 and the next float: to even, 1...
        { "1.000000059604644775390625" + zeros, 1.0F },
        // ...unless a non-zero digit, however far away, puts it above halfway.
        { "1.000000059604644775390625" + zeros + "1", 1.00000011920928955078125F },
        // ...and the zeros after that digit do not make it halfway again:
        // 16777217 is halfway between 16777216 and 16777218.
        { "1.000000059604644775390625" + zeros + "1" + zeros, 1.00000011920928955078125F },
        { "16777217." + zeros + "1" + zeros, 16777218.0F },
        { "16777217" + zeros + "5" + zeros + "e-" + std::to_string(2 * n + 1), 16777218.0F }, // all before the point
        // Zeros kept ahead of a far non-zero digit are not trailing zeros:
        // 10.000...09 is 10, not 11; 1.000...07 is 1, not 1.1.
        { "1" + zeros + "9e-" + std::to_string(n), 10.0F },
        { "0.0000000001" + zeros + "7e10", 1.0F },
        { "1e" + zeros + "5", 100000.0F },
    };
    for (const long_case& c : cases) {
        auto in = stream_over(c.text + "\n", 65536);
        float value = 0;
        ASSERT_EQ(console::read_number(*in, value), number_read::stored);
        EXPECT_TRUE(same_float(value, c.expected))
            << c.text.substr(0, 30) << "..." << c.text.substr(c.text.size() - 30) << " (" << c.text.size()
            << " characters) read " << std::setprecision(9) << value << ", not " << c.expected;
        EXPECT_EQ(rest(*in), "\n");
    }
}

TEST(input, blank_lines_before_a_number_are_skipped)
{
    auto in = stream_over(std::string(300000, '\n') + "8", 65536);
    float value = 0;
    EXPECT_EQ(console::read_number(*in, value), number_read::stored);
    EXPECT_EQ(value, 8.0F);
}

struct discard_case {
    const char* input;
    int numbers; // number reads before the discard
    const char* left;
};

TEST(input, discard_drops_the_rest_of_the_line_taken_in)
{
    const discard_case cases[] = {
        { "10 junk\nxbc", 1, "xbc" },
        { "10\nx", 1, "x" },
        { "1 2 3\n4\n", 3, "4\n" },
        { "1\n2\n", 1, "2\n" }, // the next line is kept
        { "abc\nx", 1, "x" }, // no number there, but the line was taken in
        { "abc\nx", 3, "x" },
        { "xbc\n", 0, "xbc\n" }, // nothing taken in: nothing dropped
        { "10 junk", 1, "" }, // input ending inside the line
        { "1\n\n\nx", 1, "\n\nx" },
    };
    for (const std::size_t chunk : { std::size_t{ 1 }, std::size_t{ 4 }, std::size_t{ 1 } << 20 }) {
        for (const discard_case& d : cases) {
            auto in = stream_over(d.input, chunk);
            float value = 0;
            for (int i = 0; i < d.numbers; ++i) {
                console::read_number(*in, value);
            }
            console::discard_line(*in, false);
            EXPECT_EQ(rest(*in), d.left) << '"' << d.input << "\" after " << d.numbers << " chunk " << chunk;
        }
    }
}

TEST(input, discard_after_the_line_ended_drops_nothing)
{
    auto in = stream_over("5\nx\n");
    float value = 0;
    console::read_number(*in, value);
    EXPECT_EQ(console::read_byte(*in), '\n'); // the line of the number ends here
    console::discard_line(*in, false);
    console::discard_line(*in, false);
    EXPECT_EQ(rest(*in), "x\n");
}

TEST(input, discard_streams_through_a_long_line)
{
    auto in = stream_over("5" + std::string(1000000, 'j') + "\nnext", 65536);
    float value = 0;
    console::read_number(*in, value);
    console::discard_line(*in, false);
    EXPECT_EQ(rest(*in), "next");
}

TEST(input, discard_on_a_line_source_never_waits_for_more)
{
    // A terminal hands over one line per read; what it has not handed over
    // was not typed yet.
    auto in = stream_over("12", 2);
    float value = 0;
    console::read_number(*in, value); // the look-ahead finds the end of input
    source.data += " more\n";
    in->at_end = false;
    const int reads = source.reads;
    console::discard_line(*in, true);
    EXPECT_EQ(source.reads, reads);
}

TEST(input, end_of_input_stays_ended)
{
    auto in = stream_over("7");
    float value = 0;
    EXPECT_EQ(console::read_number(*in, value), number_read::stored);
    const int reads = source.reads;
    EXPECT_EQ(console::read_number(*in, value), number_read::end_of_input);
    EXPECT_EQ(console::read_byte(*in), -1);
    EXPECT_EQ(console::peek_byte(*in), -1);
    EXPECT_EQ(source.reads, reads); // the source is not asked again
}

// The reason is kept for the program to report; a source that fails without
// one still failed, and is no end of input the user asked for.
TEST(input, a_failing_source_is_the_end_of_input_with_its_reason)
{
    static int error = 0;
    const struct {
        int error;
        int reported;
    } cases[] = { { EISDIR, EISDIR }, { 0, EIO } };
    for (const auto& c : cases) {
        auto in = stream_over("");
        error = c.error;
        in->read = [](char*, std::size_t) -> long {
            errno = error;
            return -1;
        };
        float value = 0;
        EXPECT_EQ(console::read_number(*in, value), number_read::end_of_input);
        EXPECT_EQ(in->error, c.reported) << "errno " << c.error;
    }
}

} // namespace
