#!/usr/bin/env python3
"""compound in a pseudo-terminal, under a small job-control shell of our own:
echo and line editing, keys read alone, and the terminal handed back exactly
as it was found on every way out, signals and job control included.

Each step waits for what it needs (a text on the screen, the terminal in key
mode or in line mode, a report from the shell); the runner in
support/terminal_runner.py says how. `s = Session()` starts the program in a
fresh pseudo-terminal, `s.expect(text)` waits for text on the screen,
`s.key(...)` and `s.line(...)` type once the program reads a key or a line,
`s.end(kind, value)` checks how it ended.

usage: terminal_sessions.py PROGRAM [WORD...]   (only the scenarios whose
name holds a WORD; a WORD that no name holds is an error, status 2)"""
import contextlib
import os
import signal
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import transcripts as texts  # noqa: E402
from terminal_runner import LFLAG, STEP_LIMIT, Failure, Session, describe, run, running  # noqa: E402

MENU_END = texts.on_terminal(texts.MENU_LINES[-1])
CONTINUE = texts.on_terminal(texts.CONTINUE.lstrip(b"\n"))
AGAIN = texts.on_terminal(texts.AGAIN_LINES[0])
PRESENT_PROMPT = texts.on_terminal(texts.prompt("f", 0))  # the first of f, i and n


def menu(s):
    s.expect(MENU_END)


@contextlib.contextmanager
def output_file():
    """A scratch file for the program's standard output: its descriptor, and
    a function that reads what is in it; removed afterwards."""
    out, path = tempfile.mkstemp(prefix="compound-terminal-test-")

    def written():
        with open(path, "rb") as f:
            return f.read()
    try:
        yield out, written
    finally:
        os.close(out)
        os.unlink(path)


# Scenarios. Each returns nothing and raises Failure.

def session_with_echo_and_editing():
    s = Session()
    menu(s)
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
    menu(s)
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
    menu(s)
    s.key(b"\x04")
    s.end("exited", 0)
    if not s.screen.endswith(MENU_END + b"\r\n"):
        raise Failure(f"the line was not ended at the end of input: {s.screen[-40:]!r}")


def end_of_input_at_a_number_prompt():
    s = Session()
    menu(s)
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
        raise Failure(f"typed-ahead session lost keys: ...{s.screen[-600:]!r}")


def arrow_and_utf8_keys_are_one_key_each():
    s = Session()
    menu(s)
    s.key(b"\x1b[A")  # up arrow: the menu once more, not three times
    menu(s)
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
    menu(s)
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    s.line(b"10")
    s.expect(b"10")
    s.signal(signal.SIGCONT)  # a signal with a handler, mid-line
    os.write(s.master, b"00 5 10\r")
    s.expect(texts.value_line("f", 0, "1000.00"))
    s.key(b"x")
    s.key(b"c")
    s.end("exited", 1)


def stop_and_continue(how):
    s = Session()
    menu(s)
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

    menu(s)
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


STOPS_AT_ONCE = 200  # rounds of fg and a stop at once, half at a key read, half at a number


def stopped_at_once_after_fg():
    """fg, then a stop at once, again and again: Ctrl-Z or kill -TSTP the
    moment the program runs again, or kill -TSTP the moment its terminal is
    back in key mode; at a key read and while a number is typed. However soon
    the stop comes, it finds the terminal as the user had it."""
    s = Session()
    rounds = 0

    def at_once(condition, what):
        """Polls without a pause, so that the stop follows within
        microseconds of what it waits for."""
        deadline = time.monotonic() + STEP_LIMIT
        while not condition():
            if time.monotonic() > deadline:
                raise Failure(f"round {rounds}: {what} did not come within {STEP_LIMIT:g} s")

    def key_mode():
        return not termios.tcgetattr(s.master)[LFLAG] & (termios.ICANON | termios.ECHO)

    def stopped(where):
        kind, sig, settings = s.report()
        if (kind, sig) != ("stopped", signal.SIGTSTP):
            raise Failure(f"round {rounds} ({where}): the program {describe((kind, sig))}")
        if settings != s.before:
            raise Failure(f"round {rounds} ({where}): stopped with the terminal in key mode")

    def stop_at_once_after_fg(where, count):
        nonlocal rounds
        s.wait_mode(key_mode=True)
        os.write(s.master, b"\x1a")
        stopped(where)
        for _ in range(count):
            rounds += 1
            s.command(b"fg")
            at_once(lambda: running(s.pid), "the program running again")
            if rounds % 3 == 0:
                os.write(s.master, b"\x1a")
            elif rounds % 3 == 1:
                os.kill(s.pid, signal.SIGTSTP)
            else:
                at_once(key_mode, "key mode")
                os.kill(s.pid, signal.SIGTSTP)
            stopped(where)
        s.command(b"fg")

    menu(s)
    stop_at_once_after_fg("at the main menu", STOPS_AT_ONCE // 2)
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    s.line(b"12")
    s.expect(b"12")
    stop_at_once_after_fg("at a number prompt", STOPS_AT_ONCE - STOPS_AT_ONCE // 2)
    s.line(b"34 5 10\r")
    s.expect(texts.value_line("f", 0, "1234.00") + b"\r\n")
    s.expect(CONTINUE)
    s.key(b"x")
    s.key(b"c")
    s.end("exited", 1)


def ignored_from_the_start(sig):
    """Started with `sig` ignored, as nohup or a script's job in the background
    starts a program: the signal stays ignored, at a key read and while a
    number is typed."""
    def scenario():
        s = Session(ignore=(sig,))
        menu(s)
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
        menu(s)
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
    menu(s)
    s.wait_mode(key_mode=True)
    os.close(s.master)
    s.master = os.open("/dev/null", os.O_RDONLY)  # keeps close() and the pump simple
    # Linux sends SIGHUP only to the session leader (here the mini shell),
    # so the program may instead see its read fail: status 2.
    kind, value, _ = s.report()
    if (kind, value) not in (("exited", 2), ("signaled", signal.SIGHUP)):
        raise Failure(f"after hang-up: {kind} {value}")
    s.close()


def hang_up_while_typing_a_number():
    # The window closes while the program's own editor waits for a key.
    s = Session()
    menu(s)
    s.key(b"f")
    s.expect(PRESENT_PROMPT)
    s.line(b"12")
    s.expect(b"12")
    os.close(s.master)
    s.master = os.open("/dev/null", os.O_RDONLY)
    kind, value, _ = s.report()
    if (kind, value) not in (("exited", 2), ("signaled", signal.SIGHUP)):
        raise Failure(f"after hang-up: {kind} {value}")
    s.close()


def bytes_read_past_a_key_are_the_next_keys():
    """ESC ESC f at the menu is ESC, then Alt-f: the menu twice more; a
    UTF-8 lead byte cut short by c after the report shows nothing, and the c
    is the follow-up menu's key."""
    s = Session()
    menu(s)
    s.key(b"\x1b\x1bf")
    menu(s)
    menu(s)
    s.key(b"f")
    s.line(b"1000 5 10\r")
    s.expect(CONTINUE)
    s.key(b"\xe2c")
    s.end("exited", 1)
    if s.screen.count(MENU_END) != 3:
        raise Failure(f"the menu was printed {s.screen.count(MENU_END)} times, not 3")
    if not s.screen.endswith(CONTINUE + AGAIN + texts.on_terminal(b"".join(texts.AGAIN_LINES[1:]))):
        raise Failure(f"something of the cut-short key showed: {s.screen[-120:]!r}")


LONG_KEY = b"\x1b[1;2;3;4;5;6;7;8;9;10~"  # 24 bytes, more than a key's bytes kept


def a_long_escape_sequence_typed_ahead_is_one_key():
    # Before the program shows anything: the session after it must go on.
    s = Session()
    os.write(s.master, LONG_KEY + b"f1000\r5\r10\r" + LONG_KEY + b"c")
    s.end("exited", 1)
    if texts.value_line("f", 3, "1628.89") not in s.screen or s.screen.count(MENU_END) != 2:
        raise Failure(f"the escape sequence was more than one key: {s.screen.count(MENU_END)} menus")


def end_of_file_key_undefined():
    # stty eof undef: Ctrl-D is a key like any other, at the menu too.
    s = Session(settings=lambda attrs: attrs[6].__setitem__(termios.VEOF, b"\0"))
    menu(s)
    s.key(b"\x04")
    menu(s)
    s.key(b"c")
    menu(s)
    s.keys("C-c")
    s.end("signaled", signal.SIGINT)


def keys_a_line_read_brought_in():
    """A terminal without ICANON (stty -icanon) hands over all that was typed
    to the number read, with the output into a file: the key reads take the
    rest, whole keys as from the terminal, and nothing of them is written."""
    def no_line_mode(attrs):
        attrs[LFLAG] &= ~termios.ICANON
        attrs[6][termios.VMIN] = 1
        attrs[6][termios.VTIME] = 0
    with output_file() as (out, written):
        s = Session(stdout_fd=out, settings=no_line_mode)
        s.key(b"f")
        s.line(b"1000 5 10\r" + LONG_KEY + b"c")
        s.end("exited", 1)
        shown = written()
    if not shown.endswith(texts.CONTINUE + texts.AGAIN) or texts.value_line("f", 3, "1628.89") not in shown:
        raise Failure(f"the keys after the line were not taken whole: ...{shown[-200:]!r}")


def a_terminal_left_non_blocking(output_into_a_file):
    """Another program sharing the terminal left it non-blocking: a key read
    and a line read wait for their keys all the same, and whatever is
    written gets out."""
    def scenario():
        with output_file() as (out, written):
            s = Session(stdout_fd=out if output_into_a_file else None, nonblocking=True)
            s.key(b"f")
            s.line(b"1000 5 10\r")
            s.key(b"x")
            s.key(b"c")
            s.end("exited", 1)
            shown = written() if output_into_a_file else s.screen
        if texts.value_line("f", 3, "1628.89") not in shown:
            raise Failure(f"the session did not get through: ...{shown[-200:]!r}")
    return scenario


def continued_while_waiting_in_line_mode():
    """With the output into a file, numbers are typed in the terminal's own
    line mode: a continue at a key read keeps key mode for that read, and
    one while a number is typed leaves the user's line mode as it is."""
    with output_file() as (out, written):
        s = Session(stdout_fd=out)
        s.wait_mode(key_mode=True)
        s.signal(signal.SIGCONT)
        s.key(b"f")
        s.line(b"10")
        s.expect(b"10")  # echoed by the terminal
        s.signal(signal.SIGCONT)
        s.line(b"00 5 10\r")
        s.expect(b"00 5 10\r\n")
        s.key(b"x")
        s.key(b"c")
        s.end("exited", 1)
        shown = written()
    if texts.value_line("f", 0, "1000.00") not in shown:
        raise Failure(f"the number typed around the continue was lost: ...{shown[-200:]!r}")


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
    with output_file() as (out, written):
        s = Session(stdout_fd=out)

        def wait_in_file(text):
            s.wait_for(f"{text!r} in the output file", lambda: True if text in written() else None)

        wait_in_file(texts.MENU_LINES[-1])  # flushed before the wait
        s.key(b"f")
        wait_in_file(texts.prompt("f", 0))
        s.line(b"1000 5 10\r")
        wait_in_file(texts.CONTINUE.lstrip(b"\n"))
        s.key(b"x")
        wait_in_file(b"x" + texts.AGAIN_LINES[0])
        s.key(b"\x04")
        s.end("exited", 0)
        if not written().endswith(b"C.Exit the program\n"):
            raise Failure("wrote more than the dialog into a file at the end of input")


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
    (f"fg, then Ctrl-Z or kill -TSTP at once, {STOPS_AT_ONCE} times", stopped_at_once_after_fg),
    ("Ctrl-C at a key read", killed("ctrl-c", "key")),
    ("Ctrl-C while typing a number", killed("ctrl-c", "number")),
    ("Ctrl-\\ at a key read", killed("ctrl-\\", "key")),
    ("TERM at a key read", killed(signal.SIGTERM, "key")),
    ("HUP at a key read", killed(signal.SIGHUP, "key")),
    ("QUIT while typing a number", killed(signal.SIGQUIT, "number")),
    ("SEGV at a key read", killed(signal.SIGSEGV, "key")),
    ("ABRT at a key read", killed(signal.SIGABRT, "key")),
    ("the terminal hangs up", hang_up),
    ("the terminal hangs up while a number is typed", hang_up_while_typing_a_number),
    ("HUP while typing a number", killed(signal.SIGHUP, "number")),
    ("ESC ESC f at the menu, a cut-short UTF-8 key after the report", bytes_read_past_a_key_are_the_next_keys),
    ("an escape sequence of 24 bytes typed ahead", a_long_escape_sequence_typed_ahead_is_one_key),
    ("stty eof undef, then Ctrl-D at the menu", end_of_file_key_undefined),
    ("stty -icanon, output into a file: keys a line read brought in", keys_a_line_read_brought_in),
    ("a terminal left non-blocking", a_terminal_left_non_blocking(False)),
    ("a terminal left non-blocking, output into a file", a_terminal_left_non_blocking(True)),
    ("a continue at a key read and at a number, output into a file", continued_while_waiting_in_line_mode),
    ("started with TERM ignored", ignored_from_the_start(signal.SIGTERM)),
    ("started with HUP ignored", ignored_from_the_start(signal.SIGHUP)),
    ("started with INT ignored", ignored_from_the_start(signal.SIGINT)),
    ("started with QUIT ignored", ignored_from_the_start(signal.SIGQUIT)),
    ("started with TSTP ignored", ignored_from_the_start(signal.SIGTSTP)),
    ("input from a pipe, output on the terminal", input_from_a_pipe_output_on_the_terminal),
    ("input from the terminal, output into a file", input_from_the_terminal_output_into_a_file),
]



if __name__ == "__main__":
    sys.exit(run(sys.argv[1], SCENARIOS, sys.argv[2:]))
