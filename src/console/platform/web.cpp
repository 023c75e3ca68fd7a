// The console's system in a web page: the program, compiled to WebAssembly,
// runs in the page's terminal (web/terminal.js), which is both its standard
// input and its standard output. What the program writes goes to that
// terminal; the keys typed there come in as bytes, as a POSIX terminal in key
// mode gives them: Enter as a line end, the signal keys taken by the
// terminal itself (Ctrl-C ends the program there, with status 130). The
// page's terminal is always in key mode, and the program's own line editor
// reads the numbers.
//
// A read that has nothing yet waits with emscripten's Asyncify: the wait is a
// JavaScript promise, and while it is pending the program's stack is put
// aside and the page goes on; a key typed, a change of the terminal's size or
// the end of a time limit settles it, and the program goes on where it was.
#include "console/platform/line_editing.h"
#include "console/platform/platform.h"

#include <cerrno>
#include <cstdint>
#include <emscripten.h>

#include "console/text/utf8.h"

// The page's side, Module.page in web/terminal.js. Each takes and gives
// plain numbers; `bytes` and `data` are addresses in the program's memory.
// clang-format off
EM_JS(int, compound_page_pending, (), { return Module.page.pending(); });
EM_JS(int, compound_page_take, (unsigned char* bytes, int most), {
    var taken = Module.page.take(most);
    HEAPU8.set(taken, bytes);
    return taken.length;
});
EM_JS(void, compound_page_write, (const char* data, int size), { Module.page.write(HEAPU8.slice(data, data + size)); });
EM_JS(int, compound_page_columns, (), { return Module.page.columns(); });
EM_JS(void, compound_page_forget_resize, (), { Module.page.forgetResize(); });
EM_JS(void, compound_page_editing, (int on), { Module.page.editing(on); });
// Settles with 1 once a byte is there, or with 0 after `milliseconds` (-1:
// no limit) or, `for_resize`, as soon as the terminal has changed size since
// the last such wait or compound_page_forget_resize.
EM_ASYNC_JS(int, compound_page_wait, (int milliseconds, int for_resize), {
    return await Module.page.wait(milliseconds, for_resize !== 0);
});
// Tells the page that the program has ended, and never settles: the page
// drops this run of the program, and starts a new one if asked.
EM_ASYNC_JS(void, compound_page_end, (int status), {
    Module.page.ended(status);
    await new Promise(() => {});
});
// clang-format on

namespace console::platform {

namespace {

int as_int(std::size_t size)
{
    constexpr std::size_t most = 1 << 30;
    return static_cast<int>(size < most ? size : most);
}

// Waits until the terminal has a byte, and takes up to `most` of them.
long read_waiting(unsigned char* bytes, std::size_t most)
{
    if (most == 0) {
        return 0;
    }
    while (compound_page_pending() == 0) {
        compound_page_wait(-1, 0);
    }
    return compound_page_take(bytes, as_int(most));
}

} // namespace

streams open()
{
    return { true, true };
}

long read_input(char* buffer, std::size_t size)
{
    return read_waiting(reinterpret_cast<unsigned char*>(buffer), size);
}

long read_line(char* buffer, std::size_t size)
{
    // Never in the terminal's line mode: the program edits its lines itself.
    return read_input(buffer, size);
}

long write_output(const char* data, std::size_t size)
{
    const int n = as_int(size);
    compound_page_write(data, n);
    return n;
}

void write_error(const char* data, std::size_t size)
{
    // Standard error is the same terminal, as it is in a terminal window.
    compound_page_write(data, as_int(size));
}

void begin_key_read()
{
}

void end_key_read()
{
}

long read_key_bytes(unsigned char* bytes, std::size_t most)
{
    // One byte at a time, as a POSIX terminal gives them.
    return read_waiting(bytes, most < 1 ? most : 1);
}

bool key_bytes_within(int milliseconds)
{
    if (compound_page_pending() != 0) {
        return true;
    }
    return milliseconds > 0 && compound_page_wait(milliseconds, 0) != 0;
}

bool keep_key_mode()
{
    return true;
}

edit_characters user_characters()
{
    // The page's terminal's settings: its Backspace sends DEL; Ctrl-U,
    // Ctrl-W and Ctrl-D as a POSIX terminal has them by default.
    return { 0x7F, 0x15, 0x17, 0x04 };
}

std::size_t screen_columns()
{
    return static_cast<std::size_t>(compound_page_columns());
}

void begin_line_edit()
{
    // A change of size before the line's start is in the width it starts with.
    compound_page_forget_resize();
    compound_page_editing(1);
}

void end_line_edit()
{
    compound_page_editing(0);
}

bool wait_for_key()
{
    // As a resize cuts a POSIX terminal's wait short: the line is drawn again.
    return compound_page_wait(-1, 1) != 0;
}

long read_ready_key_bytes(unsigned char* bytes, std::size_t most)
{
    if (compound_page_pending() == 0) {
        errno = EAGAIN;
        return -1;
    }
    return read_key_bytes(bytes, most);
}

void restore()
{
}

void end(int status)
{
    for (;;) {
        compound_page_end(status);
    }
}

} // namespace console::platform

// For the page's terminal, which draws a character in one column exactly
// where this says so: the console's own rule, by which the line editor takes
// a character or refuses it. 1 or 0.
extern "C" EMSCRIPTEN_KEEPALIVE int compound_one_column(std::uint32_t code_point)
{
    return console::utf8::one_column(static_cast<char32_t>(code_point)) ? 1 : 0;
}
