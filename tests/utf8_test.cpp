// What a UTF-8 character is, by one rule for the keys, the line editor and
// the Windows console: lengths by lead byte, well-formed and malformed
// sequences, which characters show, and how many columns they take.
#include "console/text/utf8.h"
#include "support/model_screen.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace utf8 = console::utf8;

const unsigned char* bytes_of(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// UTF-8 as RFC 3629 writes a code point, shift by shift, for a cross-check.
std::string encode(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(utf8, every_lead_byte_range)
{
    const struct {
        unsigned first;
        unsigned last;
        std::size_t length;
    } ranges[] = {
        { 0x00, 0x7F, 1 }, // ASCII
        { 0x80, 0xBF, 0 }, // continuation bytes
        { 0xC0, 0xC1, 0 }, // only overlong forms of ASCII begin so
        { 0xC2, 0xDF, 2 }, // U+0080 to U+07FF
        { 0xE0, 0xEF, 3 }, // to U+FFFF
        { 0xF0, 0xF4, 4 }, // to U+10FFFF
        { 0xF5, 0xFF, 0 }, // past U+10FFFF
    };
    for (const auto& r : ranges) {
        for (unsigned lead = r.first; lead <= r.last; ++lead) {
            SCOPED_TRACE(lead);
            EXPECT_EQ(utf8::length(static_cast<unsigned char>(lead)), r.length);
            EXPECT_EQ(utf8::continuation(static_cast<unsigned char>(lead)), lead >= 0x80 && lead <= 0xBF);
        }
    }
}

TEST(utf8, well_formed_characters_and_those_that_show)
{
    const struct {
        std::string bytes;
        bool well_formed;
        bool shows; // as a character of 2 to 4 bytes
    } cases[] = {
        { "a", true, false },
        { "\x7f", true, false },
        { "\xc2\x80", true, false }, // U+0080, the first C1 control
        { "\xc2\x9f", true, false }, // U+009F, the last
        { "\xc2\xa0", true, true }, // U+00A0, no-break space
        { "\xdf\xbf", true, true }, // U+07FF
        { "\xe0\xa0\x80", true, true }, // U+0800, the first of three bytes
        { "\xed\x9f\xbf", true, true }, // U+D7FF, just below the surrogates
        { "\xee\x80\x80", true, true }, // U+E000, just above them
        { "\xef\xbf\xbd", true, true }, // U+FFFD
        { "\xf0\x90\x80\x80", true, true }, // U+10000, the first of four bytes
        { "\xf4\x8f\xbf\xbf", true, true }, // U+10FFFF, the last code point
        // Overlong forms.
        { "\xc0\x80", false, false },
        { "\xc1\xbf", false, false },
        { "\xe0\x80\x80", false, false },
        { "\xe0\x9f\xbf", false, false },
        { "\xf0\x80\x80\x80", false, false },
        { "\xf0\x8f\xbf\xbf", false, false },
        // Surrogates.
        { "\xed\xa0\x80", false, false },
        { "\xed\xbf\xbf", false, false },
        // Past U+10FFFF.
        { "\xf4\x90\x80\x80", false, false },
        { "\xf5\x80\x80\x80", false, false },
        { "\xff", false, false },
        // Cut short, run on, or broken off.
        { "\xc3", false, false },
        { "\xe2\x82", false, false },
        { "\xf0\x9f\x98", false, false },
        { "\xc3\xa9\x80", false, false },
        { "\xe2x\xac", false, false },
        { "\x80", false, false },
        { "\xbf\xbf", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8::well_formed(bytes_of(c.bytes), c.bytes.size()), c.well_formed);
        EXPECT_EQ(utf8::shows(bytes_of(c.bytes), c.bytes.size()), c.shows);
    }
}

// Every code point, encoded independently, is well formed and decodes back;
// and every sequence of two or three bytes, and every start of one of four,
// is well formed exactly when it is the encoding of a code point.
TEST(utf8, agrees_with_an_encoder_on_every_code_point)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string s = encode(c);
        ASSERT_TRUE(utf8::well_formed(bytes_of(s), s.size())) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(static_cast<std::uint32_t>(utf8::code_point(bytes_of(s), s.size())), static_cast<std::uint32_t>(c));
        ASSERT_EQ(utf8::length(bytes_of(s)[0]), s.size());
    }
    const std::vector<unsigned> tails = { 0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF };
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned second = 0; second < 256; ++second) {
            for (const unsigned third : tails) {
                for (const unsigned fourth : tails) {
                    const unsigned char b[] = { static_cast<unsigned char>(lead), static_cast<unsigned char>(second),
                        static_cast<unsigned char>(third), static_cast<unsigned char>(fourth) };
                    for (std::size_t size = 2; size <= 4; ++size) {
                        bool is_encoding = utf8::length(b[0]) == size;
                        for (std::size_t i = 1; i < size && is_encoding; ++i) {
                            is_encoding = (b[i] & 0xC0U) == 0x80U;
                        }
                        if (is_encoding) {
                            const char32_t c = utf8::code_point(b, size);
                            is_encoding = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)
                                && encode(c) == std::string(reinterpret_cast<const char*>(b), size);
                        }
                        ASSERT_EQ(utf8::well_formed(b, size), is_encoding)
                            << std::hex << lead << ' ' << second << ' ' << third << ' ' << fourth << " size " << size;
                    }
                }
            }
        }
    }
}

TEST(utf8, a_sequence_is_its_lead_and_continuations)
{
    const struct {
        std::string bytes;
        std::size_t length;
        bool whole;
    } cases[] = {
        { "\xc3\xa9x", 2, true },
        { "\xe2\x82\xacx", 3, true },
        { "\xf0\x9d\x84\x9ex", 4, true },
        { "\xe0\x80\x80", 3, true }, // malformed, but one key as a terminal sends it
        { "\xe2\x82", 2, false },
        { "\xe2x", 1, true },
        { "\xf0\x9d\x84x", 3, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        bool whole = !c.whole;
        EXPECT_EQ(utf8::sequence_length(bytes_of(c.bytes), c.bytes.size(), whole), c.length);
        EXPECT_EQ(whole, c.whole);
    }
}

TEST(utf8, one_column_or_not)
{
    const struct {
        char32_t c;
        bool one;
    } cases[] = {
        { U'a', true }, // ASCII
        { U'\t', false }, // a control
        { 0x7F, false }, // DEL
        { 0x85, false }, // a C1 control, before the first character of the table
        { 0xA0, true }, // no-break space, the first after the C1 controls
        { 0xAD, false }, // soft hyphen, a format character
        { 0xE9, true }, // é
        { 0x0300, false }, // a combining grave accent, the first of its block
        { 0x036F, false }, // the last
        { 0x0370, true },
        { 0x0378, false }, // not assigned
        { 0x061C, false }, // Arabic letter mark, a format character
        { 0x0CF3, false }, // Kannada, new in Unicode 15.0
        { 0x0E31, false }, // a Thai vowel mark
        { 0x1160, false }, // a Hangul medial vowel: joins the syllable before
        { 0x11FF, false }, // a final consonant
        { 0x1200, true }, // Ethiopic
        { 0x2010, true },
        { 0x200D, false }, // zero-width joiner
        { 0x2028, false }, // line separator
        { 0x231A, false }, // watch, an emoji drawn wide
        { 0x3248, false }, // ambiguous in Unicode, wide in the C library
        { 0x4DC0, false }, // a hexagram: narrow in Unicode, wide in the C library
        { 0x4E2D, false }, // a CJK ideograph
        { 0xFE0F, false }, // a variation selector
        { 0xFF15, false }, // full-width 5
        { 0xFF61, true }, // half-width ideographic full stop
        { 0xFFFD, true }, // replacement character
        { 0xFFFE, false }, // not a character
        { 0x1D11E, true }, // a musical symbol
        { 0x1F600, false }, // an emoji
        { 0xE0001, false }, // a tag
        { 0xF0000, true }, // private use
        { 0x10FFFD, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(static_cast<std::uint32_t>(c.c)));
        const std::string s = encode(c.c);
        EXPECT_EQ(utf8::one_column(bytes_of(s), s.size()), c.one);
    }
}

// Every character the editor takes, the terminal draws in one column: the C
// library's tables are those tmux draws by. With the C library the table was
// made for (glibc 2.36, Unicode 14.0) the rule is the terminal's exactly, but
// for the format characters that the C library gives a column and the editor
// refuses (the soft hyphen and the prepended concatenation marks).
TEST(utf8, one_column_agrees_with_the_terminal_at_every_code_point)
{
    const std::vector<char32_t> format_characters
        = { 0xAD, 0x600, 0x601, 0x602, 0x603, 0x604, 0x605, 0x6DD, 0x70F, 0x890, 0x891, 0x8E2, 0x110BD, 0x110CD };
    ASSERT_EQ(console::testing::terminal_width(U'a'), 1) << "no C.UTF-8 here";
    std::size_t taken = 0;
    std::vector<char32_t> refused; // and drawn in one column
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string s = encode(c);
        const bool printable = s.size() == 1 ? c >= 0x20 && c < 0x7F : utf8::shows(bytes_of(s), s.size());
        const bool one = printable && utf8::one_column(bytes_of(s), s.size());
        const int width = console::testing::terminal_width(c);
        if (one) {
            ASSERT_EQ(width, 1) << "U+" << std::hex << static_cast<std::uint32_t>(c);
            ++taken;
        } else if (printable && width == 1) {
            refused.push_back(c);
        }
    }
#if defined(__GLIBC__) && __GLIBC__ == 2 && __GLIBC_MINOR__ == 36
    EXPECT_EQ(refused, format_characters);
    EXPECT_EQ(taken, 95U + 162448U);
#else
    std::printf("%zu characters taken, %zu refused that the C library draws in one column\n", taken, refused.size());
#endif
}

TEST(utf8, an_incomplete_tail_is_held_back)
{
    const struct {
        std::string bytes;
        std::size_t tail;
    } cases[] = {
        { "", 0 }, // nothing
        { "abc", 0 }, // ASCII
        { "a\xc3", 1 }, // é, cut after its first byte
        { "a\xc3\xa9", 0 }, // é whole
        { "\xe2\x82", 2 }, // €, cut after two
        { "\xe2\x82\xac", 0 }, // € whole
        { "x\xf0\x9d\x84", 3 }, // U+1D11E, cut after three
        { "\xf0\x9d\x84\x9e", 0 }, // U+1D11E whole
        { "\x80\x80\x80\x80", 0 }, // no lead byte within reach: nothing to wait for
        { "a\xc0", 0 }, // a byte that begins no character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8::incomplete_tail(c.bytes.data(), c.bytes.size()), c.tail);
    }
}

} // namespace
