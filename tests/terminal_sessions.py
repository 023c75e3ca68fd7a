#!/usr/bin/env python3
"""compound in a pseudo-terminal, under a small job-control shell of our own:
echo and line editing, keys read alone, and the terminal handed back exactly
as it was found on every way out, signals and job control included.

Each step waits for what it needs (a text on the screen, the terminal in key
mode or in line mode, a report from the shell); nothing sleeps and hopes. A
step that sees nothing new for STALL_TIMEOUT seconds fails and says what it
waited for; after a few such stalls the rest is not run, so a broken program
fails fast.

Other pty tests reuse the harness: `from terminal_sessions import Session,
run`; `s = Session(program)` starts the program in a fresh pseudo-terminal,
`s.expect(text)` waits for text on the screen, `s.key(...)` and `s.line(...)`
type once the program reads a key or a line, `s.end(kind, value)` checks how
it ended; `run(program, [(name, scenario), ...])` runs scenarios as this
file does when run: `terminal_sessions.py PROGRAM [WORD...]`."""
import ast
import errno
import fcntl
import os
import pty
import select
import signal
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import transcripts as texts  # noqa: E402

PROGRAM = None  # the program a Session starts unless told otherwise; set by run()
STALL_TIMEOUT = 3.0  # how long a step waits while nothing new arrives
STEP_LIMIT = 8.0  # how long a step waits at most, even while output keeps coming
GRACE = 0.5  # how long output may still arrive after the program stopped or ended
MAX_STALLS = 3  # stalled scenarios before the rest is given up

MENU_END = texts.on_terminal(texts.MENU_LINES[-1])
CONTINUE = texts.on_terminal(texts.CONTINUE.lstrip(b"\n"))
AGAIN = texts.on_terminal(texts.AGAIN_LINES[0])
PRESENT_PROMPT = texts.on_terminal(texts.prompt("f", 0))  # the first of f, i and n
LFLAG = 3


class Failure(Exception):
    pass


class Stall(Failure):
    """A step saw nothing of what it waited for before its time was up."""


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


def describe(report):
    """What a report of the shell says happened to the program."""
    kind, value = report[0], report[1]
    if kind == "exited":
        return f"exited with status {value}"
    if kind == "signaled":
        return f"was killed by {signal_name(value)}"
    return f"stopped by {signal_name(value)}"


def user_settings(fd):
    """A user's own settings, unlike any default: erase is ^H, kill is ^K."""
    attrs = termios.tcgetattr(fd)
    attrs[6][termios.VERASE] = b"\x08"
    attrs[6][termios.VKILL] = b"\x0b"
    attrs[LFLAG] |= termios.ICANON | termios.ECHO | termios.ISIG | termios.ECHOE
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return termios.tcgetattr(fd)


def shell(program, slave, control, reports, stdin_fd, stdout_fd, ignore):
    """The job-control parent: runs the program in its own process group in
    the foreground, with the signals `ignore` ignored, and tells the harness
    whenever it stops or ends. SIGUSR1 makes it kill the program, for a
    scenario that failed half-way."""
    def report(*item):
        os.write(reports, (repr(item) + "\n").encode())

    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    # Like a shell: it outlives the terminal's hang-up to tell how the program ended.
    for sig in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGINT, signal.SIGQUIT,
                signal.SIGHUP):
        signal.signal(sig, signal.SIG_IGN)
    child = os.fork()
    if child == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(slave, os.getpid())
        for sig in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGINT,
                    signal.SIGQUIT, signal.SIGHUP, signal.SIGPIPE):
            signal.signal(sig, signal.SIG_DFL)
        for sig in ignore:  # as nohup, or a script's job in the background
            signal.signal(sig, signal.SIG_IGN)
        os.dup2(slave if stdin_fd is None else stdin_fd, 0)
        os.dup2(slave if stdout_fd is None else stdout_fd, 1)
        os.dup2(slave, 2)
        os.execv(program, [program])
    running = True

    def kill_program(*_):
        if running:  # not reaped yet, so the pid is still the program's
            os.kill(child, signal.SIGKILL)

    signal.signal(signal.SIGUSR1, kill_program)
    try:
        os.setpgid(child, child)
    except OSError:
        pass
    report("started", child)
    while True:
        # Look first and reap after, so that kill_program never hits a pid
        # that the program no longer holds.
        info = os.waitid(os.P_PID, child, os.WEXITED | os.WSTOPPED | os.WNOWAIT)
        if info.si_code not in (os.CLD_STOPPED, os.CLD_TRAPPED):
            running = False
        _, status = os.waitpid(child, os.WUNTRACED)
        try:
            os.tcsetpgrp(slave, os.getpgrp())
            settings = termios.tcgetattr(slave)
        except OSError:  # the terminal hung up
            settings = None
        if os.WIFSTOPPED(status):
            report("stopped", os.WSTOPSIG(status), settings)
            command = os.read(control, 16).strip()
            if command == b"fg":
                os.tcsetpgrp(slave, child)
            os.killpg(child, signal.SIGCONT)
            continue
        if os.WIFSIGNALED(status):
            report("signaled", os.WTERMSIG(status), settings)
        else:
            report("exited", os.WEXITSTATUS(status), settings)
        os._exit(0)


LIVE = []  # sessions not yet closed, to be ended if their scenario fails


class Session:
    """The program in a pseudo-terminal of its own, under the shell above;
    standard input and output may instead be given file descriptors."""

    def __init__(self, program=None, stdin_fd=None, stdout_fd=None, ignore=()):
        program = program or PROGRAM
        self.master, slave = pty.openpty()
        self.before = user_settings(slave)
        self.own_editor = stdin_fd is None and stdout_fd is None
        control_r, self.control = os.pipe()
        self.reports, reports_w = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                # Only the shell's own ends: with the harness's ends closed
                # here, the harness closing them is an end of file the shell sees.
                for fd in [self.master, self.control, self.reports] + [
                        fd for other in LIVE for fd in (other.master, other.control, other.reports)]:
                    try:
                        os.close(fd)
                    except OSError:
                        pass
                shell(program, slave, control_r, reports_w, stdin_fd, stdout_fd, ignore)
            finally:
                os._exit(127)
        self.shell = pid
        os.close(slave)
        os.close(control_r)
        os.close(reports_w)
        self.screen = b""
        self.seen = 0
        self.pending_reports = b""
        LIVE.append(self)
        kind, self.pid = self.report()
        assert kind == "started"

    def wait_for(self, what, ready, until_report=True):
        """Waits until ready() gives something other than None, and returns
        it. Fails, saying what the step waited for, once nothing new has
        arrived for STALL_TIMEOUT seconds, after STEP_LIMIT seconds in any
        case, and, if `until_report`, soon after the shell reports that the
        program stopped or ended (what it wrote before may still be on its
        way)."""
        start = news = time.monotonic()
        gone = None
        while True:
            result = ready()
            if result is not None:
                return result
            now = time.monotonic()
            if until_report and gone is None and b"\n" in self.pending_reports:
                gone = now
            screen = f"screen so far: ...{self.screen[-300:]!r}"
            if gone is not None and now - gone >= GRACE:
                report = ast.literal_eval(self.pending_reports.split(b"\n", 1)[0].decode())
                raise Failure(f"the program {describe(report)} while the test waited for {what}; {screen}")
            if now - news >= STALL_TIMEOUT:
                raise Stall(f"nothing new for {STALL_TIMEOUT:g} s while the test waited for {what}; {screen}")
            if now - start >= STEP_LIMIT:
                raise Stall(f"output kept coming for {STEP_LIMIT:g} s while the test waited for {what}; {screen}")
            if self._pump():
                news = time.monotonic()

    def _pump(self):
        """Reads what the program wrote to the terminal and what the shell
        said, if anything comes within a moment; true if something did."""
        ready, _, _ = select.select([self.master, self.reports], [], [], 0.05)
        news = False
        if self.master in ready:
            try:
                data = os.read(self.master, 65536)
            except OSError as e:  # every slave closed
                if e.errno != errno.EIO:
                    raise
                data = b""
            self.screen += data
            news = news or bool(data)
        if self.reports in ready:
            data = os.read(self.reports, 65536)
            self.pending_reports += data
            news = news or bool(data)
        return news

    # What the shell says.
    def report(self):
        def next_report():
            if b"\n" not in self.pending_reports:
                return None
            line, self.pending_reports = self.pending_reports.split(b"\n", 1)
            return ast.literal_eval(line.decode())
        return self.wait_for("the shell to report that the program stopped or ended", next_report,
                             until_report=False)

    def expect(self, text):
        """Waits for `text` to appear on the screen after what was seen so far."""
        def found():
            at = self.screen.find(text, self.seen)
            if at < 0:
                return None
            self.seen = at + len(text)
            return self.screen[:at]
        return self.wait_for(f"{text!r} on the screen", found)

    def wait_mode(self, key_mode):
        """Waits for the terminal to be in key mode (no line editing), or back
        in the user's line mode."""
        def in_mode():
            canonical = termios.tcgetattr(self.master)[LFLAG] & termios.ICANON
            return True if bool(canonical) != key_mode else None
        self.wait_for("the terminal in key mode (a key read)" if key_mode
                      else "the terminal back in line mode", in_mode)

    def key(self, data):
        """Sends a key once the program waits for one."""
        self.wait_mode(key_mode=True)
        os.write(self.master, data)

    def line(self, data):
        """Types a line once the program reads a number: in the terminal's
        line mode, or in key mode when the program edits the line itself
        (when its output is the terminal too)."""
        self.wait_mode(key_mode=self.own_editor)
        os.write(self.master, data)

    def menu(self):
        self.expect(MENU_END)

    def command(self, word):
        os.write(self.control, word + b"\n")

    def end(self, kind, value):
        """Waits for the program to end; it must end as said and leave the
        terminal with the settings it had before the program started."""
        got = self.report()
        if (got[0], got[1]) != (kind, value):
            raise Failure(f"the program {describe(got)}; expected: {describe((kind, value))}")
        if got[2] != self.before:
            raise Failure(f"terminal settings changed:\n  before {self.before}\n  after  {got[2]}")
        self.close()

    def abort(self):
        """Ends the program of a failed scenario, whatever it is doing."""
        try:
            os.kill(self.shell, signal.SIGUSR1)
        except ProcessLookupError:
            pass
        self.close()

    def close(self):
        """Closes the harness's ends and waits for the shell, which then ends
        too; a shell that does not is made to kill the program, and then
        killed itself."""
        if self in LIVE:
            LIVE.remove(self)
        for fd in (self.master, self.control, self.reports):
            try:
                os.close(fd)
            except OSError:
                pass
        for last_resort in (signal.SIGUSR1, signal.SIGKILL):
            deadline = time.monotonic() + 1.0
            while time.monotonic() < deadline:
                if os.waitpid(self.shell, os.WNOHANG) != (0, 0):
                    return
                time.sleep(0.01)
            os.kill(self.shell, last_resort)
        os.waitpid(self.shell, 0)

    def after_seen(self):
        return self.screen[self.seen:]


# Scenarios. Each returns nothing and raises Failure.

def session_with_echo_and_editing():
    s = Session()
    s.menu()
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    s.line(b"1009\x080\r")  # the user's own erase key, ^H
    s.expect(b"1009\x08 \x080\r\n")  # echoed, and erased on the screen
    s.expect(b"future value\r\n")
    s.line(b"5\r")
    s.expect(b"years\r\n")
    s.line(b"10\r")
    s.expect(texts.value_line("f", 0, "1000.00") + b"\r\n")
    s.expect(texts.value_line("f", 3, "1628.89") + b"\r\n")
    s.expect(CONTINUE)
    s.key(b"x")
    s.expect(b"x" + AGAIN)
    s.key(b"c")
    s.end("exited", 1)
    screen = s.screen
    if b"f" in screen[screen.find(MENU_END) + len(MENU_END):].split(texts.bare(texts.heading("f")))[0]:
        raise Failure("the menu key was echoed")
    if screen.count(b"x" + AGAIN) != 1 or b"xx" in screen:
        raise Failure("the continue key was not shown exactly once")


def repeat_and_back_to_menu():
    s = Session()
    s.menu()
    s.key(b"p")
    s.line(b"2000 5 10\r")  # three numbers on one line: no waiting between prompts
    s.expect(texts.value_line("p", 3, "1227.83") + b"\r\n")
    s.key(b"\r")  # Enter at the continue prompt moves to a new line
    s.expect(b"\r\n" + AGAIN)
    s.key(b"a")
    s.expect(texts.bare(texts.heading("p")))
    s.line(b"1000 -5 10\r")
    s.expect(b"1670.18")
    s.key(b"y")
    s.key(b"b")
    s.menu()
    s.key(b"\x04")
    s.end("exited", 0)
    if not s.screen.endswith(MENU_END + b"\r\n"):
        raise Failure(f"the line was not ended at the end of input: {s.screen[-40:]!r}")


def end_of_input_at_a_number_prompt():
    s = Session()
    s.menu()
    s.key(b"n")
    s.expect(PRESENT_PROMPT)
    s.line(b"\x04")
    s.end("exited", 0)


def type_ahead_of_the_first_menu():
    # A whole session typed before the program shows anything.
    s = Session()
    os.write(s.master, b"f1000\r5\r10\rxc")
    s.end("exited", 1)
    if texts.value_line("f", 3, "1628.89") not in s.screen:
        raise Failure("typed-ahead session lost keys")


def arrow_and_utf8_keys_are_one_key_each():
    s = Session()
    s.menu()
    s.key(b"\x1b[A")  # up arrow: the menu once more, not three times
    s.menu()
    s.key(b"i")
    s.expect(texts.bare(texts.heading("i")))
    s.line(b"100 200 3\r")
    s.expect(CONTINUE)
    s.key(b"\x1b[15~")  # F5: nothing of it shows
    s.expect(AGAIN)
    if s.screen[s.screen.rfind(CONTINUE) + len(CONTINUE):].startswith(b"\x1b") or b"[15~" in s.screen:
        raise Failure("an escape sequence reached the screen")
    s.key(b"\x1bOB")  # down arrow at the follow-up menu: repeats
    s.expect(texts.bare(texts.heading("i")))
    s.line(b"100 200 3\r")
    s.expect(texts.value_line("i", 3, "25.99") + b"\r\n")
    s.expect(CONTINUE)
    s.key("é".encode())  # a letter of two bytes shows whole
    s.expect("é".encode() + AGAIN)
    s.key("€".encode())  # three bytes, at the follow-up menu: repeats
    s.expect(texts.bare(texts.heading("i")))
    s.line(b"1 2 1\r")
    s.expect(texts.value_line("i", 3, "100.00"))
    s.key(b"k")
    s.key(b"c")
    s.end("exited", 1)
    if s.screen.count(MENU_END) != 2:
        raise Failure(f"the menu was printed {s.screen.count(MENU_END)} times, not 2")


def interrupted_read_keeps_its_input():
    s = Session()
    s.menu()
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    s.line(b"10")
    s.expect(b"10")
    os.kill(s.pid, signal.SIGCONT)  # a signal with a handler, mid-line
    os.write(s.master, b"00 5 10\r")
    s.expect(texts.value_line("f", 0, "1000.00"))
    s.key(b"x")
    s.key(b"c")
    s.end("exited", 1)


def stop_and_continue(how):
    s = Session()
    s.menu()
    s.wait_mode(key_mode=True)
    if how.startswith("ctrl-z"):
        os.write(s.master, b"\x1a")
    else:
        os.kill(s.pid, signal.SIGSTOP)  # cannot be caught: the terminal stays as it is
    kind, sig, settings = s.report()
    if kind != "stopped":
        raise Failure(f"{kind} instead of stopped")
    if how.startswith("ctrl-z") and settings != s.before:
        raise Failure(f"stopped with the terminal in key mode: {settings}")
    if how.endswith("bg"):
        # Resumed in the background: it must give the terminal back to the
        # shell and stop when it reads, not spin or hold the terminal.
        s.command(b"bg")
        kind, sig, settings = s.report()
        if (kind, sig) != ("stopped", signal.SIGTTIN) or settings != s.before:
            raise Failure(f"in the background: {kind} {sig}, settings {settings}")
    s.command(b"fg")
    s.wait_mode(key_mode=True)  # the same key read waits again, without echo
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    if b"f" in s.screen[s.screen.rfind(MENU_END) + len(MENU_END):].split(texts.bare(texts.heading("f")))[0]:
        raise Failure("the key after resuming was echoed")
    s.line(b"1000 5 10\r")
    s.expect(CONTINUE)
    s.key(b"x")
    s.key(b"c")
    s.end("exited", 1)


def stopped_again_and_again():
    """Ctrl-Z at every kind of wait, three times at the first: each stop hands
    the terminal back as it was found, and each fg goes on where it stopped."""
    s = Session()
    stops = 0

    def ctrl_z(where, key_read):
        nonlocal stops
        stops += 1
        if key_read:
            s.wait_mode(key_mode=True)
        os.write(s.master, b"\x1a")
        kind, sig, settings = s.report()
        if (kind, sig) != ("stopped", signal.SIGTSTP):
            raise Failure(f"Ctrl-Z number {stops} ({where}): the program {describe((kind, sig))}")
        if settings != s.before:
            raise Failure(f"Ctrl-Z number {stops} ({where}) stopped the program with the terminal in key mode")
        s.command(b"fg")
        if key_read:
            s.wait_mode(key_mode=True)  # the same key read waits again

    s.menu()
    for _ in range(3):
        ctrl_z("at the main menu", key_read=True)
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    s.wait_mode(key_mode=s.own_editor)  # the number read waits
    ctrl_z("at a number prompt", key_read=False)
    s.line(b"1000 5 10\r")
    s.expect(texts.value_line("f", 3, "1628.89") + b"\r\n")
    s.expect(CONTINUE)
    ctrl_z("at the continue prompt", key_read=True)
    s.key(b"x")
    s.expect(b"x" + AGAIN)
    ctrl_z("at the follow-up menu", key_read=True)
    s.key(b"c")
    s.end("exited", 1)


def ignored_from_the_start(sig):
    """Started with `sig` ignored, as nohup or a script's job in the background
    starts a program: the signal stays ignored, at a key read and while a
    number is typed."""
    def scenario():
        s = Session(ignore=(sig,))
        s.menu()
        s.wait_mode(key_mode=True)
        os.kill(s.pid, sig)
        s.key(b"f")
        s.expect(PRESENT_PROMPT)
        s.line(b"10")
        s.expect(b"10")
        os.kill(s.pid, sig)
        os.write(s.master, b"00 5 10\r")
        s.expect(texts.value_line("f", 3, "1628.89") + b"\r\n")
        s.key(b"x")
        s.key(b"c")
        s.end("exited", 1)
    return scenario


def killed(sig, where):
    """Ends by a signal `where` the program waits; dies of that same signal."""
    def scenario():
        s = Session()
        s.menu()
        if where == "number":
            s.key(b"f")
            s.expect(PRESENT_PROMPT)
            s.line(b"12")
            s.expect(b"12")
        else:
            s.wait_mode(key_mode=True)
        if sig == "ctrl-c":
            os.write(s.master, b"\x03")
            s.end("signaled", signal.SIGINT)
        elif sig == "ctrl-\\":
            os.write(s.master, b"\x1c")
            s.end("signaled", signal.SIGQUIT)
        else:
            os.kill(s.pid, sig)
            s.end("signaled", sig)
    return scenario


def hang_up():
    # The window closes: the terminal goes away under a waiting key read.
    s = Session()
    s.menu()
    s.wait_mode(key_mode=True)
    os.close(s.master)
    s.master = os.open("/dev/null", os.O_RDONLY)  # keeps close() and the pump simple
    # Linux sends SIGHUP only to the session leader (here the mini shell),
    # so the program may instead see its read fail: status 2.
    kind, value, _ = s.report()
    if (kind, value) not in (("exited", 2), ("signaled", signal.SIGHUP)):
        raise Failure(f"after hang-up: {kind} {value}")
    s.close()


def input_from_a_pipe_output_on_the_terminal():
    r, w = os.pipe()
    s = Session(stdin_fd=r)
    os.close(r)
    os.write(w, b"f1000\n5\n10\nxc")
    os.close(w)
    s.end("exited", 1)
    if b"x" + texts.bare(texts.AGAIN_LINES[0]) not in s.screen:
        raise Failure("the session through a pipe did not show on the terminal")


def input_from_the_terminal_output_into_a_file():
    path = f"/tmp/compound-terminal-test-{os.getpid()}.out"
    out = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        s = Session(stdout_fd=out)

        def wait_in_file(text):
            def written():
                with open(path, "rb") as f:
                    return True if text in f.read() else None
            s.wait_for(f"{text!r} in the output file", written)

        wait_in_file(texts.MENU_LINES[-1])  # flushed before the wait
        s.key(b"f")
        wait_in_file(texts.prompt("f", 0))
        s.line(b"1000 5 10\r")
        wait_in_file(texts.CONTINUE.lstrip(b"\n"))
        s.key(b"x")
        wait_in_file(b"x" + texts.AGAIN_LINES[0])
        s.key(b"\x04")
        s.end("exited", 0)
        if not open(path, "rb").read().endswith(b"C.Exit the program\n"):
            raise Failure("wrote more than the dialog into a file at the end of input")
    finally:
        os.close(out)
        os.unlink(path)


SCENARIOS = [
    ("a session: no echo of keys, echo and erase of numbers", session_with_echo_and_editing),
    ("repeat, back to the menu, Ctrl-D at the menu", repeat_and_back_to_menu),
    ("Ctrl-D at a number prompt", end_of_input_at_a_number_prompt),
    ("a whole session typed ahead", type_ahead_of_the_first_menu),
    ("arrow, function and UTF-8 keys", arrow_and_utf8_keys_are_one_key_each),
    ("a signal during a number read", interrupted_read_keeps_its_input),
    ("Ctrl-Z at a key read, then fg", lambda: stop_and_continue("ctrl-z")),
    ("kill -STOP at a key read, then fg", lambda: stop_and_continue("stop")),
    ("Ctrl-Z, bg, then fg", lambda: stop_and_continue("ctrl-z bg")),
    ("kill -STOP, bg, then fg", lambda: stop_and_continue("stop bg")),
    ("Ctrl-Z again and again, at every kind of wait", stopped_again_and_again),
    ("Ctrl-C at a key read", killed("ctrl-c", "key")),
    ("Ctrl-C while typing a number", killed("ctrl-c", "number")),
    ("Ctrl-\\ at a key read", killed("ctrl-\\", "key")),
    ("TERM at a key read", killed(signal.SIGTERM, "key")),
    ("HUP at a key read", killed(signal.SIGHUP, "key")),
    ("QUIT while typing a number", killed(signal.SIGQUIT, "number")),
    ("SEGV at a key read", killed(signal.SIGSEGV, "key")),
    ("ABRT at a key read", killed(signal.SIGABRT, "key")),
    ("the terminal hangs up", hang_up),
    ("started with TERM ignored", ignored_from_the_start(signal.SIGTERM)),
    ("started with HUP ignored", ignored_from_the_start(signal.SIGHUP)),
    ("started with INT ignored", ignored_from_the_start(signal.SIGINT)),
    ("started with QUIT ignored", ignored_from_the_start(signal.SIGQUIT)),
    ("started with TSTP ignored", ignored_from_the_start(signal.SIGTSTP)),
    ("input from a pipe, output on the terminal", input_from_a_pipe_output_on_the_terminal),
    ("input from the terminal, output into a file", input_from_the_terminal_output_into_a_file),
]


def run(program, scenarios, only=()):
    """Runs each scenario whose name holds one of the words `only` (all if
    none) against `program`, and prints how each went; gives up on the rest
    after MAX_STALLS stalls. Returns the exit status for the whole run."""
    global PROGRAM
    PROGRAM = program
    chosen = [(name, scenario) for name, scenario in scenarios
              if not only or any(word in name for word in only)]
    failures = 0
    stalls = 0
    ran = 0
    for name, scenario in chosen:
        if stalls == MAX_STALLS:
            print(f"FAIL: {stalls} scenarios stalled; these did not run:")
            for rest, _ in chosen[ran:]:
                print(f"  {rest}")
            failures += len(chosen) - ran
            break
        ran += 1
        try:
            scenario()
            print(f"ok: {name}", flush=True)
        except Failure as e:
            failures += 1
            stalls += isinstance(e, Stall)
            print(f"FAIL: {name}: {e}", flush=True)
        finally:
            for session in list(LIVE):
                session.abort()
    print(f"{len(chosen) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run(sys.argv[1], SCENARIOS, sys.argv[2:]))
