// The console on a POSIX system: standard input and output as file
// descriptors 0 and 1, and the terminal behind them. The user's terminal
// settings are saved at the first use and put back on every way out that can
// be caught. The program changes them only for the length of one key read;
// when the output is the terminal too, and the program's own line editor
// reads the numbers, from the start to the end of the run. Relies on POSIX
// termios, sigaction, poll and pselect, and on TIOCGWINSZ for the width of
// the screen.
#include "console/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "console/keys.h"
#include "console/line_editor.h"
#include "console/output.h"

namespace console::platform {

namespace {

// Reached from signal handlers, so kept here rather than passed around.
int tty = -1; // standard input, once its settings are saved
termios saved{}; // the user's own settings, as found at start
termios key_mode{}; // the same with line editing and echo off
volatile std::sig_atomic_t in_key_mode = 0;
// Set by the handlers, for the line editor to draw its line again.
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

// The line editor, when standard output is the terminal too.
bool editing = false;
line_editor editor;
edit_history history;
output_buffer screen;
// A finished line not yet handed over whole, for a caller with little room.
char finished[line_editor::capacity + 1];
std::size_t finished_size = 0;
std::size_t finished_at = 0;

// How long the rest of a key that sends several bytes may take to follow its
// first byte. Terminals send them together; this only covers a slow link.
constexpr int rest_of_key_ms = 50;

// A byte read while looking for the end of a key that turned out to begin the
// next one (ESC, then a letter typed after it): read first next time.
int pushed_back = -1;

// Signals whose default action ends the process; the terminal is restored
// first. Those that stop it (SIGTSTP) or are ignored by default (SIGCHLD,
// SIGWINCH, SIGURG, and SIGIO and SIGINFO on the BSDs) are not here.
constexpr std::array fatal_signals
{
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
        SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGEMT // the BSDs and macOS
        SIGEMT,
#endif
#ifdef SIGSTKFLT // Linux
        SIGSTKFLT,
#endif
#if defined(__linux__) // ignored by default elsewhere
        SIGPWR, SIGIO,
#endif
};

void set(const termios& settings)
{
    while (tcsetattr(tty, TCSANOW, &settings) != 0 && errno == EINTR) { }
}

void install(int sig, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // With SIGTTOU blocked, a handler may set the terminal even while the
    // process runs in the background, instead of being stopped for it.
    sigaddset(&action.sa_mask, SIGTTOU);
    // No SA_RESTART: an interrupted read returns EINTR and the caller retries,
    // after the handler has had its say.
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

void on_fatal(int sig)
{
    // Only async-signal-safe calls from here on.
    if (in_key_mode != 0) {
        tcsetattr(tty, TCSANOW, &saved);
    }
    // Die of the same signal: it is blocked while this handler runs and is
    // delivered, now with the default action, as soon as the handler returns.
    // A fault (SIGSEGV) re-executes the faulting instruction and dies there.
    (void)signal(sig, SIG_DFL); // nothing to do about a failure in a handler
    (void)raise(sig);
}

void on_stop(int sig)
{
    const int saved_errno = errno;
    if (in_key_mode != 0) {
        tcsetattr(tty, TCSANOW, &saved);
    }
    (void)signal(sig, SIG_DFL); // nothing to do about a failure in a handler
    (void)raise(sig);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr); // the process stops here
    // and goes on here after SIGCONT; or at once, where the system discards
    // the stop (an orphaned process group: no shell to continue it, as when
    // the program is a terminal window's own command). Key mode again then,
    // as after SIGCONT, or the terminal would echo and edit for the rest of
    // the run.
    if (in_key_mode != 0 && tcgetpgrp(tty) == getpgrp()) {
        tcsetattr(tty, TCSANOW, &key_mode);
    }
    install(sig, on_stop);
    errno = saved_errno;
}

void on_continue(int /*sig*/)
{
    const int saved_errno = errno;
    continued = 1;
    // Key mode belongs to the foreground only. Resumed in the background, the
    // terminal is the shell's: give it the user's settings (they may still be
    // in key mode after a SIGSTOP, which cannot be caught), and the read that
    // waits will stop the process until it is brought back, continuing it
    // again; in the foreground, key mode comes back for the waiting read.
    if (in_key_mode != 0) {
        tcsetattr(tty, TCSANOW, tcgetpgrp(tty) == getpgrp() ? &key_mode : &saved);
    }
    errno = saved_errno;
}

void on_resize(int /*sig*/)
{
    resized = 1;
}

bool ignored(int sig)
{
    struct sigaction old { };
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void install_fatal(int sig)
{
    if (!ignored(sig)) {
        install(sig, on_fatal);
    }
}

// Saves the settings of the terminal on standard input and installs the
// handlers that restore them. Signals the program was started with ignored
// stay ignored.
void take()
{
    if (tty >= 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        return;
    }
    tty = STDIN_FILENO;
    key_mode = saved;
    // ICANON off: a key is delivered at once, without waiting for Enter.
    // ECHO off: the key does not show; the program echoes it where it should.
    // IEXTEN off: Ctrl-V and Ctrl-O (on the BSDs, also Ctrl-Y and Ctrl-T in
    // part) are keys like any other, not the terminal's own functions.
    // ISIG stays on, so Ctrl-C, Ctrl-\ and Ctrl-Z keep working; the input
    // flags (ICRNL: Enter reads as a line end) stay the user's.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;

    for (const int sig : fatal_signals) {
        install_fatal(sig);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    // The real-time signals end the process too, where the system has them.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        install_fatal(sig);
    }
#endif
    if (!ignored(SIGTSTP)) {
        install(SIGTSTP, on_stop);
    }
    install(SIGCONT, on_continue);
}

// Key mode, for the length of one key read (or, with the line editor, the
// whole run): no line editing and no echo, so a key arrives alone and
// unseen; signal keys still work. Switching never drops input typed ahead.
void begin_key_read()
{
    if (in_key_mode != 0) {
        return;
    }
    // Raised before the switch, so a signal arriving in between restores.
    // TCSANOW, never TCSAFLUSH: keys typed ahead stay queued.
    in_key_mode = 1;
    set(key_mode);
}

// With the line editor, every key is the program's to read, echo and edit:
// key mode stays from the start to the end (and is left whenever the program
// is stopped), so that keys typed while the program works, or pasted, are
// never echoed or edited by the terminal before the editor sees them.
void end_key_read()
{
    if (!editing) {
        // SIGCONT waits until both are done: a continue in between would
        // see key mode still marked and set it again, for a line read.
        sigset_t signals;
        sigset_t before;
        sigemptyset(&signals);
        sigaddset(&signals, SIGCONT);
        sigprocmask(SIG_BLOCK, &signals, &before);
        set(saved);
        in_key_mode = 0;
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
}

// Waits until `fd` is ready for `events`, or `milliseconds` pass (-1: no
// limit); true if it is ready.
bool ready_within(int fd, short events, int milliseconds)
{
    pollfd waiting{ fd, events, 0 };
    int ready = 0;
    while ((ready = poll(&waiting, 1, milliseconds)) < 0 && errno == EINTR) { }
    return ready > 0 && (waiting.revents & events) != 0;
}

// Whether a read or write found `fd` not ready, because whoever shares it
// left it non-blocking: then the program waits, instead of taking "nothing
// yet" for a failure.
bool not_ready(int fd, short events)
{
    return (errno == EAGAIN || errno == EWOULDBLOCK) && ready_within(fd, events, -1);
}

long read_waiting(int fd, void* buffer, std::size_t size)
{
    long got = 0;
    while ((got = ::read(fd, buffer, size)) < 0 && not_ready(fd, POLLIN)) { }
    return got;
}

// The byte put back by the last key read, if any: 1 then, else 0.
long take_pushed_back(unsigned char* byte)
{
    if (pushed_back < 0) {
        return 0;
    }
    *byte = static_cast<unsigned char>(pushed_back);
    pushed_back = -1;
    return 1;
}

// Whether a key is there to read without waiting.
bool key_pending(int milliseconds)
{
    return pushed_back >= 0 || ready_within(tty, POLLIN, milliseconds);
}

// One byte in key mode; EINTR (a signal handled) is retried here, as the
// terminal is set again by the handlers themselves.
long read_key_byte(unsigned char* byte)
{
    if (take_pushed_back(byte) != 0) {
        return 1;
    }
    long got = 0;
    while ((got = read_waiting(tty, byte, 1)) < 0 && errno == EINTR) { }
    return got;
}

// Reads the rest of the key whose first byte is `key[0]`, one byte at a time,
// so that keys typed after it stay with the terminal, and only as long as it
// follows at once. A byte that turns out to begin the next key is put back.
// Returns the key's size, at most `most`.
std::size_t read_rest_of_key(unsigned char* key, std::size_t most)
{
    std::size_t size = 1;
    for (;;) {
        bool whole = true;
        const std::size_t length = key_length(key, size, whole);
        if (length < size) { // only the last byte read can be past the key
            pushed_back = key[size - 1];
            return length;
        }
        if (whole || size == most || !ready_within(tty, POLLIN, rest_of_key_ms) || read_key_byte(key + size) <= 0) {
            return size;
        }
        ++size;
    }
}

// The screen's width in columns, from the terminal; 0 if it does not say.
std::size_t screen_columns()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

int user_character(std::size_t index)
{
    const cc_t c = saved.c_cc[index];
    return c == _POSIX_VDISABLE ? -1 : c;
}

// The user's own erase, kill, word-erase and end-of-file characters, from the
// settings as found (in key mode some systems reuse their slots for VMIN).
edit_keys user_edit_keys()
{
#ifdef VWERASE
    const int word_erase = user_character(VWERASE);
#else
    const int word_erase = default_edit_keys.word_erase;
#endif
    return { user_character(VERASE), user_character(VKILL), word_erase, user_character(VEOF) };
}

// Waits until the terminal has a byte to read, or a signal in `open` (the
// mask outside the editor) was handled: false then. A resize or a continue
// is blocked everywhere but here, so none comes between the editor's look at
// its flags and this wait to stay unseen until the next key.
bool wait_for_key(const sigset_t& open)
{
    fd_set readable;
    FD_ZERO(&readable);
    // musl's FD_SET divides the int descriptor by a size_t; glibc's takes it as
    // an int or a long, so no one type of descriptor is right for both.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
    FD_SET(tty, &readable);
#pragma GCC diagnostic pop
    return pselect(tty + 1, &readable, nullptr, nullptr, nullptr, &open) > 0 || errno != EINTR;
}

// Edits one line at the terminal in key mode and keeps it, with its line
// end, in `finished`: its size, 0 at the end of input, -1 with errno set on
// failure. Keys typed after Enter stay with the terminal.
long edit_new_line(std::string_view prompt)
{
    sigset_t signals;
    sigset_t open;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCONT);
    sigaddset(&signals, SIGWINCH);
    sigprocmask(SIG_BLOCK, &signals, &open);
    begin_key_read();
    continued = 0;
    resized = 0;
    edit_start(editor, history, prompt, user_edit_keys(), screen_columns());
    long got = 1;
    edit_step step = edit_step::editing;
    while (step == edit_step::editing) {
        if (continued != 0 || resized != 0) {
            // Back from a stop (the shell has written its lines below), or
            // the window changed: the line again, on the row the cursor is on.
            continued = 0;
            resized = 0;
            edit_redraw(editor, screen_columns(), screen);
        }
        // Keys typed ahead, or pasted, are all taken before the screen is
        // drawn once.
        if (!key_pending(0)) {
            flush(screen);
            if (!wait_for_key(open)) {
                continue;
            }
        }
        unsigned char key[key_most];
        got = take_pushed_back(key);
        if (got == 0) {
            got = ::read(tty, key, 1);
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        step = edit_key(editor, key, read_rest_of_key(key, key_most), screen);
    }
    const int read_errno = errno;
    flush(screen);
    end_key_read();
    sigprocmask(SIG_SETMASK, &open, nullptr);
    if (got <= 0 || step == edit_step::end_of_input) {
        errno = read_errno;
        return got < 0 ? -1 : 0;
    }
    const std::string_view line = edit_line(editor);
    std::memcpy(finished, line.data(), line.size());
    finished[line.size()] = '\n';
    finished_size = line.size() + 1;
    finished_at = 0;
    return static_cast<long>(finished_size);
}

} // namespace

streams open()
{
    const streams found{ isatty(STDIN_FILENO) != 0, isatty(STDOUT_FILENO) != 0 };
    if (found.input_terminal) {
        take();
    }
    // The program's own line editor draws on the screen, so it needs both.
    editing = tty >= 0 && found.output_terminal;
    if (editing) {
        screen.write = write_output;
        install(SIGWINCH, on_resize);
        begin_key_read();
    }
    return found;
}

long read_input(char* buffer, std::size_t size)
{
    return read_waiting(STDIN_FILENO, buffer, size);
}

long read_line(std::string_view prompt, char* buffer, std::size_t size)
{
    if (!editing) {
        // In the terminal's own line mode a read returns one line, echoed and
        // edited by the terminal, and nothing at its end-of-file key; a byte
        // the last key read put back comes first.
        if (size > 0 && take_pushed_back(reinterpret_cast<unsigned char*>(buffer)) != 0) {
            return 1;
        }
        return read_waiting(STDIN_FILENO, buffer, size);
    }
    if (finished_at == finished_size) {
        const long got = edit_new_line(prompt);
        if (got <= 0) {
            return got;
        }
    }
    const std::size_t n = std::min(size, finished_size - finished_at);
    std::memcpy(buffer, finished + finished_at, n);
    finished_at += n;
    return static_cast<long>(n);
}

long write_output(const char* data, std::size_t size)
{
    long wrote = 0;
    while ((wrote = ::write(STDOUT_FILENO, data, size)) < 0 && not_ready(STDOUT_FILENO, POLLOUT)) { }
    return wrote;
}

long read_key(unsigned char* key, std::size_t most)
{
    if (tty < 0) { // a terminal whose settings cannot be read: take a byte as it comes
        return read_waiting(STDIN_FILENO, key, 1);
    }
    begin_key_read();
    const long got = read_key_byte(key);
    const std::size_t size = got > 0 ? read_rest_of_key(key, most) : 0;
    const int read_errno = errno;
    end_key_read();
    if (size == 0) {
        errno = read_errno;
        return got < 0 ? -1 : 0;
    }
    const cc_t end_of_file = saved.c_cc[VEOF];
    if (end_of_file != _POSIX_VDISABLE && key[0] == end_of_file) {
        return 0;
    }
    return static_cast<long>(size);
}

void complain(const char* what, int error)
{
    const char* parts[] = { "compound: ", what, ": ", std::strerror(error) };
    char line[256];
    std::size_t length = 0;
    for (const char* part : parts) {
        const std::size_t n = std::min(std::strlen(part), sizeof line - 1 - length);
        std::memcpy(line + length, part, n);
        length += n;
    }
    line[length++] = '\n';
    // One write, so that the line is not split; nothing to do if it fails.
    while (::write(STDERR_FILENO, line, length) < 0 && errno == EINTR) { }
}

void restore()
{
    if (in_key_mode != 0) {
        set(saved);
        in_key_mode = 0;
    }
}

void end(int status)
{
    std::_Exit(status);
}

} // namespace console::platform
