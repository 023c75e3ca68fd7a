// Fuzz target: the whole program over a fuzzed input, through pipes or at a
// terminal with the line editor. It must end, at the end of input or by
// "C.Exit the program", and write nothing but its own texts, its values, the
// echoed keys and, at a terminal, the lines as the editor draws them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "menu.h"
#include "session.h"
#include "texts.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& output, std::size_t at)
{
    (void)std::fprintf(stderr, "dialog: %s at byte %zu of the output: \"%.60s\"\n", what, at, output.c_str() + at);
    std::abort();
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of a value as "%.2f" writes it (or "undefined") at the start of
// `s`, or 0.
std::size_t value_length(std::string_view s)
{
    for (const std::string_view word : { "undefined", "-inf", "inf" }) {
        if (s.substr(0, word.size()) == word) {
            return word.size();
        }
    }
    std::size_t n = s.substr(0, 1) == "-" ? 1 : 0;
    const std::size_t whole = n;
    while (n < s.size() && digit(s[n])) {
        ++n;
    }
    if (n == whole || n + 3 > s.size() || s[n] != '.' || !digit(s[n + 1]) || !digit(s[n + 2])) {
        return 0;
    }
    return n + 3;
}

// The length of `text` matched at the start of `s`, its value included, or 0.
std::size_t match(std::string_view text, std::string_view s)
{
    const std::size_t mark = text.find('#');
    if (mark == std::string_view::npos) {
        return s.substr(0, text.size()) == text ? text.size() : 0;
    }
    if (s.substr(0, mark) != text.substr(0, mark)) {
        return 0;
    }
    const std::size_t value = value_length(s.substr(mark));
    const std::string_view tail = text.substr(mark + 1);
    if (value == 0 || s.substr(mark + value, tail.size()) != tail) {
        return 0;
    }
    return mark + value + tail.size();
}

// The texts of `kind` (prompts, the continue prompt, all others).
enum class kind : std::uint8_t { other, prompt, continue_prompt };

struct text {
    std::string_view words;
    kind is;
};

std::vector<text> program_texts()
{
    namespace texts = console::testing::texts;
    std::vector<text> all;
    for (const std::string_view line : texts::menu) {
        all.push_back({ line, kind::other });
    }
    for (const texts::dialog& d : texts::dialogs) {
        all.push_back({ d.heading, kind::other });
        for (const std::string_view prompt : d.prompts) {
            all.push_back({ prompt, kind::prompt });
        }
        all.push_back({ d.title, kind::other });
        for (const std::string_view line : d.lines) {
            all.push_back({ line, kind::other });
        }
    }
    all.push_back({ texts::continue_prompt, kind::continue_prompt });
    for (const std::string_view line : texts::again) {
        all.push_back({ line, kind::other });
    }
    return all;
}

// The length of the well-formed UTF-8 character of 2 to 4 bytes that shows
// as text at the start of `s` (decoded here, and checked against the
// shortest encoding of its code point), or 0.
std::size_t shown_character(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t size = lead >= 0xC0 && lead < 0xE0 ? 2
        : lead >= 0xE0 && lead < 0xF0                    ? 3
        : lead >= 0xF0 && lead < 0xF8                    ? 4
                                                         : 0;
    if (size == 0 || s.size() < size) {
        return 0;
    }
    std::uint32_t c = lead & (0x7FU >> size);
    for (std::size_t i = 1; i < size; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0U) != 0x80U) {
            return 0;
        }
        c = (c << 6) | (b & 0x3FU);
    }
    const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const bool valid = shortest == size && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0x80 && c < 0xA0);
    return valid ? size : 0;
}

// The length of a key echoed after the continue prompt at the start of `s`,
// at a terminal: a character that shows, a line end or a tab; or 0.
std::size_t echoed_key(std::string_view s)
{
    if (s.empty()) {
        return 0;
    }
    const auto c = static_cast<unsigned char>(s[0]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') {
        return 1;
    }
    return shown_character(s);
}

// Whether `s` is what the line editor draws of one line before its line
// end: text, and the carriage returns, backspaces and bells it moves and
// rings with.
bool edited_line(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\b' || c == '\a') {
            ++i;
        } else if (const std::size_t n = shown_character(s.substr(i)); n > 0) {
            i += n;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the output is a sequence of the program's texts, with what comes
// between them: the echo of the key pressed at the continue prompt, and at a
// terminal the line editor's drawing after a prompt, and a last line end at
// the end of input. Each place of the output is reached in one of three
// states: after a prompt, after the continue prompt, or elsewhere.
void check_output(const std::string& output, bool terminal)
{
    static const std::vector<text> all = program_texts();
    const std::string_view out = output;
    const std::size_t n = out.size();
    enum state : std::uint8_t { elsewhere, after_prompt, after_continue };
    std::vector<std::array<bool, 3>> reached(n + 1, { false, false, false });
    reached[0][elsewhere] = true;
    for (std::size_t at = 0; at <= n; ++at) {
        const std::string_view rest = out.substr(at);
        if (reached[at][after_prompt]) {
            reached[at][elsewhere] = true;
            const std::size_t end = rest.find('\n');
            // A line of white space only leaves the number read waiting for
            // the next line, at the same prompt.
            if (terminal && end != std::string_view::npos && edited_line(rest.substr(0, end))) {
                reached[at + end + 1][after_prompt] = true;
            }
        }
        if (reached[at][after_continue]) {
            // The key pressed, echoed: one byte through a pipe, unless the
            // input ended; at a terminal what shows of it, or nothing.
            if (terminal || rest.empty()) {
                reached[at][elsewhere] = true;
            }
            const std::size_t key = terminal ? echoed_key(rest) : rest.empty() ? 0 : 1;
            if (key > 0) {
                reached[at + key][elsewhere] = true;
            }
        }
        if (!reached[at][elsewhere]) {
            continue;
        }
        for (const text& t : all) {
            if (const std::size_t length = match(t.words, rest); length > 0) {
                reached[at + length][t.is == kind::prompt ? after_prompt
                        : t.is == kind::continue_prompt   ? after_continue
                                                          : elsewhere]
                    = true;
            }
        }
    }
    const auto ends_at = [&](std::size_t at) { return reached[at][0] || reached[at][1] || reached[at][2]; };
    if (ends_at(n) || (terminal && n > 0 && out[n - 1] == '\n' && ends_at(n - 1))) {
        return;
    }
    std::size_t last = n;
    while (last > 0 && !ends_at(last)) {
        --last;
    }
    fail("a text the program does not write", output, last);
}

void run_menu()
{
    menu();
}

} // namespace

// libFuzzer's entry point, named by libFuzzer.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte: from 128 on, a terminal 1 + data[0] % 64 columns wide
    // with the line editor; below, pipes that hand over 1 + data[0] % 64
    // bytes a read.
    const bool terminal = data[0] >= 128;
    const std::size_t chunk_or_columns = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string output;
    const int status = terminal ? console::testing::run_terminal_session(input, output, run_menu, chunk_or_columns)
                                : console::testing::run_session(input, output, run_menu, chunk_or_columns);
    if (status != 0 && status != 1) {
        fail("ended with a status other than 0 or 1", output, 0);
    }
    check_output(output, terminal);
    return 0;
}
