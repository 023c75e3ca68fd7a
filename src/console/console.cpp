// The five console operations over standard input and output, on a terminal
// or a pipe. Keeps the streams' state here, as the C library keeps its own.
#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "console/input.h"
#include "console/keys.h"
#include "console/output.h"
#include "console/session.h"
#include "console/terminal.h"

namespace console {

namespace {

input_stream in;
output_buffer out;
bool started = false;
bool input_is_terminal = false;

// The last key read from a terminal, for its echo.
struct key {
    unsigned char bytes[key_most] = {};
    std::size_t size = 0;
};
key last_key;

// How long the rest of a key that sends several bytes may take to follow its
// first byte. Terminals send them together; this only covers a slow link.
constexpr int rest_of_key_ms = 50;

// A session run in memory (see session.h) ends by this, thrown from finish.
struct session_end {
    int status;
};
bool in_memory = false;

[[noreturn]] void finish(int status)
{
    flush(out);
    terminal::restore();
    if (in_memory) {
        throw session_end{ out.failed ? 2 : status };
    }
    std::_Exit(out.failed ? 2 : status);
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
    if (isatty(out.fd) != 0) {
        put_char(out, '\n');
    }
    finish(0);
}

void start()
{
    if (started) {
        return;
    }
    started = true;
    in.before_wait = flush_or_finish;
    if (isatty(in.fd) != 0) {
        input_is_terminal = true;
        in.line_source = true;
        terminal::take(in.fd);
    }
}

const unsigned char* next_bytes()
{
    return reinterpret_cast<const unsigned char*>(in.buffer + in.pos);
}

bool key_complete()
{
    bool whole = true;
    key_length(next_bytes(), pending(in), whole);
    return whole;
}

// Reads one key from the terminal: what was typed ahead comes first, from the
// buffer; otherwise key mode is on for just this read.
char terminal_key()
{
    if (pending(in) == 0) {
        flush_or_finish();
        terminal::begin_key_read();
        // One byte at a time, so that keys typed after this one stay with the
        // terminal, and the rest of a key only if it follows at once.
        if (refill(in, 1)) {
            while (!key_complete() && pending(in) < key_most && terminal::input_within(rest_of_key_ms)
                && refill(in, 1)) { }
        }
        terminal::end_key_read();
        if (pending(in) == 0 || next_bytes()[0] == terminal::end_of_file_char()) {
            end_of_input();
        }
    }
    bool whole = true;
    std::size_t size = key_length(next_bytes(), pending(in), whole);
    if (size > key_most) {
        size = key_most;
    }
    std::memcpy(last_key.bytes, next_bytes(), size);
    last_key.size = size;
    for (std::size_t i = 0; i < size; ++i) {
        read_byte(in);
    }
    return static_cast<char>(last_key.bytes[0]);
}

void put_character(char c)
{
    if (input_is_terminal && last_key.size > 0 && c == static_cast<char>(last_key.bytes[0])) {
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
    for (std::size_t at = first;; at = text.find('%')) {
        put(out, text.substr(0, at));
        if (at >= text.size()) {
            return;
        }
        // The format was checked at compile time: "%.2f" or "%c".
        if (text[at + 1] == 'c') {
            put_character(args->character);
            text.remove_prefix(at + 2);
        } else {
            put_fixed2(out, args->value);
            text.remove_prefix(at + 4);
        }
        ++args;
    }
}

} // namespace detail

void printf_word(format<double> fmt, std::string_view text)
{
    put(out, fmt.text.substr(0, fmt.first));
    put(out, text);
    put(out, fmt.text.substr(fmt.first + 4));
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
    discard_line(in);
}

char getch()
{
    start();
    if (input_is_terminal) {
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
    finish(status);
}

namespace testing {

namespace {

struct memory_streams {
    std::string_view input;
    std::size_t chunk = 0;
    std::string* output = nullptr;
};
memory_streams memory;

long read_memory(int /*fd*/, char* buffer, std::size_t size)
{
    const std::size_t n = std::min({ size, memory.chunk, memory.input.size() });
    std::memcpy(buffer, memory.input.data(), n);
    memory.input.remove_prefix(n);
    return static_cast<long>(n);
}

long write_memory(int /*fd*/, const char* data, std::size_t size)
{
    memory.output->append(data, size);
    return static_cast<long>(size);
}

} // namespace

int run_session(std::string_view input, std::string& output, void (*body)(), std::size_t chunk)
{
    memory = memory_streams{ input, chunk == 0 ? 1 : chunk, &output };
    in.pos = in.len = 0;
    in.at_end = in.line_taken_in = false;
    in.read = read_memory;
    // No descriptor, so no terminal: keys are single bytes, as from a pipe.
    in.fd = out.fd = -1;
    out.len = 0;
    out.failed = false;
    out.write = write_memory;
    started = true;
    in.before_wait = flush_or_finish;
    input_is_terminal = false;
    last_key = key{};
    in_memory = true;
    int status = -1;
    try {
        body();
    } catch (const session_end& end) {
        status = end.status;
    }
    in_memory = false;
    return status;
}

} // namespace testing

} // namespace console
