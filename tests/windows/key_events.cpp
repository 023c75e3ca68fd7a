// The Windows console layer's key and line reads, fed the input events a
// console sends for keys that cannot be typed into wine's console from a
// terminal: Alt and keypad digits, dead keys, characters beyond 16 bits,
// Ctrl-Z. Each case puts its events into the console's input and checks what
// the read returns. Needs a console (run it in one: wine in tmux).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "console/platform/platform.h"
#include "console/terminal.h"

namespace {

INPUT_RECORD key_event(bool down, WORD vk, wchar_t c, DWORD state = 0)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = vk;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

// A key pressed and let go.
void press(std::basic_string<INPUT_RECORD>& events, WORD vk, wchar_t c, DWORD state = 0)
{
    events += key_event(true, vk, c, state);
    events += key_event(false, vk, c, state);
}

bool put(const std::basic_string<INPUT_RECORD>& events)
{
    DWORD written = 0;
    return WriteConsoleInputW(
               GetStdHandle(STD_INPUT_HANDLE), events.data(), static_cast<DWORD>(events.size()), &written)
        != 0
        && written == events.size();
}

int failures = 0;

void check(const char* name, const std::basic_string<INPUT_RECORD>& events, std::initializer_list<std::string> keys)
{
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    if (!put(events)) {
        std::printf("FAIL %s: the events could not be put in (error %lu)\n", name, GetLastError());
        ++failures;
        return;
    }
    for (const std::string& expected : keys) {
        unsigned char key[16];
        const long size = console::terminal::read_key(key, sizeof key);
        const std::string got
            = size > 0 ? std::string(reinterpret_cast<char*>(key), static_cast<std::size_t>(size)) : std::string();
        if (got != expected || (expected.empty() && size != 0)) {
            std::printf("FAIL %s: read_key gave %ld bytes:", name, size);
            for (const char c : got) {
                std::printf(" %02x", static_cast<unsigned char>(c));
            }
            std::printf(", expected %zu bytes:", expected.size());
            for (const char c : expected) {
                std::printf(" %02x", static_cast<unsigned char>(c));
            }
            std::printf("\n");
            ++failures;
            return;
        }
    }
    std::printf("ok   %s\n", name);
}

void check_line(const char* name, const std::basic_string<INPUT_RECORD>& events, const std::string& expected)
{
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    if (!put(events)) {
        std::printf("FAIL %s: the events could not be put in (error %lu)\n", name, GetLastError());
        ++failures;
        return;
    }
    char line[256];
    const long size = console::terminal::read_line("prompt", line, sizeof line);
    const std::string got = size > 0 ? std::string(line, static_cast<std::size_t>(size)) : std::string();
    if (got != expected || size < 0) {
        std::printf("FAIL %s: read_line gave %ld bytes \"%s\"\n", name, size, got.c_str());
        ++failures;
        return;
    }
    std::printf("ok   %s\n", name);
}

} // namespace

int main()
{
    if (!console::platform::open().input_terminal) {
        std::printf("FAIL: standard input is no console\n");
        return 1;
    }
    console::terminal::open(true);
    using events = std::basic_string<INPUT_RECORD>;
    {
        events e;
        e += key_event(true, VK_MENU, 0, LEFT_ALT_PRESSED);
        for (const int digit : { VK_NUMPAD0, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD3 }) {
            press(e, static_cast<WORD>(digit), 0, LEFT_ALT_PRESSED | NUMLOCK_ON);
        }
        e += key_event(false, VK_MENU, 0x00E9, NUMLOCK_ON);
        press(e, 'X', 'x');
        check("Alt and 0233 on the keypad is one key, e acute", e, { "\xc3\xa9", "x" });
    }
    {
        events e;
        e += key_event(true, VK_MENU, 0, LEFT_ALT_PRESSED);
        for (const int digit : { VK_INSERT, VK_DOWN, VK_DOWN }) { // 0 2 2, with Num Lock off
            press(e, static_cast<WORD>(digit), 0, LEFT_ALT_PRESSED);
        }
        e += key_event(false, VK_MENU, 0x0016, 0);
        press(e, VK_UP, 0, ENHANCED_KEY);
        check("Alt and keypad digits with Num Lock off, then the Up key", e, { "\x16", "\x1b" });
    }
    {
        events e;
        e += key_event(true, VK_SHIFT, 0, SHIFT_PRESSED);
        press(e, 'A', 'A', SHIFT_PRESSED);
        e += key_event(false, VK_SHIFT, 0, 0);
        press(e, VK_F5, 0);
        press(e, VK_LEFT, 0, ENHANCED_KEY);
        press(e, 'B', 'b');
        check("Shift alone is no key; a function key and an arrow are one each", e, { "A", "\x1b", "\x1b", "b" });
    }
    {
        events e;
        press(e, VK_OEM_7, 0); // the circumflex of a French keyboard, waiting for its letter
        press(e, 'E', 0x00EA);
        check("a dead key and its letter are one key", e, { "\xc3\xaa" });
    }
    {
        events e;
        e += key_event(true, 0, 0xD834);
        e += key_event(true, 0, 0xDD1E);
        press(e, 'Y', 'y');
        check("a character beyond 16 bits is one key of four bytes", e, { "\xf0\x9d\x84\x9e", "y" });
    }
    {
        events e;
        press(e, 'Z', 0x1A, LEFT_CTRL_PRESSED);
        check("Ctrl-Z at a key read is the end of input", e, { "" });
    }
    {
        events e;
        press(e, '1', '1');
        press(e, '2', '2');
        press(e, VK_RETURN, '\r');
        check_line("a line typed in the console's line mode", e, "12\r\n");
    }
    {
        events e;
        press(e, 'Z', 0x1A, LEFT_CTRL_PRESSED);
        press(e, VK_RETURN, '\r');
        check_line("Ctrl-Z then Enter at the start of a line is the end of input", e, "");
    }
    console::platform::restore();
    std::printf(failures == 0 ? "all passed\n" : "%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
