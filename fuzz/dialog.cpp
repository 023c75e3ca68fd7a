// Fuzz target: the whole program over a fuzzed input, as through a pipe. It
// must end, at the end of input or by "C.Exit the program", and write nothing
// but its own texts, its values and the echoed keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "menu.h"
#include "session.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& output, std::size_t at)
{
    (void)std::fprintf(stderr, "dialog: %s at byte %zu of the output: \"%.60s\"\n", what, at, output.c_str() + at);
    std::abort();
}

// Every text the program writes; "#" stands where a value is written.
constexpr std::string_view texts[] = {
    "Please select one of the following functions to solve for.\n\n\n",
    "Press (F) for Future value.\n\n",
    "Press (P) for Present value.\n\n",
    "Press (I) for Percent interest.\n\n",
    "Press (N) for Number of years.\n\n",
    "SOLVING FOR FUTURE VALUE\n\n\n",
    "SOLVING FOR PRESENT VALUE\n\n\n",
    "SOLVING FOR INTEREST RATE\n\n\n",
    "SOLVING FOR THE NUMBER OF YEARS\n\n\n",
    "Enter your present value\n",
    "Enter your future value\n",
    "Enter the amount of interest to figure the future value\n",
    "Enter the amount of interest to figure the present value\n",
    "Enter the amount of years\n",
    "Solution for Future Value\n\n",
    "Solution for Present Value\n\n",
    "Solution for Interest Rate\n\n",
    "Solution for the number of years\n\n",
    "Your present value is #\n\n",
    "The amount of interest is #\n\n",
    "The amount of years is #\n\n",
    "Your future value is #\n\n",
    "Your amount of interest is #\n\n",
    "Your amount of years is #\n\n",
    "Your interest rate is #\n\n",
    "Your number of years is #\n\n",
    "Would you like to\n",
    "A.Repeat this same process\n",
    "B.Return to the main menu\n",
    "C.Exit the program\n",
};
constexpr std::string_view continue_prompt = "\n\n\n\n\nPRESS ANY KEY TO CONTINUE\n";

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

void check_output(const std::string& output)
{
    const std::string_view all = output;
    std::size_t at = 0;
    while (at < all.size()) {
        const std::string_view rest = all.substr(at);
        if (rest.substr(0, continue_prompt.size()) == continue_prompt) {
            // Then the key pressed, echoed as one byte, unless the input ended.
            at += continue_prompt.size() + (rest.size() > continue_prompt.size() ? 1 : 0);
            continue;
        }
        std::size_t n = 0;
        for (const std::string_view text : texts) {
            if ((n = match(text, rest)) != 0) {
                break;
            }
        }
        if (n == 0) {
            fail("a text the program does not write", output, at);
        }
        at += n;
    }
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
    // The first byte sets how many bytes each read hands over.
    const std::size_t chunk = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string output;
    const int status = console::testing::run_session(input, output, run_menu, chunk);
    if (status != 0 && status != 1) {
        fail("ended with a status other than 0 or 1", output, 0);
    }
    check_output(output);
    return 0;
}
