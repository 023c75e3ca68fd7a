// The number conversions' fast paths, against the C library on millions of
// cases: "%.2f" against printf on every float of whole binades, every float
// at a half cent, the largest floats and random bit patterns; the number read
// against strtof on random texts of its grammar, halfway cases among them.
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/numbers/fixed2.h"

// AddressSanitizer checks each printf's format and arguments as it goes,
// which would make these tests' millions of calls some times slower; they
// pass only numbers, and their memory is checked all the same.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" const char* __asan_default_options()
{
    return "check_printf=0";
}

namespace {

// The float of bit pattern `bits`.
float float_of(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// An empty text if write_fixed2 writes `f` as printf writes the double it
// widens to; else what each wrote. A NaN's spelling is the program's own,
// whatever the platform's printf says.
std::string differs_from_printf(float f)
{
    char ours[console::fixed2_most];
    char theirs[console::fixed2_most];
    const auto n = static_cast<std::size_t>(console::write_fixed2(ours, f) - ours);
    if (std::isnan(f)) {
        std::strcpy(theirs, std::signbit(f) ? "-nan" : "nan");
    } else {
        std::snprintf(theirs, sizeof theirs, "%.2f", static_cast<double>(f));
    }
    if (std::strlen(theirs) == n && std::memcmp(ours, theirs, n) == 0) {
        return {};
    }
    char bits[16];
    std::snprintf(bits, sizeof bits, "%08x", std::bit_cast<std::uint32_t>(f));
    return "the float of bits 0x" + std::string(bits) + ": " + std::string(ours, n) + ", printf writes " + theirs;
}

// Checks the floats of bit patterns `from` up to `to`, negative with
// `sign_bit` 0x80000000.
void expect_printf_on(std::uint32_t from, std::uint32_t to, std::uint32_t sign_bit = 0)
{
    for (std::uint64_t bits = from; bits < to; ++bits) {
        const std::string difference = differs_from_printf(float_of(static_cast<std::uint32_t>(bits) | sign_bit));
        if (!difference.empty()) {
            FAIL() << difference;
        }
    }
}

// The bit pattern of 2^exponent.
std::uint32_t power_of_two(int exponent)
{
    return std::bit_cast<std::uint32_t>(std::ldexp(1.0F, exponent));
}

// Every float of a binade: small amounts around a few cents, the amounts most
// reports show, and the last binade in which a float still holds a cent's
// worth of fraction bits.
TEST(fixed2_exact, every_float_from_a_sixteenth_to_an_eighth)
{
    expect_printf_on(power_of_two(-4), power_of_two(-3));
}

TEST(fixed2_exact, every_float_from_1024_to_2048)
{
    expect_printf_on(power_of_two(10), power_of_two(11));
}

TEST(fixed2_exact, every_float_from_65536_to_131072)
{
    expect_printf_on(power_of_two(16), power_of_two(17));
}

// The floats at exactly half a cent are the odd multiples of 1/8 (k + 1/2
// hundredths is dyadic only when 200 = 8 x 25 divides 2k + 1 times a power of
// two), and a float holds them all below 2^21; printf rounds them to even.
TEST(fixed2_exact, every_float_at_half_a_cent_up_to_2_to_the_21)
{
    for (std::uint32_t eighths = 1; eighths < (std::uint32_t{ 1 } << 24); eighths += 2) {
        const std::string difference = differs_from_printf(static_cast<float>(eighths) / 8); // exact
        if (!difference.empty()) {
            FAIL() << difference;
        }
    }
}

// Either side of 2^32, where the fast path ends, and the largest floats,
// which the general path writes.
TEST(fixed2_exact, the_floats_either_side_of_2_to_the_32_and_the_largest)
{
    const std::uint32_t limit = power_of_two(32);
    expect_printf_on(limit - (1U << 20), limit + (1U << 20));
    expect_printf_on(limit - (1U << 16), limit + (1U << 16), 0x80000000U);
    const std::uint32_t largest = std::bit_cast<std::uint32_t>(HUGE_VALF) - 1;
    expect_printf_on(largest - 1000000 + 1, largest + 1);
}

// Random bit patterns, both signs, every magnitude: zeros, subnormals,
// infinities and NaNs among them.
TEST(fixed2_exact, random_bit_patterns)
{
    std::mt19937 random(20260501);
    for (int i = 0; i < 3000000; ++i) {
        const std::string difference = differs_from_printf(float_of(static_cast<std::uint32_t>(random())));
        if (!difference.empty()) {
            FAIL() << difference;
        }
    }
}

// The number read's input, handed over in pieces of `chunk` bytes, or of
// 1 to 17 bytes at random for a `chunk` of 0.
struct script {
    std::string data;
    std::size_t at = 0;
    std::size_t chunk = 0;
    std::mt19937 random{ 11 };
};
script source;

long from_script(char* buffer, std::size_t size)
{
    const std::size_t piece = source.chunk != 0 ? source.chunk : 1 + source.random() % 17;
    const std::size_t n = std::min({ size, piece, source.data.size() - source.at });
    std::memcpy(buffer, source.data.data() + source.at, n);
    source.at += n;
    return static_cast<long>(n);
}

// Random texts of the number grammar, of the kinds each path and each
// rounding takes.
class number_texts {
public:
    explicit number_texts(unsigned seed)
        : random_(seed)
    {
    }

    std::string next()
    {
        switch (pick(0, 5)) {
        case 0:
            return signed_text(short_number());
        case 1:
            return signed_text(halfway());
        case 2:
            return signed_text(past_2_to_the_24());
        case 3:
            return signed_text(digits(pick(8, 60), pick(-1, 60)) + maybe_exponent(45));
        default:
            return signed_text(digits(pick(1, 9), pick(-1, 9)) + exponent(pick(-50, 45)));
        }
    }

private:
    int pick(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    std::string signed_text(const std::string& text)
    {
        const int sign = pick(0, 3);
        return (sign == 0 ? "-" : sign == 1 ? "+" : "") + text;
    }

    // `count` digits, with a point before the `point`-th (none for -1, at
    // the end for count: "5.").
    std::string digits(int count, int point)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i == point) {
                text += '.';
            }
            text += static_cast<char>('0' + pick(0, 9));
        }
        if (point == count) {
            text += '.';
        }
        return text;
    }

    std::string exponent(int value)
    {
        const char* const letter = pick(0, 1) == 0 ? "e" : "E";
        const char* const sign = value < 0 ? "-" : pick(0, 1) == 0 ? "+" : "";
        const char* const zeros = pick(0, 4) == 0 ? "0" : "";
        return letter + std::string(sign) + zeros + std::to_string(std::abs(value));
    }

    std::string maybe_exponent(int most)
    {
        return pick(0, 1) == 0 ? std::string() : exponent(pick(-most, most));
    }

    // Up to 7 digits with a power of ten near the fast path's bounds.
    std::string short_number()
    {
        const int count = pick(1, 7);
        return digits(count, pick(-1, count)) + maybe_exponent(12);
    }

    // The midpoint of two neighbouring floats, written out exactly (printf
    // writes a double's exact digits), or just below or above it.
    std::string halfway()
    {
        const float f = float_of(static_cast<std::uint32_t>(pick(0x2F000000, 0x5F000000)));
        const double midpoint = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, HUGE_VALF))) / 2;
        char text[128];
        std::snprintf(text, sizeof text, "%.70e", midpoint);
        std::string exact(text);
        const std::size_t e = exact.find('e');
        std::string mantissa = exact.substr(0, e);
        const std::string power = exact.substr(e);
        while (mantissa.back() == '0') {
            mantissa.pop_back();
        }
        switch (pick(0, 3)) {
        case 0:
            return mantissa + power; // a tie: to even
        case 1:
            return mantissa + std::string(static_cast<std::size_t>(pick(0, 20)), '0') + "1" + power; // above
        case 2:
            return mantissa.substr(0, static_cast<std::size_t>(pick(3, 20))) + power; // below, most often
        default:
            return mantissa + std::string(static_cast<std::size_t>(pick(1, 30)), '0') + power;
        }
    }

    // Whole numbers past the floats' whole numbers' end, odd ones halfway.
    std::string past_2_to_the_24()
    {
        const auto whole = static_cast<std::uint64_t>(pick(1 << 24, 1 << 30)) * static_cast<std::uint64_t>(pick(1, 8));
        const char* const tails[] = { "", ".", ".0", ".5", "e0", ".000000001" };
        return std::to_string(whole) + tails[pick(0, 5)];
    }

    std::mt19937 random_;
};

// The texts as the program meets them: many in one input, each after the
// others, handed over in pieces of every size (so that a number is as often
// wholly buffered, and read the short way, as cut off at the end of what is
// buffered or straddling two reads of the buffer's whole size), and followed
// by what may end it: white space, or something else, which the next read
// finds no number in and the discard of the line then drops, as the dialogs
// do. Each agrees with strtof on its text, bit for bit.
TEST(number_read_exact, random_texts_agree_with_strtof)
{
    number_texts texts(20260502);
    std::mt19937 random(7);
    const char* const after[] = { " ", "\n", "\t", " \n\n", "x\n", ",5\n", "e\n", "e+\n", "E-x\n" };
    const std::size_t chunks[] = { 0, 1, 3, 4096, 65536, std::size_t{ 1 } << 20 };
    constexpr int inputs = 667;
    constexpr int numbers = 3000;
    for (int i = 0; i < inputs; ++i) {
        std::vector<std::string> written;
        std::vector<bool> junk_after;
        std::string data;
        for (int k = 0; k < numbers; ++k) {
            written.push_back(texts.next());
            // The last may end with the input.
            const std::string rest
                = k + 1 == numbers && i % 2 == 0 ? "" : after[random() % (sizeof after / sizeof *after)];
            junk_after.push_back(rest.find_first_not_of(" \t\n") != std::string::npos);
            data += written.back() + rest;
        }
        source = script{ std::move(data), 0, chunks[static_cast<std::size_t>(i) % (sizeof chunks / sizeof *chunks)] };
        auto in = std::make_unique<console::input_stream>();
        in->read = from_script;
        for (int k = 0; k < numbers; ++k) {
            const std::string& text = written[static_cast<std::size_t>(k)];
            float value = 0;
            ASSERT_EQ(console::read_number(*in, value), console::number_read::stored) << text;
            const float expected = std::strtof(text.c_str(), nullptr);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
                << '"' << text << "\" read " << value << ", strtof " << expected << " (input " << i << ", number " << k
                << ")";
            if (junk_after[static_cast<std::size_t>(k)]) {
                float untouched = 0;
                ASSERT_EQ(console::read_number(*in, untouched), console::number_read::no_number) << text;
                console::discard_line(*in, false);
            }
        }
        float value = 0;
        ASSERT_EQ(console::read_number(*in, value), console::number_read::end_of_input);
    }
}

} // namespace
