// The five console operations over standard input and output, on a terminal
// or a pipe, the same on every platform. Keeps the streams' state here, as the
// C library keeps its own; what differs from system to system is behind
// console/platform.h.
#include "console/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/fixed2.h"
#include "console/input.h"
#include "console/keys.h"
#include "console/output.h"
#include "console/platform.h"
#include "console/terminal.h"

namespace console {

namespace {

input_stream in;
output_buffer out;
bool started = false;
platform::streams kinds{};

// Where a value's text is made before it is written (here rather than on the
// stack, so that the writes without a value need no stack guard).
fixed2_text value_text;

// The last text written: when a number is read, the prompt it answers.
std::string_view last_text;

// The last key read from a terminal, for its echo.
struct key {
    unsigned char bytes[key_most] = {};
    std::size_t size = 0;
};
key last_key;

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
    flush(out);
    platform::restore();
    if (in.error != 0) {
        complain("cannot read standard input", in.error);
        status = 2;
    } else if (out.error != 0) {
        complain("cannot write standard output", out.error);
        status = 2;
    }
    platform::end(status);
}

void flush_or_finish()
{
    if (!flush(out)) {
        finish(2);
    }
}

[[noreturn]] void end_of_input()
{
    // Leave the shell's prompt a line of its own.
    if (kinds.output_terminal) {
        put_char(out, '\n');
    }
    finish(0);
}

long read_terminal_line(char* buffer, std::size_t size)
{
    return terminal::read_line(last_text, buffer, size);
}

void start()
{
    if (started) {
        return;
    }
    started = true;
    kinds = platform::open();
    out.write = platform::write_output;
    in.before_wait = flush_or_finish;
    // A terminal hands over what was typed a line at a time.
    in.read = kinds.input_terminal ? read_terminal_line : platform::read_input;
    if (kinds.input_terminal) {
        terminal::open(kinds.output_terminal);
    }
}

const unsigned char* next_bytes()
{
    return reinterpret_cast<const unsigned char*>(in.buffer + in.pos);
}

// Reads one key from the terminal: what is left of a line already handed over
// comes first; otherwise the terminal is asked for one key press.
char terminal_key()
{
    if (pending(in) == 0) {
        flush_or_finish();
        const long size = terminal::read_key(last_key.bytes, key_most);
        if (size <= 0) {
            if (size < 0) {
                in.error = errno != 0 ? errno : EIO;
            }
            end_of_input();
        }
        last_key.size = static_cast<std::size_t>(size);
        return static_cast<char>(last_key.bytes[0]);
    }
    // The whole key, however long; of an escape sequence longer than the
    // program keeps, its first bytes and its last, as terminal::read_key
    // keeps them. A key that goes on past what the line read brought in ends
    // with the terminal's next bytes.
    bool whole = true;
    const std::size_t length = key_length(next_bytes(), pending(in), whole);
    const std::size_t kept = std::min(length, key_most);
    std::memcpy(last_key.bytes, next_bytes(), kept);
    last_key.bytes[kept - 1] = next_bytes()[length - 1];
    last_key.size = kept;
    for (std::size_t i = 0; i < length; ++i) {
        read_byte(in);
    }
    if (!whole) {
        last_key.size = static_cast<std::size_t>(terminal::finish_key(last_key.bytes, kept, key_most));
    }
    return static_cast<char>(last_key.bytes[0]);
}

void put_character(char c)
{
    if (kinds.input_terminal && last_key.size > 0 && c == static_cast<char>(last_key.bytes[0])) {
        if (printable(last_key.bytes, last_key.size)) {
            put(out, std::string_view(reinterpret_cast<const char*>(last_key.bytes), last_key.size));
        }
        return;
    }
    put_char(out, c);
}

} // namespace

namespace detail {

void print(std::string_view text, std::size_t first, const argument* args)
{
    start();
    last_text = text;
    for (std::size_t at = first;; at = text.find('%')) {
        if (at >= text.size()) {
            put(out, text);
            return;
        }
        put(out, std::string_view(text.data(), at));
        // The format was checked at compile time: "%.2f" or "%c".
        if (text[at + 1] == 'c') {
            put_character(args->character);
            text.remove_prefix(at + 2);
        } else {
            put(out, fixed2(args->value, value_text));
            text.remove_prefix(at + 4);
        }
        ++args;
    }
}

} // namespace detail

void printf_word(format<double> fmt, std::string_view text)
{
    start();
    last_text = fmt.text;
    std::string_view rest = fmt.text;
    rest.remove_prefix(fmt.first + 4); // after the "%.2f"
    put(out, std::string_view(fmt.text.data(), fmt.first));
    put(out, text);
    put(out, rest);
}

int scanf(scan_format /*fmt*/, float* value)
{
    start();
    switch (read_number(in, *value)) {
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
    discard_line(in, kinds.input_terminal);
}

char getch()
{
    start();
    if (kinds.input_terminal) {
        return terminal_key();
    }
    const int c = read_byte(in);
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
    restart(in);
    restart(out);
    terminal::restart();
    started = false;
    kinds = {};
    last_text = {};
    last_key = key{};
}

} // namespace console
