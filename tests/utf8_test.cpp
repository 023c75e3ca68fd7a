// What a UTF-8 character is, by one rule for the keys, the line editor and
// the Windows console: lengths by lead byte, well-formed and malformed
// sequences, which characters show, and how many columns they take.
#include "console/text/utf8.h"

#include <cstdint>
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
        std::string bytes;
        bool one;
    } cases[] = {
        { "a", true }, // ASCII
        { "\xc3\xa9", true }, // é
        { "\xcd\xb0", true }, // U+0370, just past the combining marks
        { "\xcc\x81", false }, // U+0301, a combining acute accent
        { "\xe2\x80\x90", true }, // U+2010
        { "\xe2\x80\x8d", false }, // U+200D, a zero-width joiner
        { "\xe4\xb8\xad", false }, // U+4E2D, a CJK ideograph
        { "\xef\xbc\x95", false }, // U+FF15, a full-width 5
        { "\xf0\x9f\x98\x80", false }, // U+1F600, an emoji
        { "\xf0\x9d\x84\x9e", true }, // U+1D11E, a musical symbol
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8::one_column(bytes_of(c.bytes), c.bytes.size()), c.one);
    }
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
