"""What the terminal tests share: the program in a pseudo-terminal under a
small job-control shell of our own (Session), or in a tmux window (Window);
one way to wait for what a step needs; the names of keys; and the loop that
runs scenarios (run).

Every wait is for something: a text on the screen, the terminal in key mode
or in line mode, a report of the shell, a file. A step fails, saying what it
waited for, once nothing new has come for STALL_TIMEOUT seconds, and after
STEP_LIMIT seconds in any case; nothing sleeps and hopes. After MAX_STALLS
stalled scenarios the rest is not run, so a broken program fails fast.

All tmux windows of a run are sessions of one tmux server, started at the
first window, kept while it has no session (exit-empty off) and ended by
run(). Each window has a scratch folder of its own, removed with it.

A scenario is a function that raises Failure; run(program, [(name,
scenario), ...], words) runs those whose name holds one of `words` (all if
none), prints "ok: name" or "FAIL: name: why" for each and a last line "N
passed, N failed", and ends every session and window a scenario left open."""
import ast
import errno
import fcntl
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

PROGRAM = None  # the program a Session starts unless told otherwise; set by run()
STALL_TIMEOUT = 5.0  # how long a step waits while nothing new arrives
STEP_LIMIT = 20.0  # how long a step waits at most, even while output keeps coming
GRACE = 0.5  # how long output may still arrive after the program stopped or ended
MAX_STALLS = 3  # stalled scenarios before the rest is given up
POLL = 0.02  # how often a window's screen is looked at while a step waits
LFLAG = 3  # the local modes' place in termios.tcgetattr's list


class Failure(Exception):
    pass


class Stall(Failure):
    """A step saw nothing of what it waited for before its time was up."""


def wait_until(ready, what, news, screen):
    """Waits until ready() gives something other than None, and returns it.
    news() looks for anything new (output, a report, a change on the screen)
    for a moment, and says whether it came; screen() is what the failure
    shows of the screen."""
    start = last_news = time.monotonic()
    while True:
        result = ready()
        if result is not None:
            return result
        now = time.monotonic()
        if now - last_news >= STALL_TIMEOUT:
            raise Stall(f"nothing new for {STALL_TIMEOUT:g} s while the test waited for {what}; {screen()}")
        if now - start >= STEP_LIMIT:
            raise Stall(f"output kept coming for {STEP_LIMIT:g} s while the test waited for {what}; {screen()}")
        if news():
            last_news = time.monotonic()


# Keys by tmux's names (send-keys), and the bytes a terminal sends for them
# in its usual modes (cursor keys not in application mode), for a session
# in a pseudo-terminal: Session.keys("Up", "C-d").
KEYS = {
    "Enter": b"\r", "Tab": b"\t", "BSpace": b"\x7f", "Escape": b"\x1b", "Space": b" ",
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "Home": b"\x1b[1~", "End": b"\x1b[4~", "IC": b"\x1b[2~", "DC": b"\x1b[3~",
    "PPage": b"\x1b[5~", "NPage": b"\x1b[6~",
    "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F4": b"\x1bOS", "F5": b"\x1b[15~",
    "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~", "F9": b"\x1b[20~", "F10": b"\x1b[21~",
    "F11": b"\x1b[23~", "F12": b"\x1b[24~",
    "C-\\": b"\x1c", "C-]": b"\x1d", "C-^": b"\x1e", "C-_": b"\x1f",
    **{f"C-{chr(c)}": bytes([c - 0x60]) for c in range(ord("a"), ord("z") + 1)},
}


def key_bytes(*names):
    """What a terminal sends for the keys `names`: tmux's names, M-x for
    Alt with a key (ESC first), and any other text as itself."""
    sent = b""
    for name in names:
        if name.startswith("M-") and len(name) > 2:
            sent += b"\x1b" + key_bytes(name[2:])
        else:
            sent += KEYS.get(name, name.encode())
    return sent


# The program in a pseudo-terminal.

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


def user_settings(fd, changes=None):
    """A user's own settings, unlike any default: erase is ^H, kill is ^K;
    then `changes`, a function that may change the termios list further."""
    attrs = termios.tcgetattr(fd)
    attrs[6][termios.VERASE] = b"\x08"
    attrs[6][termios.VKILL] = b"\x0b"
    attrs[LFLAG] |= termios.ICANON | termios.ECHO | termios.ISIG | termios.ECHOE
    if changes:
        changes(attrs)
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return termios.tcgetattr(fd)


def shell(program, slave, control, reports, stdin_fd, stdout_fd, ignore, nonblocking):
    """The job-control parent: runs the program in its own process group in
    the foreground, with the signals `ignore` ignored (and the terminal left
    non-blocking, if `nonblocking`, as by another program that shares it),
    and tells the harness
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
        if nonblocking:
            fcntl.fcntl(2, fcntl.F_SETFL, fcntl.fcntl(2, fcntl.F_GETFL) | os.O_NONBLOCK)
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


LIVE = []  # sessions and windows not yet closed, to be ended if their scenario fails


class Session:
    """The program in a pseudo-terminal of its own, under the shell above;
    standard input and output may instead be given file descriptors, and
    the user's settings changed by `settings` (see user_settings)."""

    def __init__(self, program=None, stdin_fd=None, stdout_fd=None, ignore=(), settings=None, nonblocking=False):
        program = program or PROGRAM
        self.master, slave = pty.openpty()
        self.before = user_settings(slave, settings)
        self.own_editor = stdin_fd is None and stdout_fd is None
        control_r, self.control = os.pipe()
        self.reports, reports_w = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                # Only the shell's own ends: with the harness's ends closed
                # here, the harness closing them is an end of file the shell sees.
                for fd in [self.master, self.control, self.reports] + [
                        fd for other in LIVE if isinstance(other, Session)
                        for fd in (other.master, other.control, other.reports)]:
                    try:
                        os.close(fd)
                    except OSError:
                        pass
                shell(program, slave, control_r, reports_w, stdin_fd, stdout_fd, ignore, nonblocking)
            finally:
                os._exit(127)
        self.shell = pid
        os.close(slave)
        os.close(control_r)
        os.close(reports_w)
        self.screen = b""
        self.seen = 0
        self.hung_up = False  # every slave closed, and all they wrote read
        self.pending_reports = b""
        LIVE.append(self)
        kind, self.pid = self.report()
        assert kind == "started"

    def wait_for(self, what, ready, until_report=True):
        """Waits until ready() gives something other than None, and returns
        it; as wait_until, and, if `until_report`, failing soon after the
        shell reports that the program stopped or ended (what it wrote before
        may still be on its way)."""
        gone = []

        def ready_while_there():
            result = ready()
            if result is not None or not until_report:
                return result
            if not gone and b"\n" in self.pending_reports:
                gone.append(time.monotonic())
            if gone and time.monotonic() - gone[0] >= GRACE:
                report = ast.literal_eval(self.pending_reports.split(b"\n", 1)[0].decode())
                raise Failure(f"the program {describe(report)} while the test waited for {what}; "
                              f"screen so far: ...{self.screen[-300:]!r}")
            return None
        return wait_until(ready_while_there, what, self._pump, lambda: f"screen so far: ...{self.screen[-300:]!r}")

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
            self.hung_up = not data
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
        """Waits for the terminal to be in key mode (no line editing, no
        echo), or back in the user's own modes."""
        def in_mode():
            modes = termios.tcgetattr(self.master)[LFLAG]
            if key_mode:
                return True if not modes & (termios.ICANON | termios.ECHO) else None
            return True if modes == self.before[LFLAG] else None
        self.wait_for("the terminal in key mode (a key read)" if key_mode
                      else "the terminal back in line mode", in_mode)

    def wait_asleep(self):
        """Waits until the program sleeps, in the read or wait it is about
        to make."""
        self.wait_for("the program to wait", lambda: True if sleeps(self.pid) else None)

    def signal(self, sig):
        """Sends `sig` to the program while it waits, and waits until it has
        handled it and waits again, so that the signal interrupts the wait
        rather than finding the next key already there."""
        self.wait_asleep()
        before = sleeps(self.pid)
        os.kill(self.pid, sig)
        self.wait_for(f"the program to handle {signal_name(sig)} and wait again",
                      lambda: True if asleep_again(self.pid, before) else None)

    def key(self, data):
        """Sends a key once the program waits for one."""
        self.wait_mode(key_mode=True)
        os.write(self.master, data)

    def keys(self, *names):
        """Sends keys by their names (KEYS), in one write, once the program
        waits for a key."""
        self.key(key_bytes(*names))

    def line(self, data):
        """Types a line once the program reads a number: in the terminal's
        line mode, or in key mode when the program edits the line itself
        (when its output is the terminal too)."""
        self.wait_mode(key_mode=self.own_editor)
        os.write(self.master, data)

    def command(self, word):
        os.write(self.control, word + b"\n")

    def end(self, kind, value):
        """Waits for the program to end; it must end as said and leave the
        terminal with the settings it had before the program started."""
        got = self.report()
        # The shell reports as soon as the program has ended, when what the
        # program wrote last may not have reached this side of the terminal
        # yet; the shell ends after its report, and with it the last slave:
        # then everything written has been read.
        self.wait_for("the rest of what the program wrote", lambda: True if self.hung_up else None,
                      until_report=False)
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


# The program in a tmux window.

SOCKET = f"compound-tests-{os.getpid()}"
_server_started = False


def tmux(*args):
    """A tmux command to this run's server, started by the first; its output."""
    global _server_started
    if not _server_started:
        # No session yet: kept all the same, and for all the run. A pane
        # whose command ends stays, to be read.
        _command("start-server", ";", "set-option", "-g", "exit-empty", "off", ";",
                 "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-g", "history-limit", "5000")
        _server_started = True
    return _command(*args)


def _command(*args):
    result = subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args], capture_output=True, text=True,
                            check=False, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    if result.returncode != 0:
        raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def end_tmux():
    """Ends this run's tmux server, if it was started."""
    global _server_started
    if _server_started:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True, check=False)
        _server_started = False


def have_tmux():
    return shutil.which("tmux") is not None


class Window:
    """`command` in a tmux window of `width` by `height`, started in `cwd`, or
    else in its scratch folder (`dir`), which close() removes."""

    def __init__(self, command, width=80, height=50, cwd=None):
        self.dir = tempfile.mkdtemp(prefix="compound-window-")
        self.name = f"w{time.monotonic_ns()}"
        self.width = width
        try:
            tmux("new-session", "-d", "-s", self.name, "-x", str(width), "-y", str(height), "-c", cwd or self.dir,
                 *command)
        except Failure:
            shutil.rmtree(self.dir, ignore_errors=True)
            raise
        LIVE.append(self)

    def close(self):
        if self in LIVE:
            LIVE.remove(self)
        try:
            tmux("kill-session", "-t", self.name)
        except Failure:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)

    abort = close

    # Keys.
    def keys(self, *names):
        """Keys by tmux's names (Left, Home, C-w, ...), each as the terminal sends it."""
        tmux("send-keys", "-t", self.name, *names)

    def type_text(self, text):
        """Bytes as typed, one write: literally, control characters included."""
        tmux("send-keys", "-t", self.name, "-l", text)

    def send_bytes(self, data):
        """Bytes as a terminal may send them, whether or not they are UTF-8."""
        tmux("send-keys", "-t", self.name, "-H", *(f"{b:02x}" for b in data))

    def paste(self, text):
        tmux("set-buffer", "-b", self.name, text)
        tmux("paste-buffer", "-t", self.name, "-b", self.name, "-d")

    # The screen.
    def record(self):
        """From now on, keeps every byte the program writes to the terminal."""
        tmux("pipe-pane", "-o", "-t", self.name, f"cat > {self.dir}/written")

    def written(self):
        with open(f"{self.dir}/written", "rb") as f:
            return f.read()

    def rows(self):
        """Every row, the scrolled-off ones included, without trailing blanks."""
        return [r.rstrip() for r in tmux("capture-pane", "-p", "-J", "-S", "-", "-t", self.name).split("\n")]

    def visible_rows(self):
        return tmux("capture-pane", "-p", "-t", self.name).split("\n")

    def cursor(self):
        x, y = tmux("display-message", "-p", "-t", self.name, "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def cursor_row(self):
        """The row the cursor is on, as shown, with '|' at the cursor."""
        x, y = self.cursor()
        row = self.visible_rows()[y].ljust(x)
        return (row[:x] + "|" + row[x:]).rstrip()

    def pane(self, variable):
        """A format variable of the window's pane (pane_pid, pane_tty, ...)."""
        return tmux("display-message", "-p", "-t", self.name, "#{" + variable + "}").strip()

    def key_mode(self):
        """Whether the pane's terminal has line editing off, as in a key read."""
        fd = os.open(self.pane("pane_tty"), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return not termios.tcgetattr(fd)[LFLAG] & termios.ICANON
        finally:
            os.close(fd)

    def last_rows(self, count=25):
        rows = self.rows()
        while rows and not rows[-1]:
            rows.pop()
        return "screen:\n" + "\n".join(rows[-count:])

    def wait(self, condition, what):
        """Waits until condition() is true; a change on the screen is news.
        Fails soon after the window's command has ended, if it was not what
        the step waited for."""
        last = []
        since = [time.monotonic()]

        def news():
            time.sleep(POLL)
            screen = tmux("capture-pane", "-p", "-t", self.name)
            changed = last != [screen]
            last[:] = [screen]
            now = time.monotonic()
            if changed:
                since[0] = now
            elif now - since[0] >= 1.0 and self.pane("pane_dead") == "1":
                raise Failure(f"the window's command ended while the test waited for {what}; {self.last_rows()}")
            return changed
        wait_until(lambda: True if condition() else None, what, news, self.last_rows)

    def wait_for(self, text, count=1):
        """Waits until `text` shows `count` times (scrolled-off rows too)."""
        self.wait(lambda: "\n".join(self.rows()).count(text) >= count, repr(text))

    def wait_row(self, expected):
        """Waits until the cursor's row shows `expected` ('|' at the cursor)."""
        self.wait(lambda: self.cursor_row() == expected, f"the row {expected!r} (it shows {self.cursor_row()!r})")


# A process's state, as Linux shows it in /proc: for a step that waits until
# a program has handled a signal, where the screen shows nothing of it.

def sleeps(pid):
    """(voluntary context switches, system call it sleeps in or None) if the
    process `pid` sleeps, else None. The system call is None too where
    /proc does not show it to this user."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            if f.read().rsplit(")", 1)[1].split()[0] != "S":
                return None
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
    except (OSError, StopIteration):
        return None
    try:
        with open(f"/proc/{pid}/syscall", encoding="ascii") as f:
            call = f.read().split()[0]
    except OSError:
        call = None
    return switches, call


def running(pid):
    """Whether the process `pid` is there and not stopped."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("T", "t")
    except OSError:
        return False


def asleep_again(pid, before):
    """Whether `pid`, which slept as sleeps() said `before`, has woken and
    sleeps again in the same system call."""
    now = sleeps(pid)
    return now is not None and now[0] > before[0] and now[1] == before[1]


def unknown_words(scenarios, words):
    """A message naming each of `words` that no scenario's name holds (a
    typing mistake would otherwise run nothing and pass), or None."""
    unknown = [word for word in words if not any(word in name for name, _ in scenarios)]
    if not unknown:
        return None
    return f"no scenario's name holds {', '.join(repr(word) for word in unknown)}"


def run(program, scenarios, only=()):
    """Runs each scenario whose name holds one of the words `only` (all if
    none) against `program`, and prints how each went; gives up on the rest
    after MAX_STALLS stalls. Returns the exit status for the whole run: 2,
    running nothing, if a word is in no scenario's name."""
    global PROGRAM
    unknown = unknown_words(scenarios, only)
    if unknown:
        print(unknown, file=sys.stderr)
        return 2
    PROGRAM = program
    chosen = [(name, scenario) for name, scenario in scenarios
              if not only or any(word in name for word in only)]
    failures = 0
    stalls = 0
    ran = 0
    try:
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
                for live in list(LIVE):
                    live.abort()
    finally:
        end_tmux()
    print(f"{len(chosen) - failures} passed, {failures} failed")
    return 1 if failures else 0
