// The console on a POSIX system: standard input and output as file
// descriptors 0 and 1, and the terminal behind them. The user's terminal
// settings are saved at the first use and put back on every way out that can
// be caught; the program changes them only for the length of one key read.
// Relies on POSIX termios, sigaction and poll.
#include "console/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "console/keys.h"

namespace console::platform {

namespace {

// Reached from signal handlers, so kept here rather than passed around.
int tty = -1; // standard input, once its settings are saved
termios saved{}; // the user's own settings, as found at start
termios key_mode{}; // the same with line editing and echo off
volatile std::sig_atomic_t in_key_mode = 0;

// How long the rest of a key that sends several bytes may take to follow its
// first byte. Terminals send them together; this only covers a slow link.
constexpr int rest_of_key_ms = 50;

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
    install(sig, on_stop); // and goes on here after SIGCONT
    errno = saved_errno;
}

void on_continue(int /*sig*/)
{
    const int saved_errno = errno;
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

// Key mode, for the length of one key read: no line editing and no echo, so
// a key arrives alone and unseen; signal keys still work. Switching never
// drops input typed ahead.
void begin_key_read()
{
    // Raised before the switch, so a signal arriving in between restores.
    // TCSANOW, never TCSAFLUSH: keys typed ahead stay queued.
    in_key_mode = 1;
    set(key_mode);
}

void end_key_read()
{
    set(saved);
    in_key_mode = 0;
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

// One byte in key mode; EINTR (a signal handled) is retried here, as the
// terminal is set again by the handlers themselves.
long read_key_byte(unsigned char* byte)
{
    long got = 0;
    while ((got = read_waiting(tty, byte, 1)) < 0 && errno == EINTR) { }
    return got;
}

} // namespace

streams open()
{
    const streams found{ isatty(STDIN_FILENO) != 0, isatty(STDOUT_FILENO) != 0 };
    if (found.input_terminal) {
        take();
    }
    return found;
}

long read_input(char* buffer, std::size_t size)
{
    return read_waiting(STDIN_FILENO, buffer, size);
}

long read_line(std::string_view /*prompt*/, char* buffer, std::size_t size)
{
    // In the terminal's own line mode a read returns one line, echoed and
    // edited by the terminal, and nothing at its end-of-file key.
    return read_waiting(STDIN_FILENO, buffer, size);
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
    // One byte at a time, so that keys typed after this one stay with the
    // terminal, and the rest of a key only if it follows at once.
    long got = read_key_byte(key);
    std::size_t size = got > 0 ? 1 : 0;
    while (size > 0 && size < most) {
        bool whole = true;
        key_length(key, size, whole);
        if (whole || !ready_within(tty, POLLIN, rest_of_key_ms) || read_key_byte(key + size) <= 0) {
            break;
        }
        ++size;
    }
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
        end_key_read();
    }
}

void end(int status)
{
    std::_Exit(status);
}

} // namespace console::platform
