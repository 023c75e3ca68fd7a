// The five console operations over standard input and output, on a terminal
// or a pipe, the same on every platform. Keeps the streams' state here, as the
// C library keeps its own; what differs from system to system is behind
// console/platform/platform.h.
#include "console/console.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/input.h"
#include "console/keys.h"
#include "console/numbers/fixed2.h"
#include "console/output.h"
#include "console/platform/platform.h"
#include "console/terminal.h"

namespace console {

namespace {

static_assert(detail::value_text_most + fixed2_most <= output_buffer::spare,
    "a line with a value is written in place, in the output buffer's spare room");

// The last key read from a terminal, for its echo.
struct key {
    unsigned char bytes[key_most] = {};
    std::size_t size = 0;
};

// What standard input is: not known until the first console operation, then
// a stream of bytes (a pipe, a file) or a terminal, where keys and lines are
// typed.
enum class input_kind : std::uint8_t { not_started, bytes, terminal };

// All the console holds, as a new program has it; restart() puts a fresh one
// in its place.
struct console_state {
    input_stream in;
    output_buffer out;
    input_kind input = input_kind::not_started;
    bool output_terminal = false;
    // The last text written, at a terminal: when a number is read, the prompt
    // it answers, which the line editor's history goes by.
    std::string_view last_text;
    key last_key;
};
console_state state;

bool input_terminal()
{
    return state.input == input_kind::terminal;
}

// True once started with the input not a terminal: then a write has nothing
// to do but copy, and a key is a byte. Until then, and at a terminal, each
// write and key read takes the way that does the rest (see noted).
bool plain()
{
    return state.input == input_kind::bytes;
}

// Writes "compound: <what>: <reason>\n" on standard error in one write, so
// that the line is not split; the reason is the text of errno value `error`.
void complain(const char* what, int error)
{
    const std::string_view parts[] = { "compound: ", what, ": ", std::strerror(error) };
    char line[256];
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        const std::size_t n = std::min(part.size(), sizeof line - 1 - length);
        std::memcpy(line + length, part.data(), n);
        length += n;
    }
    line[length++] = '\n';
    platform::write_error(line, length);
}

// The one way out: pending output written, the terminal put back, and the
// process ended with `status`; or with 2, saying why, if the input could not
// be read or the output not written.
[[noreturn]] void finish(int status)
{
    flush(state.out);
    platform::restore();
    if (state.in.error != 0) {
        complain("cannot read standard input", state.in.error);
        status = 2;
    } else if (state.out.error != 0) {
        complain("cannot write standard output", state.out.error);
        status = 2;
    }
    platform::end(status);
}

void flush_or_finish()
{
    if (!flush(state.out)) {
        finish(2);
    }
}

[[noreturn]] void end_of_input()
{
    // Leave the shell's prompt a line of its own.
    if (state.output_terminal) {
        put_char(state.out, '\n');
    }
    finish(0);
}

long read_terminal_line(char* buffer, std::size_t size)
{
    return terminal::read_line(state.last_text, buffer, size);
}

// The first console operation's set-up.
void open_console()
{
    const platform::streams kinds = platform::open();
    state.input = kinds.input_terminal ? input_kind::terminal : input_kind::bytes;
    state.output_terminal = kinds.output_terminal;
    state.out.write = platform::write_output;
    state.in.before_wait = flush_or_finish;
    // A terminal hands over what was typed a line at a time.
    state.in.read = kinds.input_terminal ? read_terminal_line : platform::read_input;
    if (kinds.input_terminal) {
        terminal::open(kinds.output_terminal);
    }
}

void start()
{
    if (state.input == input_kind::not_started) {
        open_console();
    }
}

const unsigned char* next_bytes()
{
    return reinterpret_cast<const unsigned char*>(state.in.buffer + state.in.pos);
}

// Reads one key from the terminal: what is left of a line already handed over
// comes first; otherwise the terminal is asked for one key press.
char terminal_key()
{
    if (pending(state.in) == 0) {
        flush_or_finish();
        const long size = terminal::read_key(state.last_key.bytes, key_most);
        if (size <= 0) {
            if (size < 0) {
                state.in.error = errno != 0 ? errno : EIO;
            }
            end_of_input();
        }
        state.last_key.size = static_cast<std::size_t>(size);
        return static_cast<char>(state.last_key.bytes[0]);
    }
    // The whole key, however long; of an escape sequence longer than the
    // program keeps, its first bytes and its last, as terminal::read_key
    // keeps them. A key that goes on past what the line read brought in ends
    // with the terminal's next bytes.
    bool whole = true;
    const std::size_t length = key_length(next_bytes(), pending(state.in), whole);
    const std::size_t kept = std::min(length, key_most);
    std::memcpy(state.last_key.bytes, next_bytes(), kept);
    state.last_key.bytes[kept - 1] = next_bytes()[length - 1];
    state.last_key.size = kept;
    for (std::size_t i = 0; i < length; ++i) {
        read_byte(state.in);
    }
    if (!whole) {
        state.last_key.size = static_cast<std::size_t>(terminal::finish_key(state.last_key.bytes, kept, key_most));
    }
    return static_cast<char>(state.last_key.bytes[0]);
}

// What a write does beyond the copy, before it: starting the console the
// first time, and at a terminal keeping the text for the next line read.
void noted(std::string_view text)
{
    start();
    if (input_terminal()) {
        state.last_text = text;
    }
}

void put_character(char c)
{
    if (input_terminal() && state.last_key.size > 0 && c == static_cast<char>(state.last_key.bytes[0])) {
        if (printable(state.last_key.bytes, state.last_key.size)) {
            for (std::size_t i = 0; i < state.last_key.size; ++i) {
                put_char(state.out, static_cast<char>(state.last_key.bytes[i]));
            }
        }
        return;
    }
    put_char(state.out, c);
}

// The text of `text` from `from` to `to` (substr would check the bounds,
// and bring in the C++ library to report them).
std::string_view part(std::string_view text, std::size_t from, std::size_t to)
{
    return { text.data() + from, to - from };
}

// A line with a value in it, in one stretch, in place: the text before the
// value, the value and the text after it go where they end up, with no check
// of the room: the spare room past the capacity holds the longest text a
// format with a value may have (checked when compiled) and the longest value.
// `Value` is a float or a double.
template <typename Value>
void put_value_line(std::string_view text, std::size_t at, Value value)
{
    const std::string_view after = part(text, at + 4, text.size());
    char* const place = write_place(state.out);
    std::memcpy(place, text.data(), at);
    char* const end = write_fixed2(place + at, value);
    std::memcpy(end, after.data(), after.size());
    end_place(state.out, end + after.size());
}

} // namespace

namespace detail {

void print(std::string_view text)
{
    if (!plain()) {
        noted(text);
    }
    put(state.out, text);
}

template <std::size_t block>
void print_sized(const char* text, std::size_t size)
{
    if (!plain()) {
        print({ text, size });
        return;
    }
    put_sized<block>(state.out, text, size);
}

template void print_sized<16>(const char* text, std::size_t size);
template void print_sized<32>(const char* text, std::size_t size);

template <typename Value>
void print_value(std::string_view text, std::size_t at, Value value)
{
    if (!plain()) {
        noted(text);
    }
    put_value_line(text, at, value);
}

void print(std::string_view text, std::size_t at, double value)
{
    print_value(text, at, value);
}

void print(std::string_view text, std::size_t at, float value)
{
    print_value(text, at, value);
}

void print(std::string_view text, std::size_t at, char character)
{
    noted(text);
    put(state.out, part(text, 0, at));
    put_character(character);
    put(state.out, part(text, at + 2, text.size()));
}

} // namespace detail

void printf_word(format<double> fmt, std::string_view text)
{
    noted(fmt.text);
    put(state.out, part(fmt.text, 0, fmt.at));
    put(state.out, text);
    put(state.out, part(fmt.text, fmt.at + 4, fmt.text.size())); // after the "%.2f"
}

int scanf(scan_format /*fmt*/, float* value)
{
    start();
    switch (read_number(state.in, *value)) {
    case number_read::stored:
        return 1;
    case number_read::no_number:
        return 0;
    case number_read::end_of_input:
        break;
    }
    end_of_input();
}

void fflush(input_stream_tag /*stream*/)
{
    start();
    discard_line(state.in, input_terminal());
}

char getch()
{
    if (!plain()) {
        start();
        if (input_terminal()) {
            return terminal_key();
        }
    }
    const int c = read_byte(state.in);
    if (c < 0) {
        end_of_input();
    }
    return static_cast<char>(c);
}

void exit(int status)
{
    start();
    finish(status);
}

void restart()
{
    state = console_state{};
    terminal::restart();
}

} // namespace console
