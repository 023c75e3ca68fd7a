// Fuzz target: the number conversions against the C library, at length.
// The data's first four bytes are the bit pattern of a float, from which a
// run of consecutive floats is written as "%.2f" and checked against printf;
// the rest, where strtof takes it whole as a number of the program's grammar,
// is read as a number after another, handed over whole or in pieces, and
// checked against strtof.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/numbers/fixed2.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& about)
{
    (void)std::fprintf(stderr, "conversions: %s: %s\n", what, about.c_str());
    std::abort();
}

// Floats checked for each input: a few thousand keep the fuzzer quick.
constexpr std::uint32_t run = 4096;

void check_fixed2(std::uint32_t bits)
{
    const float f = std::bit_cast<float>(bits);
    char ours[console::fixed2_most];
    char theirs[console::fixed2_most];
    const auto n = static_cast<std::size_t>(console::write_fixed2(ours, f) - ours);
    if (std::isnan(f)) {
        std::strcpy(theirs, std::signbit(f) ? "-nan" : "nan"); // the program's own spelling
    } else {
        std::snprintf(theirs, sizeof theirs, "%.2f", static_cast<double>(f));
    }
    if (std::string_view(ours, n) != theirs) {
        fail("\"%.2f\" differs from printf", std::to_string(bits) + ": " + std::string(ours, n) + ", not " + theirs);
    }
}

// True if `text` is one number of the grammar as a whole: only its bytes,
// starting as a number does, and all of it taken by strtof (which takes
// "inf", hexadecimal and leading white space too, which the grammar does not).
bool one_number(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    (void)std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

std::string_view source;
std::size_t source_chunk = 0;
constexpr std::size_t typed_at_once = 65536;

long read_source(char* buffer, std::size_t size)
{
    const std::size_t n = std::min({ size, source_chunk, source.size() });
    std::memcpy(buffer, source.data(), n);
    source.remove_prefix(n);
    return static_cast<long>(n);
}

// Read as the program reads it: after another number, followed by a line
// end, as typed, and handed over `chunk` bytes a read (so that it is wholly
// buffered and read the short way, or cut off where a read ends).
void check_number_read(const std::string& text, std::size_t chunk)
{
    const std::string typed = "1 " + text + "\n";
    source = typed;
    source_chunk = chunk;
    static console::input_stream in;
    in = console::input_stream{};
    in.read = read_source;
    float value = 0;
    if (console::read_number(in, value) != console::number_read::stored || value != 1.0F) {
        fail("the number before it not read", text);
    }
    if (console::read_number(in, value) != console::number_read::stored) {
        fail("no number read", text);
    }
    const float expected = std::strtof(text.c_str(), nullptr);
    if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(expected)) {
        fail("the number read differs from strtof", text);
    }
    if (console::read_byte(in) != '\n' || console::read_byte(in) != -1) {
        fail("the number read did not stop at its end", text);
    }
}

} // namespace

// libFuzzer's entry point, named by libFuzzer.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    std::uint32_t first = 0;
    std::memcpy(&first, data, sizeof first);
    for (std::uint32_t i = 0; i < run; ++i) {
        check_fixed2(first + i);
    }
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    if (one_number(text)) {
        // Whole, or in pieces of 1 to 16 bytes.
        const std::uint32_t pieces = first % 32;
        check_number_read(text, pieces < 16 ? pieces + 1 : typed_at_once);
    }
    return 0;
}
