// The console's system on Windows: standard input and output as handles, read and
// written in binary (no line-end translation: "\n" ends a line, as on every
// platform), and the console window behind them. The console's input mode is
// saved at the first use and put back on every way out that can be caught,
// Ctrl-C and closing the window included; the program changes it only for
// the length of one read. Relies on the Win32 console API.
#include "console/platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "console/text/utf8.h"

namespace console::platform {

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool input_console = false;
bool output_console = false;
bool taken = false;

// Reached from the control handler, which runs on a thread of its own.
DWORD saved_mode = 0; // the console's own input mode, as found at start
volatile LONG mode_changed = 0;

// A line read from the console in its line mode ends with "\r\n"; the next
// read starts a new line.
bool at_line_start = true;

// The start of a UTF-8 character written to the console whose rest is still
// to come in the next write.
char carried[4] = {};
std::size_t carried_size = 0;

constexpr int end_of_file_key = 0x1A; // Ctrl-Z

bool valid(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The errno value that says what a failed call's error means, so that the
// program's messages read the same on every platform.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: // the pipe is being closed
        return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

long failed(DWORD error)
{
    errno = errno_of(error);
    return -1;
}

void set_mode(DWORD mode)
{
    InterlockedExchange(&mode_changed, 1);
    SetConsoleMode(input, mode);
}

void put_back_mode()
{
    if (InterlockedExchange(&mode_changed, 0) != 0) {
        SetConsoleMode(input, saved_mode);
    }
}

// Ctrl-C, Ctrl-Break, the window closing, the user logging off: the
// console's mode goes back, then the process ends. Ctrl-C and Ctrl-Break end
// it here, with the status the system's own handling gives them, so that it
// is the same whatever handlers the console host runs after this one.
BOOL WINAPI on_control(DWORD event)
{
    put_back_mode();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    return FALSE;
}

// UTF-16 from the console to UTF-8; `size` is at least three bytes for each
// of the `count` units.
long to_utf8(const wchar_t* text, DWORD count, char* buffer, std::size_t size)
{
    if (count == 0) {
        return 0;
    }
    const int bytes = WideCharToMultiByte(
        CP_UTF8, 0, text, static_cast<int>(count), buffer, static_cast<int>(size), nullptr, nullptr);
    return bytes > 0 ? bytes : failed(GetLastError());
}

// Writes UTF-8 text to the console as UTF-16, which shows every character
// whatever the console's code page.
bool write_console(const char* data, std::size_t size)
{
    wchar_t wide[4096];
    while (size > 0) {
        std::size_t piece = size < 4096 ? size : 4096;
        if (piece < size) { // end the piece before a character that it would split
            while (piece > 1 && utf8::continuation(static_cast<unsigned char>(data[piece]))) {
                --piece;
            }
        }
        const int count = MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(piece), wide, 4096);
        DWORD written = 0;
        if (count <= 0 || WriteConsoleW(output, wide, static_cast<DWORD>(count), &written, nullptr) == 0) {
            return false;
        }
        data += piece;
        size -= piece;
    }
    return true;
}

// A keypad key pressed with Alt held: a digit of a character typed as Alt
// and its code on the keypad (the console sends them so for pasted text too).
// With Num Lock off the keypad sends the cursor keys' codes, without the flag
// that marks the separate cursor keys.
bool alt_keypad_digit(const KEY_EVENT_RECORD& press)
{
    if ((press.dwControlKeyState & LEFT_ALT_PRESSED) == 0 || (press.dwControlKeyState & ENHANCED_KEY) != 0) {
        return false;
    }
    switch (press.wVirtualKeyCode) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
        return true;
    default:
        return press.wVirtualKeyCode >= VK_NUMPAD0 && press.wVirtualKeyCode <= VK_NUMPAD9;
    }
}

// A punctuation key that gives no character by itself: a dead key, whose
// accent comes with the letter typed next.
bool dead_key(const KEY_EVENT_RECORD& press)
{
    const WORD vk = press.wVirtualKeyCode;
    // VK_OEM_1 to VK_OEM_3 take in the plus, comma, minus and period keys.
    return (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_8) || vk == VK_OEM_102;
}

// The key of one console input event as UTF-8 bytes, or 0 for an event that
// is no key press (a key let go, Shift alone, the mouse, a resize).
std::size_t key_of(const INPUT_RECORD& record, wchar_t& high_surrogate, unsigned char* key, std::size_t most)
{
    if (record.EventType != KEY_EVENT) {
        return 0;
    }
    const KEY_EVENT_RECORD& press = record.Event.KeyEvent;
    const wchar_t c = press.uChar.UnicodeChar;
    // A character typed as Alt and digits on the keypad comes when Alt is let go.
    const bool composed = !press.bKeyDown && press.wVirtualKeyCode == VK_MENU && c != 0;
    if (!press.bKeyDown && !composed) {
        return 0;
    }
    if (c == 0 && (alt_keypad_digit(press) || dead_key(press))) {
        return 0; // a part of a character still to come
    }
    if (c == 0) {
        switch (press.wVirtualKeyCode) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return 0; // a modifier or lock alone is no key
        default:
            key[0] = 0x1B; // an arrow, a function key: one key that shows nothing
            return 1;
        }
    }
    if (c >= 0xD800 && c < 0xDC00) { // the first half of a character beyond 16 bits
        high_surrogate = c;
        return 0;
    }
    wchar_t units[2] = { c, 0 };
    DWORD count = 1;
    if (c >= 0xDC00 && c < 0xE000 && high_surrogate != 0) {
        units[0] = high_surrogate;
        units[1] = c;
        count = 2;
    }
    high_surrogate = 0;
    char bytes[8];
    const long size = to_utf8(units, count, bytes, sizeof bytes);
    if (size <= 0 || static_cast<std::size_t>(size) > most) {
        return 0;
    }
    std::memcpy(key, bytes, static_cast<std::size_t>(size));
    return static_cast<std::size_t>(size);
}

} // namespace

streams open()
{
    input = GetStdHandle(STD_INPUT_HANDLE);
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    input_console = valid(input) && GetConsoleMode(input, &mode) != 0;
    if (input_console && !taken) {
        taken = true;
        saved_mode = mode;
        SetConsoleCtrlHandler(on_control, TRUE);
    }
    output_console = valid(output) && GetConsoleMode(output, &mode) != 0;
    return { input_console, output_console };
}

long read_input(char* buffer, std::size_t size)
{
    if (!valid(input)) {
        return failed(ERROR_INVALID_HANDLE);
    }
    DWORD got = 0;
    const DWORD most = size < 0x40000000U ? static_cast<DWORD>(size) : 0x40000000U;
    if (ReadFile(input, buffer, most, &got, nullptr) == 0) {
        const DWORD error = GetLastError();
        // The writing end of a pipe closed: that is its end, not a failure.
        return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : failed(error);
    }
    return static_cast<long>(got);
}

long read_line(char* buffer, std::size_t size)
{
    // The console's own line mode: echoed, edited with the arrow keys, with
    // its own history, and handed over at Enter.
    set_mode((saved_mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)
        & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT));
    wchar_t wide[4096];
    std::size_t units = size / 3;
    if (units > sizeof wide / sizeof wide[0]) {
        units = sizeof wide / sizeof wide[0];
    }
    long result = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadConsoleW(input, wide, static_cast<DWORD>(units), &got, nullptr) == 0) {
            result = failed(GetLastError());
            break;
        }
        if (got == 0) {
            // Ctrl-C cuts the read short; the control handler ends the
            // process meanwhile. Anything else: wait for the line again.
            continue;
        }
        if (at_line_start && wide[0] == end_of_file_key) {
            result = 0; // Ctrl-Z, then Enter: the end of input
            break;
        }
        at_line_start = wide[got - 1] == L'\n';
        result = to_utf8(wide, got, buffer, size);
        break;
    }
    put_back_mode();
    return result;
}

long write_output(const char* data, std::size_t size)
{
    if (!valid(output)) {
        return failed(ERROR_INVALID_HANDLE);
    }
    if (output_console) {
        // Characters are written whole: one that a full buffer cut in two
        // waits for its rest.
        std::size_t used = 0;
        if (carried_size > 0) {
            const std::size_t wanted = utf8::length(static_cast<unsigned char>(carried[0]));
            while (carried_size < wanted && used < size) {
                carried[carried_size++] = data[used++];
            }
            if (carried_size < wanted) {
                return static_cast<long>(size);
            }
            carried_size = 0;
            if (!write_console(carried, wanted)) {
                return failed(GetLastError());
            }
        }
        const std::size_t tail = utf8::incomplete_tail(data + used, size - used);
        if (!write_console(data + used, size - used - tail)) {
            return failed(GetLastError());
        }
        std::memcpy(carried, data + size - tail, tail);
        carried_size = tail;
        return static_cast<long>(size);
    }
    DWORD written = 0;
    const DWORD most = size < 0x40000000U ? static_cast<DWORD>(size) : 0x40000000U;
    if (WriteFile(output, data, most, &written, nullptr) == 0) {
        return failed(GetLastError());
    }
    return static_cast<long>(written);
}

void write_error(const char* data, std::size_t size)
{
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (valid(errors)) {
        WriteFile(errors, data, static_cast<DWORD>(size), &written, nullptr);
    }
}

void begin_key_read()
{
    // Every event as it comes: no line editing, no echo, and no escape
    // sequences for the arrows; Ctrl-C still ends the program.
    set_mode((saved_mode | ENABLE_PROCESSED_INPUT)
        & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT
            | ENABLE_WINDOW_INPUT));
}

void end_key_read()
{
    put_back_mode();
}

long read_key_bytes(unsigned char* bytes, std::size_t most)
{
    // A whole key at a time, from the events of its press.
    wchar_t high_surrogate = 0;
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (ReadConsoleInputW(input, &record, 1, &got) == 0) {
            return failed(GetLastError());
        }
        if (got == 0) {
            continue;
        }
        const std::size_t size = key_of(record, high_surrogate, bytes, most);
        if (size > 0) {
            return static_cast<long>(size);
        }
    }
}

bool key_bytes_within(int /*milliseconds*/)
{
    return false; // every read is a whole key
}

// The console edits lines itself, in its own line mode, with keys of its
// own: none of them the user's to set. Ctrl-Z ends the input (in a line,
// then Enter).
edit_characters user_characters()
{
    return { -1, -1, -1, end_of_file_key };
}

void restore()
{
    put_back_mode();
}

void end(int status)
{
    std::_Exit(status);
}

} // namespace console::platform
