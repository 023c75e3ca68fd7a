// The five console operations the program talks to its user through: write,
// read a number, discard pending input, read a key, end. They work the same on
// a terminal and on a pipe: input is one stream of bytes behind one buffer,
// and output is buffered and written out whenever a read is about to wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace console {

namespace detail {

// Called only where a format is wrong. It is not constexpr, so calling it
// where a format is checked stops the compilation with its name.
void format_does_not_match_its_arguments();
void a_number_is_read_with_percent_f();
void a_text_with_a_value_has_at_most_512_bytes();

// The most bytes of a text with a "%.2f", the conversion included: the line
// is written in one stretch, value and all, in room the output keeps for it.
inline constexpr std::size_t value_text_most = 512;

template <typename T>
consteval char conversion_of()
{
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return 'f';
    } else if constexpr (std::is_same_v<T, char>) {
        return 'c';
    } else {
        return '?';
    }
}

// True if `text` holds exactly one conversion per argument, in order, each
// "%.2f" for a float or double or "%c" for a char; a lone '%' is refused.
template <typename... Args>
consteval bool valid_format(std::string_view text)
{
    constexpr char wanted[] = { conversion_of<Args>()..., '\0' };
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (next == sizeof...(Args)) {
            return false;
        }
        if (text.substr(i, 4) == "%.2f" && wanted[next] == 'f') {
            i += 3;
        } else if (text.substr(i, 2) == "%c" && wanted[next] == 'c') {
            i += 1;
        } else {
            return false;
        }
        ++next;
    }
    return next == sizeof...(Args);
}

// Writes `text`, a format without conversions.
void print(std::string_view text);

// The same for a text of `block` to 2 x `block` bytes, which is copied in two
// moves of a size known when compiled; for blocks of 16 and 32 bytes.
template <std::size_t block>
void print_sized(const char* text, std::size_t size);

// Writes `text`, of at most value_text_most bytes, with `value` in place of
// its one conversion, a "%.2f" at `at`.
void print(std::string_view text, std::size_t at, double value);

// The same for a float, written as the double it widens to.
void print(std::string_view text, std::size_t at, float value);

// Writes `text` with `character` in place of its one conversion, a "%c" at
// `at`.
void print(std::string_view text, std::size_t at, char character);

// A float is written as the double it widens to, so both take one format.
template <typename T>
using written_as = std::conditional_t<std::is_same_v<T, float>, double, T>;

} // namespace detail

// A printf format checked when the program is compiled: only "%.2f" and "%c",
// matching the arguments given, and at most one of them, as in every text of
// the program; a text with a "%.2f" of at most 512 bytes. Where the
// conversion stands is found when it is compiled too, so that a write copies
// the texts either side of it as they are and looks for no '%'.
template <typename... Args>
struct format {
    static_assert(sizeof...(Args) <= 1, "a write takes one value at most");

    std::string_view text;
    std::size_t at = 0; // where the conversion stands, if there is one

    template <std::size_t N>
    consteval format(const char (&literal)[N]) // NOLINT(google-explicit-constructor)
        : text(literal, N - 1)
        , at(std::string_view(literal, N - 1).find('%'))
    {
        if (!detail::valid_format<Args...>(text)) {
            detail::format_does_not_match_its_arguments();
        }
        if (((detail::conversion_of<Args>() == 'f') || ...) && text.size() > detail::value_text_most) {
            detail::a_text_with_a_value_has_at_most_512_bytes();
        }
    }
};

// The one format a number read takes.
struct scan_format {
    template <std::size_t N>
    consteval scan_format(const char (&literal)[N]) // NOLINT(google-explicit-constructor)
    {
        if (std::string_view(literal, N - 1) != "%f") {
            detail::a_number_is_read_with_percent_f();
        }
    }
};

// The standard input stream, as the one argument of fflush.
struct input_stream_tag { };
inline constexpr input_stream_tag input{};

// Writes `fmt` with its conversion, if any, replaced by its argument: "%.2f"
// as printf writes a double with two decimals, "%c" as the character itself.
// The echo of a key read from a terminal writes that key as the screen should
// show it: a whole UTF-8 character, or nothing for an escape sequence or
// control key. Output is buffered; it reaches the screen before any read
// waits.
template <typename... Args>
void printf(format<detail::written_as<Args>...> fmt, Args... args)
{
    if constexpr (sizeof...(Args) == 0) {
        // The length is known here, when compiled, and so is the copy that
        // suits it: most of the program's texts have 16 to 64 bytes.
        const std::size_t size = fmt.text.size();
        if (size >= 32 && size <= 64) {
            detail::print_sized<32>(fmt.text.data(), size);
        } else if (size >= 16 && size < 32) {
            detail::print_sized<16>(fmt.text.data(), size);
        } else {
            detail::print(fmt.text);
        }
    } else {
        detail::print(fmt.text, fmt.at, args...);
    }
}

// Writes `fmt` with the word `text` where its "%.2f" stands: a value line
// whose value is not a number.
void printf_word(format<double> fmt, std::string_view text);

// Skips white space, line ends included, and reads one decimal number into
// `value`, rounded to the nearest float. Returns 1 if it stored a number, 0 if
// the input holds something else there (nothing is consumed then, and `value`
// keeps what it had). If the input ends before anything but white space, the
// program ends as at the end of input in getch. On a terminal the user types
// a line, echoed and with editing, and Enter hands it over.
int scanf(scan_format fmt, float* value);

// Drops the rest of the line the last number read stopped in, through its
// line end, and nothing else: later lines and keys stay for the next reads.
// Does nothing if no number read stopped in a line that is still pending.
void fflush(input_stream_tag stream);

// Reads one key, without echo and without Enter. From a pipe a key is exactly
// one byte; on a terminal a key that sends several bytes (an arrow, a UTF-8
// letter) is read whole and its first byte returned. At the end of input, or
// Ctrl-D at a terminal, the program ends with status 0: first, if the output
// is a terminal, the current line is ended. If the input fails instead, the
// program says so on standard error and ends with status 2.
char getch();

// Writes out pending output, puts the terminal back as it was found, and ends
// the process with `status`. Whenever the output cannot be written (a closed
// pipe, a full disk), the program says so on standard error and ends with
// status 2 instead, at the latest when it is next about to wait: no later
// text could reach anyone.
[[noreturn]] void exit(int status);

// Forgets all the console holds, as when the program starts: for a platform
// that runs several sessions in one process (the tests' sessions in memory).
void restart();

} // namespace console
