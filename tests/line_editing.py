#!/usr/bin/env python3
"""The number prompts' line editor as a user sees it: compound runs under a
shell in a tmux window, keys are sent as a terminal sends them, and the
checks read what tmux shows on its screen (capture-pane), so that a fault
in drawing shows even where the bytes look plausible.

Each step waits for what it needs on the screen; nothing sleeps and hopes.
The windows, the waits and the loop over the scenarios are
support/terminal_runner.py's: one tmux server for the whole run, a scratch
folder for each window, removed with it.

A row is a function of a Window `w`, decorated with @scenario, that types
(w.type_text, w.keys by tmux's key names, w.send_bytes, w.paste), waits for
what each key makes show (prompt, w.wait_for, w.wait_row) and checks what
came of it (report_shows, answer, w.ended), raising Failure; and a line in
SCENARIOS: its name and the function, in a lambda where the window needs
options (width; setup, shell commands before the program starts; run, a
prefix for it, such as "exec ").

usage: line_editing.py PROGRAM [WORD...]   (only the scenarios whose name
holds a WORD; a WORD that no name holds is an error, status 2); exits 77
(skipped) without tmux."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import terminal_runner  # noqa: E402
import transcripts as texts  # noqa: E402
from terminal_runner import Failure, asleep_again, have_tmux, run, sleeps, tmux  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
WIDTH = 80

PROMPT_PRESENT = texts.words(texts.prompt("f", 0))
PROMPT_RATE = texts.words(texts.prompt("f", 1))
PROMPT_YEARS = texts.words(texts.prompt("f", 2))
PROMPT_FUTURE = texts.words(texts.prompt("p", 0))
CONTINUE = texts.words(texts.CONTINUE)
EXIT_ITEM = texts.words(texts.AGAIN_LINES[3])
MENU_FIRST = texts.words(texts.MENU_LINES[0])
MENU_END = texts.words(texts.MENU_LINES[-1])
AGAIN_FIRST = texts.words(texts.AGAIN_LINES[0])
# The words before a value in the report.
PRESENT_IS = texts.value_prefix("f", 0)
FUTURE_IS = texts.value_prefix("f", 3)
RATE_IS = texts.value_prefix("i", 3)


class Window(terminal_runner.Window):
    """A shell in a tmux window of its own, with compound started in it. The
    shell writes the terminal's settings before and after the run, and the
    exit status, into files of the window's scratch folder: the last two by
    a command of their own once the program has ended (a stopped program
    would let a list of commands go on)."""

    def __init__(self, width=WIDTH, setup="", run=""):
        super().__init__(["env", "-i", "PS1=$ ", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "bash", "--norc",
                          "--noprofile"], width=width)
        self.type_text(f"{setup}stty -g > before; {run}{PROGRAM}\r")
        self.wait_for(MENU_END)

    def ended(self, expected):
        """Waits for the program to end, and checks that it ended with status
        `expected` and left the terminal with the settings it had before."""
        self.wait(lambda: self.cursor_row() == "$ |", "the shell's prompt")
        self.type_text("echo $? > status; stty -g > after\r")
        self.wait(lambda: os.path.exists(f"{self.dir}/after") and os.path.getsize(f"{self.dir}/after") > 0,
                  "the program to end")
        before = open(f"{self.dir}/before").read()
        after = open(f"{self.dir}/after").read()
        if before != after:
            raise Failure(f"terminal settings changed:\n  before {before}  after  {after}")
        status = int(open(f"{self.dir}/status").read())
        if status != expected:
            raise Failure(f"exit status {status}, not {expected}")

    def transcript(self):
        """What the run left on the screen, from the menu to the end."""
        rows = self.rows()
        start = next(i for i, r in enumerate(rows) if r.startswith(MENU_FIRST))
        end = next(i for i in range(start, len(rows)) if rows[i].startswith("$"))
        return rows[start:end]

    def after_a_signal_key(self, key):
        """Sends a key that sends the program a signal while it waits for a
        key, and waits until it has handled it and waits again: it has slept
        since, in the same system call as before where /proc shows it, with
        the terminal in key mode. The screen may show nothing of it."""
        pid = int(self.pane("pane_pid"))
        self.wait(lambda: sleeps(pid) is not None, "the program to wait for a key")
        before = sleeps(pid)
        self.keys(key)
        self.wait(lambda: asleep_again(pid, before) and self.key_mode(), f"the program to take {key} and wait again")


def scenario(function):
    """Runs `function` with a fresh window and closes the window after."""
    def with_window(**options):
        w = Window(**options)
        try:
            function(w)
        finally:
            w.close()
    with_window.__name__ = function.__name__
    return with_window


def prompt(w, text, count=1):
    w.wait_for(text, count)
    w.wait_row("|")


def answer(rows, text):
    """The value after `text` in the report lines."""
    values = [r[len(text):] for r in rows if r.startswith(text)]
    if not values:
        raise Failure(f"no line {text!r}")
    return values


def report_shows(w, keys, text, values):
    """Types the rest of the calculation, `keys`; checks the values its report
    gives after `text`, then leaves through "C.Exit the program"."""
    w.type_text(keys)
    w.wait_for(CONTINUE)
    got = answer(w.rows(), text)
    if got != values:
        raise Failure(f"the report gives {text!r} {got}, not {values}")
    finish(w)


def finish(w):
    """From the continue prompt: out through "C.Exit the program"."""
    w.type_text("xc")
    w.ended(1)


# Scenarios.

@scenario
def arrows_move_and_insert(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.type_text("1500")
    w.keys("Left", "Left")
    w.wait_row("15|00")
    w.type_text("0")
    w.wait_row("150|00")
    w.keys("Enter")
    prompt(w, PROMPT_RATE)
    rows = w.rows()
    if rows[rows.index(PROMPT_PRESENT) + 1] != "15000":
        raise Failure(f"the finished line shows {rows[rows.index(PROMPT_PRESENT) + 1]!r}")
    report_shows(w, "5\r10\r", PRESENT_IS, ["15000.00"])
    if any("\x1b" in r or "[D" in r for r in w.rows()):
        raise Failure("an arrow key showed on the screen")


@scenario
def keys_as_the_terminal_sends_them(w):
    # The bytes the terminal sends for each key, and what it draws of the
    # editor's answer: each key whose bytes are more than one control
    # character, once (what every key means is line_editor_test's tables).
    # Each: keys after "12 345", the row shown (then a '.' typed at the
    # cursor), then the line is cleared.
    cases = [
        (["Home"], "|12 345"),
        (["Home", "DC"], "|2 345"),  # Delete
        (["Home", "End"], "12 345|"),
        (["Home", "Right"], "1|2 345"),
        (["Left", "Left", "BSpace"], "12 |45"),
        (["C-Left"], "12 |345"),
        (["M-Left"], "12 |345"),
        (["C-a", "C-Right"], "12| 345"),
        (["M-b"], "12 |345"),
        (["C-a", "M-f"], "12| 345"),
        (["M-BSpace"], "12 |"),
        (["C-a", "M-d"], "| 345"),
        (["F1", "F5", "F12", "IC", "PPage", "NPage", "M-x", "S-Up", "M-Right"], "12 345|"),
        # Alt with an arrow as some terminals send it, ESC ESC [ D, in one
        # write as a terminal sends it: one key, none of it in the line. A
        # UTF-8 lead byte broken off by a digit: the digit is still typed.
        ([b"\x1b\x1b[D"], "12 345|"),
        ([b"\x1b\x1bOD"], "12 345|"),
        ([b"\xc35"], "12 3455|"),
    ]
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    for keys, row in cases:
        w.type_text("12 345")
        w.wait_row("12 345|")
        for key in keys:
            if isinstance(key, bytes) and key.isascii():
                w.type_text(key.decode())  # one write
            elif isinstance(key, bytes):
                w.send_bytes(key)  # a byte a write, maybe
            else:
                w.keys(key)
        w.type_text(".")  # shows once the keys before it are taken
        try:
            w.wait_row(row.replace("|", ".|"))
        except Failure as e:
            raise Failure(f"after {keys}: {e}") from None
        w.keys("End", "C-u")
        w.wait_row("|")
    # A UTF-8 letter is one character: one Backspace takes it whole.
    w.type_text("7é€")
    w.keys("BSpace", "Left", "BSpace")
    w.wait_row("|é")
    w.keys("C-k")
    report_shows(w, "1000\r5\r10\r", FUTURE_IS, ["1628.89"])


@scenario
def up_brings_back_the_last_numbers(w):
    w.type_text("i")
    prompt(w, PROMPT_PRESENT)
    w.type_text("1000\r")
    prompt(w, PROMPT_FUTURE)
    w.type_text("2000\r")
    prompt(w, PROMPT_YEARS)
    w.type_text("10\r")
    w.wait_for(CONTINUE)
    w.type_text("xa")  # repeat
    prompt(w, PROMPT_PRESENT, 2)
    for text in (PROMPT_PRESENT, PROMPT_FUTURE, PROMPT_YEARS):
        prompt(w, text, 2)
        w.keys("Up")
        w.wait_row({PROMPT_PRESENT: "1000|", PROMPT_YEARS: "10|"}.get(text, "2000|"))
        w.keys("Enter")
    w.wait_for(CONTINUE, 2)
    if answer(w.rows(), RATE_IS) != ["7.18", "7.18"]:
        raise Failure("Up and Enter did not repeat the calculation")
    # Again, now with a second line at the first prompt: Up twice goes back
    # to the first run's, Down comes forward, and past the newest gives back
    # what was being typed.
    w.type_text("xa")
    prompt(w, PROMPT_PRESENT, 3)
    w.type_text("500\r")
    prompt(w, PROMPT_FUTURE, 3)
    w.keys("Up")
    w.wait_row("2000|")
    w.keys("C-u")
    w.type_text("4000\r")
    prompt(w, PROMPT_YEARS, 3)
    w.type_text("1\r")
    w.wait_for(CONTINUE, 3)
    w.type_text("xa")
    prompt(w, PROMPT_PRESENT, 4)
    w.type_text("77")
    for key, row in (("Up", "500|"), ("Up", "1000|"), ("Up", "1000|"), ("Down", "500|"), ("Down", "77|"),
                     ("Down", "77|")):
        w.keys(key)
        w.wait_row(row)
    w.keys("Up", "Up")
    w.wait_row("1000|")
    w.keys("Enter")
    prompt(w, PROMPT_FUTURE, 4)
    w.keys("Up")
    w.wait_row("4000|")
    w.keys("Enter")
    prompt(w, PROMPT_YEARS, 4)
    w.keys("Up", "Up", "Down")
    w.wait_row("1|")
    w.keys("Enter")
    w.wait_for(CONTINUE, 4)
    if answer(w.rows(), FUTURE_IS)[-1] != "4000.00":
        raise Failure("the recalled lines were not given")
    finish(w)


@scenario
def stop_and_fg_keep_the_half_typed_number(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.type_text("123")
    w.keys("Left")
    w.wait_row("12|3")
    w.keys("C-z")
    w.wait_for("Stopped")
    w.wait_row("$ |")
    d = w.dir
    w.type_text("stty -g > stopped; fg\r")
    w.wait_row("12|3")  # drawn again below the shell's lines, cursor in place
    if open(f"{d}/stopped").read() != open(f"{d}/before").read():
        raise Failure("stopped with the terminal not in the user's settings")
    w.type_text("4")
    w.keys("End")
    report_shows(w, "0\r5\r10\r", PRESENT_IS, ["12430.00"])


@scenario
def a_long_line_scrolls_in_its_row_and_follows_the_width(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    digits = "".join(str(n) for n in range(1, 56))  # 101 digits, no run of them twice
    w.type_text(digits)
    _, y = w.cursor()
    w.wait(lambda: w.cursor_row().endswith(digits[-20:] + "|"), "the end of the long line")
    shown = w.visible_rows()[y].rstrip()
    if len(shown) > WIDTH - 1 or not digits.endswith(shown) or w.visible_rows()[y + 1].strip():
        raise Failure(f"the long line wrapped or lost its end: {shown!r}")
    w.keys("Home")
    w.wait_row("|" + digits[:WIDTH - 1])
    # Narrower: the line is drawn again in the new width, around the cursor.
    tmux("resize-window", "-t", w.name, "-x", "30")
    w.wait_row("|" + digits[:29])
    w.keys("End")
    w.wait(lambda: w.cursor_row().endswith(digits[-10:] + "|") and len(w.cursor_row()) <= 30, "the end in view")
    tmux("resize-window", "-t", w.name, "-x", "120")
    w.wait_row(digits + "|")
    w.keys("C-u")
    report_shows(w, "2000\r5\r10\r", PRESENT_IS, ["2000.00"])


@scenario
def a_calculation_typed_with_readline_s_keys(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.type_text("1 000")
    w.keys("C-Left", "BSpace")
    w.wait_row("1|000")
    w.keys("Enter")
    prompt(w, PROMPT_RATE)
    w.type_text("5x")
    w.keys("C-_")
    w.wait_row("|")
    w.type_text("5\r")
    prompt(w, PROMPT_YEARS)
    w.type_text("01")
    w.keys("C-t")
    w.wait_row("10|")
    report_shows(w, "\r", FUTURE_IS, ["1628.89"])


@scenario
def an_edit_to_a_recalled_number_lasts_until_enter(w):
    w.type_text("f")
    for number in ("1000", "2000"):
        prompt(w, PROMPT_PRESENT, 1 if number == "1000" else 2)
        w.type_text(number + "\r5\r10\r")
        w.wait_for(CONTINUE, 1 if number == "1000" else 2)
        w.type_text("xa")
    prompt(w, PROMPT_PRESENT, 3)
    w.keys("Up")
    w.wait_row("2000|")
    w.type_text("5")
    w.keys("Up")
    w.wait_row("1000|")
    w.keys("Down")
    w.wait_row("20005|")  # the edit is still there
    w.keys("Up", "Up", "Down", "BSpace", "BSpace")
    w.wait_row("200|")
    w.keys("Enter")
    prompt(w, PROMPT_RATE, 3)
    w.type_text("5\r10\r")
    w.wait_for(CONTINUE, 3)
    if answer(w.rows(), PRESENT_IS) != ["1000.00", "2000.00", "200.00"]:
        raise Failure(f"the recalled and edited line gave {answer(w.rows(), PRESENT_IS)}")
    w.type_text("xa")
    prompt(w, PROMPT_PRESENT, 4)
    for row in ("200|", "2000|", "1000|"):  # the recalled lines as they were given
        w.keys("Up")
        w.wait_row(row)
    w.keys("C-u")
    report_shows(w, "3\r5\r10\r", PRESENT_IS, ["1000.00", "2000.00", "200.00", "3.00"])


@scenario
def a_long_line_stays_whole_and_a_narrower_window_leaves_no_stray_row(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    line = "0" * 60 + "1234567890"  # 70 characters: the cursor in column 70
    w.type_text(line)
    w.wait_row(line + "|")
    tmux("resize-window", "-t", w.name, "-x", "30")
    no_stray_row(w, "00001234567890|")
    w.type_text("5")
    no_stray_row(w, "000012345678905|")
    w.keys("BSpace")
    no_stray_row(w, "00001234567890|")
    w.keys("Enter")
    prompt(w, PROMPT_RATE)
    rows = w.rows()  # rows the terminal wrapped, joined
    if rows[rows.index(PROMPT_PRESENT) + 1] != line:
        raise Failure(f"the finished line shows {rows[rows.index(PROMPT_PRESENT) + 1]!r}, not the whole line")
    report_shows(w, "5\r10\r", PRESENT_IS, ["1234567936.00"])


def no_stray_row(w, row):
    """The line is on the row under its prompt, shown as `row`, and no other
    row holds any of it."""
    w.wait_row(row)
    _, y = w.cursor()
    visible = [r.rstrip() for r in w.visible_rows()]
    if visible[y - 1] != PROMPT_PRESENT or any(visible[y + 1:]):
        raise Failure("rows around the line:\n" + "\n".join(visible[max(0, y - 3):]))


def one_column_runs():
    """The runs of characters from U+00A0 on that the editor takes, as its
    table (src/console/text/widths.inc) lists them: (first, last)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "console", "text", "widths.inc")
    with open(path, encoding="utf-8") as f:
        return [(int(a, 16), int(b, 16)) for a, b in re.findall(r"\{ 0x([0-9A-F]+), 0x([0-9A-F]+) \}", f.read())]


@scenario
def the_terminal_draws_each_character_taken_in_one_column(w):
    # The first and last character of each run the editor takes, and the one
    # before and after it, which it refuses: the row shows the first ones,
    # the cursor one column after each, as tmux draws them.
    taken, refused = [], []
    for first, last in one_column_runs():
        taken += sorted({first, last})
        refused += [c for c in (first - 1, last + 1) if c >= 0xA0 and not 0xD800 <= c <= 0xDFFF and c <= 0x10FFFF]
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    for start in range(0, len(taken), 60):
        batch = taken[start:start + 60]
        keys = "".join(chr(c) + (chr(refused[start + i]) if start + i < len(refused) else "")
                       for i, c in enumerate(batch))
        w.send_bytes(keys.encode())
        try:
            w.wait_row("".join(chr(c) for c in batch) + "|")
        except Failure as e:
            raise Failure(f"U+{batch[0]:04X} to U+{batch[-1]:04X}: {e}") from None
        w.keys("C-u")
        w.wait_row("|")
    # A mark drawn in no column is refused: Backspace then takes the 2, as
    # the row shows.
    w.type_text("12\u061c")
    w.keys("BSpace")
    w.type_text("0")
    w.wait_row("10|")
    report_shows(w, "\r5\r10\r", PRESENT_IS, ["10.00"])


@scenario
def widening_shows_the_line_at_once_and_narrowing_leaves_the_prompt(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    # 100 digits at 80 columns, then 13, then 80 again: the row shows as much
    # as 80 columns hold at once, the cursor in its middle.
    digits = "0123456789" * 10
    w.type_text(digits)
    w.wait_row(digits[40:] + "|")
    tmux("resize-window", "-t", w.name, "-x", "13")
    w.wait_row("456789|")
    tmux("resize-window", "-t", w.name, "-x", "80")
    w.wait_row(digits[61:] + "|")
    w.keys("C-u")
    w.wait_row("|")
    # Marks drawn in no column are refused, so that the rows the editor
    # counts after a narrowing are the terminal's, and the prompt stays.
    w.type_text("12345" + "\u061c" * 10 + digits[:40])
    w.wait_row("12345" + digits[:40] + "|")
    tmux("resize-window", "-t", w.name, "-x", "10")
    w.wait(lambda: w.cursor_row().endswith("789|") and len(w.cursor_row()) <= 10, "the line drawn again at 10 columns")
    rows = w.rows()
    if PROMPT_PRESENT not in rows:
        raise Failure("the prompt was written over:\n" + "\n".join(rows[-8:]))
    w.keys("C-u")
    report_shows(w, "2000\r5\r10\r", PRESENT_IS, ["2000.00"])


# A session as steps: the keys, and the text that shows once the program
# has taken them and waits again.
SESSION = [
    ("f", PROMPT_PRESENT),
    ("1000\r", PROMPT_RATE),
    ("5\r", PROMPT_YEARS),
    ("10\r", CONTINUE),
    ("x", "x" + AGAIN_FIRST),
    ("a", PROMPT_PRESENT),
    ("\x1b[A\r", PROMPT_RATE),
    ("\x1b[A\r", PROMPT_YEARS),
    ("2\x1b[D\x1b[D1\r", CONTINUE),
    ("y", "y" + AGAIN_FIRST),
    ("b", MENU_END),
    ("p", PROMPT_FUTURE),
    ("2000 5 10\r", CONTINUE),
    ("k", "k" + AGAIN_FIRST),
    ("c", None),
]


def typed_session(w):
    """The session typed step by step, each when the program waits for it."""
    for keys, shows in SESSION:
        seen = "\n".join(w.rows()).count(shows) if shows else 0
        w.type_text(keys)
        if shows:
            w.wait_for(shows, seen + 1)
    w.ended(1)
    return w.transcript()


@scenario
def pasting_a_session_shows_what_typing_shows(w):
    w.paste("".join(keys for keys, _ in SESSION))
    w.ended(1)
    pasted = w.transcript()
    typed_window = Window()
    try:
        typed = typed_session(typed_window)
    finally:
        typed_window.close()
    if pasted != typed:
        raise Failure("pasted and typed sessions differ:\n" + "\n".join(
            f"{a!r:40} {b!r}" for a, b in zip(pasted, typed) if a != b))
    if answer(pasted, FUTURE_IS) != ["1628.89", "1795.86", "2000.00"]:
        raise Failure(f"the pasted session gave {answer(pasted, 'Your future value is ')}")
    if answer(pasted, PRESENT_IS)[-1] != "1227.83":
        raise Failure("the pasted session's last calculation is wrong")


@scenario
def a_line_holds_4095_bytes(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.record()
    w.type_text("0" * 4094 + "1" + "2345")  # the last four refused
    w.wait(lambda: w.cursor_row().endswith("0001|"), "the end of the long line")
    w.keys("BSpace")
    w.type_text("7\r")
    w.wait_for(PROMPT_RATE)
    w.wait(lambda: PROMPT_RATE.encode() in w.written(), "the next prompt in the output")
    written = w.written()
    editing = written[:written.index(PROMPT_RATE.encode())]
    bells = editing.count(b"\a")
    if bells != 4:
        raise Failure(f"{bells} bells, not 4")
    # The editor draws with carriage return, backspace, spaces, text, the
    # bell and, at Enter, the line end only.
    others = set(editing) - set(b"\r\b\a\n 0123456789")
    if others:
        raise Failure(f"the editor wrote {sorted(others)}")
    report_shows(w, "5\r10\r", PRESENT_IS, ["7.00"])


@scenario
def keys_typed_ahead_are_edited_at_the_next_prompt(w):
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.type_text("1000\r5x\x7f")  # the next prompt's line, typed before it shows
    w.wait_for(PROMPT_RATE)
    w.wait_row("5|")
    w.type_text("\r10\rxb\x04")  # and keys for the key reads after the last line
    w.ended(0)  # Ctrl-D at the menu
    if answer(w.rows(), FUTURE_IS) != ["1628.89"]:
        raise Failure("a typed-ahead line was lost")


@scenario
def ctrl_d_on_an_empty_line_ends_the_input(w):
    w.type_text("n")
    prompt(w, PROMPT_PRESENT)
    w.type_text("5")
    w.keys("BSpace", "C-d")
    w.ended(0)


@scenario
def the_user_s_own_editing_characters(w):
    # Set by the shell before the run: erase '#', kill '@', word erase ^X.
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.type_text("12 34#.")
    w.wait_row("12 3.|")
    w.keys("C-x")
    w.wait_row("12 |")
    w.type_text("@")
    w.wait_row("|")
    report_shows(w, "1000\r5\r10\r", FUTURE_IS, ["1628.89"])


@scenario
def ctrl_z_with_no_shell_to_stop_for_leaves_the_editor_as_it_was(w):
    # Run in the shell's place, the program has no shell to stop for: the
    # system discards the stop. The editor must go on as before, in key mode.
    w.type_text("f")
    prompt(w, PROMPT_PRESENT)
    w.type_text("12")
    w.wait_row("12|")
    # Keys typed while the handler has the user's settings in place for the
    # stop would be echoed by the terminal, as at any stop.
    w.after_a_signal_key("C-z")
    w.type_text("34")
    w.keys("Left")
    w.type_text("5")
    w.wait_row("1235|4")
    w.type_text("\r")
    prompt(w, PROMPT_RATE)


SCENARIOS = [
    ("1500, Left, Left, 0: 15000", arrows_move_and_insert),
    ("Home, Delete, End, arrows, Alt and Ctrl keys as the terminal sends them; unused keys",
     keys_as_the_terminal_sends_them),
    ("Up and Down at each prompt", up_brings_back_the_last_numbers),
    ("Ctrl-Z and fg while typing", stop_and_fg_keep_the_half_typed_number),
    ("a long line, and resizing the window", a_long_line_scrolls_in_its_row_and_follows_the_width),
    ("a pasted session against a typed one", pasting_a_session_shows_what_typing_shows),
    ("a line of 4095 bytes, and the bell for more", a_line_holds_4095_bytes),
    ("keys typed ahead", keys_typed_ahead_are_edited_at_the_next_prompt),
    ("Ctrl-D on an empty line", ctrl_d_on_an_empty_line_ends_the_input),
    ("a calculation typed with readline's keys", a_calculation_typed_with_readline_s_keys),
    ("an edit to a recalled number lasts until Enter", an_edit_to_a_recalled_number_lasts_until_enter),
    ("a long line stays whole; a narrower window leaves no stray row",
     a_long_line_stays_whole_and_a_narrower_window_leaves_no_stray_row),
    ("each character taken is drawn in one column", the_terminal_draws_each_character_taken_in_one_column),
    ("widening shows the line at once; narrowing keeps the prompt",
     widening_shows_the_line_at_once_and_narrowing_leaves_the_prompt),
    ("Ctrl-Z where the system discards the stop",
     lambda: ctrl_z_with_no_shell_to_stop_for_leaves_the_editor_as_it_was(run="exec ")),
    ("the user's erase, kill and word-erase characters",
     lambda: the_user_s_own_editing_characters(setup="stty erase '#' kill '@' werase ^X; ")),
]


def main():
    unknown = terminal_runner.unknown_words(SCENARIOS, sys.argv[2:])
    if unknown:
        print(unknown, file=sys.stderr)
        return 2
    if not have_tmux():
        print("tmux is not installed: skipped")
        return 77
    return run(PROGRAM, SCENARIOS, sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
