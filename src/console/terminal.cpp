// Saving, changing and restoring the terminal's settings, and the signal
// handlers that keep them safe. Relies on POSIX termios, sigaction and poll.
#include "console/terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console::terminal {

namespace {

// Reached from signal handlers, so kept here rather than passed around.
int tty = -1;
termios saved{}; // the user's own settings, as found at start
termios key_mode{}; // the same with line editing and echo off
volatile std::sig_atomic_t in_key_mode = 0;

// Signals after which the process dies; the terminal is restored first.
constexpr std::array fatal_signals{ SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGSEGV,
    SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ };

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

} // namespace

void take(int fd)
{
    if (tty >= 0 || tcgetattr(fd, &saved) != 0) {
        return;
    }
    tty = fd;
    key_mode = saved;
    // ICANON off: a key is delivered at once, without waiting for Enter.
    // ECHO off: the key does not show; the program echoes it where it should.
    // ISIG stays on, so Ctrl-C, Ctrl-\ and Ctrl-Z keep working; the input
    // flags (ICRNL: Enter reads as a line end) stay the user's.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;

    for (const int sig : fatal_signals) {
        if (!ignored(sig)) {
            install(sig, on_fatal);
        }
    }
    if (!ignored(SIGTSTP)) {
        install(SIGTSTP, on_stop);
    }
    install(SIGCONT, on_continue);
}

void begin_key_read()
{
    if (tty < 0) {
        return;
    }
    // Raised before the switch, so a signal arriving in between restores.
    // TCSANOW, never TCSAFLUSH: keys typed ahead stay queued.
    in_key_mode = 1;
    set(key_mode);
}

void end_key_read()
{
    if (tty < 0) {
        return;
    }
    set(saved);
    in_key_mode = 0;
}

bool input_within(int milliseconds)
{
    pollfd waiting{ tty, POLLIN, 0 };
    int ready = 0;
    while ((ready = poll(&waiting, 1, milliseconds)) < 0 && errno == EINTR) { }
    return ready > 0;
}

int end_of_file_char()
{
    const cc_t c = saved.c_cc[VEOF];
    return c == _POSIX_VDISABLE ? -1 : static_cast<int>(c);
}

void restore()
{
    if (in_key_mode != 0) {
        end_key_read();
    }
}

} // namespace console::terminal
