// Fuzz target: the input model against a plain model of the same rules.
// The data's first bytes choose how the stream is split into reads and which
// reads run in which order; the rest is the input itself.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/input.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    (void)std::fprintf(stderr, "input model mismatch: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok) {
        fail(what);
    }
}

// The source under test: the input handed over `chunk` bytes at a time.
std::string_view source;
std::size_t chunk = 1;
std::size_t delivered = 0;

long read_source(char* buffer, std::size_t size)
{
    std::size_t n = size < chunk ? size : chunk;
    if (n > source.size() - delivered) {
        n = source.size() - delivered;
    }
    std::memcpy(buffer, source.data() + delivered, n);
    delivered += n;
    return static_cast<long>(n);
}

// The model: the whole input in one string and an index into it.
struct model {
    std::string_view text;
    std::size_t at = 0;
    bool taken_in = false;

    int byte(std::size_t ahead = 0) const
    {
        return at + ahead < text.size() ? static_cast<unsigned char>(text[at + ahead]) : -1;
    }
};

bool digit(int c)
{
    return c >= '0' && c <= '9';
}

bool space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One number read by the rules, written the plain way: find the prefix, let
// strtof convert it.
console::number_read model_number(model& m, float& value)
{
    while (space(m.byte())) {
        if (m.byte() == '\n') {
            m.taken_in = false;
        }
        ++m.at;
    }
    if (m.byte() < 0) {
        return console::number_read::end_of_input;
    }
    m.taken_in = true;
    std::size_t n = (m.byte() == '+' || m.byte() == '-') ? 1 : 0;
    const std::size_t digits_start = n;
    while (digit(m.byte(n))) {
        ++n;
    }
    bool any = n > digits_start;
    if (m.byte(n) == '.') {
        std::size_t f = n + 1;
        while (digit(m.byte(f))) {
            ++f;
        }
        if (any || f > n + 1) {
            any = true;
            n = f;
        }
    }
    if (!any) {
        return console::number_read::no_number;
    }
    if (m.byte(n) == 'e' || m.byte(n) == 'E') {
        std::size_t e = n + 1;
        if (m.byte(e) == '+' || m.byte(e) == '-') {
            ++e;
        }
        if (digit(m.byte(e))) {
            while (digit(m.byte(e))) {
                ++e;
            }
            n = e;
        }
    }
    const std::string prefix(m.text.substr(m.at, n));
    value = std::strtof(prefix.c_str(), nullptr);
    m.at += n;
    return console::number_read::stored;
}

void model_discard(model& m)
{
    if (!m.taken_in) {
        return;
    }
    while (m.byte() >= 0 && m.byte() != '\n') {
        ++m.at;
    }
    if (m.byte() == '\n') {
        ++m.at;
    }
    m.taken_in = false;
}

int model_key(model& m)
{
    const int c = m.byte();
    if (c >= 0) {
        ++m.at;
        if (c == '\n') {
            m.taken_in = false;
        }
    }
    return c;
}

} // namespace

// libFuzzer's entry point, named by libFuzzer.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // Byte 0: the chunk size; byte 1: how many steps; then one byte a step.
    chunk = 1 + data[0] % 17;
    const std::size_t steps = data[1] % 32;
    if (size < 2 + steps) {
        return 0;
    }
    const auto* ops = data + 2;
    source = std::string_view(reinterpret_cast<const char*>(data + 2 + steps), size - 2 - steps);
    delivered = 0;

    // One stream, made afresh for every input: 64 KiB allocated a run would
    // only feed the sanitizer's quarantine.
    static console::input_stream stream;
    stream = console::input_stream{};
    stream.read = read_source;
    console::input_stream* const in = &stream;
    model m{ source };
    for (std::size_t i = 0; i < steps; ++i) {
        switch (ops[i] % 3) {
        case 0: {
            float got = -1;
            float want = -1;
            const auto got_result = console::read_number(*in, got);
            const auto want_result = model_number(m, want);
            check(got_result == want_result, "number read result");
            check(std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want),
                "number value differs from strtof");
            break;
        }
        case 1:
            check(console::read_byte(*in) == model_key(m), "key");
            break;
        default:
            console::discard_line(*in, false);
            model_discard(m);
            break;
        }
        // What the stream has consumed is what the model has.
        check(delivered - console::pending(*in) == m.at, "consumed input");
    }
    // And what is left is the same, byte for byte.
    for (int c = 0; (c = console::read_byte(*in)) >= 0;) {
        check(c == model_key(m), "pending input");
    }
    check(m.byte() < 0, "input lost");
    return 0;
}
