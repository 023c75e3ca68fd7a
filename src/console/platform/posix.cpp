// The console's system on POSIX: standard input and output as file
// descriptors 0 and 1, and the terminal behind them. The user's terminal
// settings are saved at the first use and put back on every way out that can
// be caught. The program changes them only for the length of one key read;
// when the output is the terminal too, and the program's own line editor
// reads the numbers, from the start to the end of the run. Relies on POSIX
// termios, sigaction, poll and pselect, and on TIOCGWINSZ for the width of
// the screen.
#include "console/platform/line_editing.h"
#include "console/platform/platform.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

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

// Key mode from the start to the end of the run, for the line editor: every
// key is the program's to read, echo and edit, so that keys typed while the
// program works, or pasted, are never echoed or edited by the terminal first.
bool key_mode_kept = false;

// The signal mask outside the editing of a line, while it is edited.
sigset_t outside_line_edit;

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
    // A stop or a continue that comes while a handler runs waits for it to
    // end, so that no handler sets key mode while the stop handler is not in
    // place to undo it.
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGCONT);
    // No SA_RESTART: an interrupted read returns EINTR and the caller retries,
    // after the handler has had its say.
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

// The start of the handlers of the signals that end or stop the process: the
// user's settings back, then the same signal again with its default action.
// It is blocked while the handler runs and is delivered as soon as the
// handler returns, or unblocks it. Only async-signal-safe calls.
void restore_and_raise(int sig)
{
    if (in_key_mode != 0) {
        tcsetattr(tty, TCSANOW, &saved);
    }
    (void)signal(sig, SIG_DFL); // nothing to do about a failure in a handler
    (void)raise(sig);
}

void on_fatal(int sig)
{
    // Die of the same signal. A fault (SIGSEGV) re-executes the faulting
    // instruction and dies there.
    restore_and_raise(sig);
}

void on_stop(int sig)
{
    const int saved_errno = errno;
    restore_and_raise(sig);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr); // the process stops here
    // and goes on here after SIGCONT; or at once, where the system discards
    // the stop (an orphaned process group: no shell to continue it, as when
    // the program is a terminal window's own command). A stop that comes
    // before the handler is back stops the process with the user's settings,
    // still in place; one after it waits for the handler's return.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    install(sig, on_stop);
    // Key mode again only now, as after SIGCONT (whose handler runs once this
    // one returns), or the terminal would echo and edit for the rest of the
    // run.
    if (in_key_mode != 0 && tcgetpgrp(tty) == getpgrp()) {
        tcsetattr(tty, TCSANOW, &key_mode);
    }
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

// Key mode: no line editing and no echo, so a key arrives alone and unseen;
// signal keys still work. Switching never drops input typed ahead.
void enter_key_mode()
{
    if (in_key_mode != 0) {
        return;
    }
    // Raised before the switch, so a signal arriving in between restores.
    // TCSANOW, never TCSAFLUSH: keys typed ahead stay queued.
    in_key_mode = 1;
    set(key_mode);
}

void leave_key_mode()
{
    // A stop or a continue waits until both are done: in between, either
    // would see key mode still marked and set it again after the stop, for
    // a line read or for the shell.
    sigset_t signals;
    sigset_t before;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGCONT);
    sigprocmask(SIG_BLOCK, &signals, &before);
    set(saved);
    in_key_mode = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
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

// The one reader of key bytes: one byte of the terminal, in key mode. With
// `wait_out`, a signal handled (EINTR; the handlers set the terminal again
// themselves) and a terminal left non-blocking by whoever shares it are
// waited out; without, they are the caller's to wait again.
long read_key_byte(unsigned char* byte, bool wait_out)
{
    long got = 0;
    while ((got = ::read(STDIN_FILENO, byte, 1)) < 0 && wait_out
        && (errno == EINTR || not_ready(STDIN_FILENO, POLLIN))) { }
    return got;
}

int user_character(std::size_t index)
{
    if (tty < 0) {
        return -1;
    }
    const cc_t c = saved.c_cc[index];
    return c == _POSIX_VDISABLE ? -1 : c;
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

long read_line(char* buffer, std::size_t size)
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

void write_error(const char* data, std::size_t size)
{
    while (::write(STDERR_FILENO, data, size) < 0 && errno == EINTR) { }
}

void begin_key_read()
{
    // A terminal whose settings cannot be read: its bytes are taken as they
    // come.
    if (tty >= 0 && !key_mode_kept) {
        enter_key_mode();
    }
}

void end_key_read()
{
    if (tty >= 0 && !key_mode_kept) {
        leave_key_mode();
    }
}

long read_key_bytes(unsigned char* bytes, std::size_t most)
{
    // One byte at a time, so that keys typed after this one stay with the
    // terminal.
    return most == 0 ? 0 : read_key_byte(bytes, true);
}

bool key_bytes_within(int milliseconds)
{
    return tty >= 0 && ready_within(tty, POLLIN, milliseconds);
}

edit_characters user_characters()
{
    // From the settings as found: in key mode some systems reuse their slots
    // for VMIN and VTIME.
#ifdef VWERASE
    const int word_erase = user_character(VWERASE);
#else
    const int word_erase = 0x17; // Ctrl-W, where the system has no such setting
#endif
    return { user_character(VERASE), user_character(VKILL), word_erase, user_character(VEOF) };
}

void restore()
{
    if (in_key_mode != 0) {
        leave_key_mode();
    }
}

void end(int status)
{
    std::_Exit(status);
}

// The part for the program's own line editor (line_editing.h).

bool keep_key_mode()
{
    if (tty < 0) {
        return false;
    }
    if (!key_mode_kept) {
        key_mode_kept = true;
        install(SIGWINCH, on_resize);
        enter_key_mode();
    }
    return true;
}

std::size_t screen_columns()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

void begin_line_edit()
{
    // A resize or a continue is blocked everywhere but in wait_for_key, so
    // that one that comes while the editor draws cuts the next wait short,
    // instead of staying unseen until the key after it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCONT);
    sigaddset(&signals, SIGWINCH);
    sigprocmask(SIG_BLOCK, &signals, &outside_line_edit);
    continued = 0;
    resized = 0;
}

void end_line_edit()
{
    sigprocmask(SIG_SETMASK, &outside_line_edit, nullptr);
}

bool wait_for_key()
{
    // The mask outside the editor lets the continue and the resize through.
    // FD_SET takes the descriptor unsigned on some C libraries (musl), where
    // an int would be converted with its sign: standard input, 0, as one.
    constexpr unsigned input_descriptor = STDIN_FILENO;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(input_descriptor, &readable);
        if (pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &outside_line_edit) > 0 || errno != EINTR) {
            return true;
        }
        // Back from a stop (the shell has written its lines below), or the
        // window changed; any other signal handled is waited out.
        if (continued != 0 || resized != 0) {
            continued = 0;
            resized = 0;
            return false;
        }
    }
}

long read_ready_key_bytes(unsigned char* bytes, std::size_t most)
{
    return most == 0 ? 0 : read_key_byte(bytes, false);
}

} // namespace console::platform
