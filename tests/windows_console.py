#!/usr/bin/env python3
"""The Windows program in a console, as a user at the keyboard sees it: keys
read one at a time without Enter, numbers typed in the console's own line
mode, Ctrl-C. Run under wine, whose console draws into a terminal here; tmux
is that terminal, and what it shows is what is checked.

    windows_console.py [--key-events KEY_EVENTS.exe] [emulator] PROGRAM.exe

KEY_EVENTS.exe (tests/windows/key_events.cpp) puts into its console the input
events of keys that cannot be typed into wine's console from a terminal, and
checks what the console layer reads of them. Exits 77 (skipped) when tmux is
not installed."""
import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import terminal_runner  # noqa: E402
import transcripts as texts  # noqa: E402
from terminal_runner import Failure, have_tmux, run  # noqa: E402

ARGUMENTS = sys.argv[1:]
KEY_EVENTS = None
if ARGUMENTS[:1] == ["--key-events"]:
    KEY_EVENTS, ARGUMENTS = ARGUMENTS[1], ARGUMENTS[2:]
COMMAND = ARGUMENTS
STATUS_CONTROL_C_EXIT = 0xC000013A
MENU_FIRST = texts.words(texts.MENU_LINES[0])
MENU_END = texts.words(texts.MENU_LINES[-1])
PROMPT_PRESENT = texts.words(texts.prompt("f", 0))
PROMPT_RATE = texts.words(texts.prompt("f", 1))


class Console(terminal_runner.Window):
    """The program in a fresh 80x24 window; its exit status is printed after
    it ends, so that the screen shows it too (the window stays)."""

    def __init__(self, command=None):
        program = " ".join(shlex.quote(part) for part in command or COMMAND)
        # bash, which goes on after Ctrl-C when the program it waits for
        # ends by its own choice, as it does at Ctrl-C under wine.
        super().__init__(["bash", "-c", f"WINEDEBUG=-all {program}; echo STATUS $?"], width=80, height=24,
                         cwd=os.getcwd())

    def screen(self):
        return "\n".join(self.rows())

    def wait_for_text(self, text, what, count=1):
        self.wait(lambda: self.screen().count(text) >= count, f"{text!r}: {what}")

    def typed(self, *steps):
        """Each step a key (tmux's name) and the row the cursor is on once the
        console has taken it: one key event at a time, as typed."""
        for key, row in steps:
            self.keys(key)
            self.wait_row(row)


CASES = []


def case(function):
    """A case: a function of a fresh Console, raising Failure."""
    def with_console():
        console = Console(getattr(function, "command", None))
        try:
            function(console)
        finally:
            console.close()
    CASES.append((function.__name__.replace("_", " "), with_console))
    return function


@case
def a_key_is_read_without_enter_and_a_number_is_edited_in_line_mode(console):
    console.wait_for_text(MENU_END, "the main menu")
    console.keys("f")
    console.wait_for_text(PROMPT_PRESENT, "the first prompt after the key f alone")
    # The console's line mode: typing is echoed, Backspace corrects it.
    console.typed(("1", "1|"), ("0", "10|"), ("0", "100|"), ("9", "1009|"), ("BSpace", "100|"), ("0", "1000|"))
    console.keys("Enter")
    console.wait_for_text(PROMPT_RATE, "the second prompt")
    console.typed(("5", "5|"), ("Enter", "|"), ("1", "1|"), ("0", "10|"))
    console.keys("Enter")
    console.wait_for_text(texts.words(texts.value_line("f", 0, "1000.00")), "the corrected number in the report")
    console.wait_for_text(texts.words(texts.value_line("f", 3, "1628.89")), "the answer")


@case
def a_non_ascii_key_is_one_key_and_is_echoed_in_utf8(console):
    console.wait_for_text(MENU_END, "the main menu")
    console.keys("f")
    for prompt in range(3):
        console.wait_for_text(texts.words(texts.prompt("f", prompt)), f"prompt {prompt + 1}")
        console.typed(("0", "0|"))
        console.keys("Enter")
    console.wait_for_text(texts.words(texts.CONTINUE), "the report")
    console.keys("é")
    console.wait_for_text("é" + texts.words(texts.AGAIN_LINES[0]), "the key shown before the follow-up menu")
    console.keys("c")
    console.wait_for_text("STATUS 1", "the end by C")


@case
def an_arrow_or_function_key_is_one_key(console):
    console.wait_for_text(MENU_END, "the main menu")
    # Each key shows the menu again, once: four menus in all.
    for menus, key in enumerate(("Left", "F5", "Up"), start=2):
        console.keys(key)
        console.wait_for_text(MENU_FIRST, f"the menu again after {key}", menus)
    console.keys("f")
    console.wait_for_text(PROMPT_PRESENT, "a dialog right after the three keys")
    if console.screen().count(MENU_FIRST) != 4:
        raise Failure(f"{console.screen().count(MENU_FIRST)} menus, not 4: {console.last_rows()}")


@case
def ctrl_c_ends_the_program_as_the_system_ends_it(console):
    console.wait_for_text(MENU_END, "the main menu")
    console.keys("f")
    console.wait_for_text(PROMPT_PRESENT, "the first prompt")
    console.keys("C-c")
    # An exit status is a byte here: the low byte of the Windows status.
    console.wait_for_text(f"STATUS {STATUS_CONTROL_C_EXIT & 0xFF}", "the end by Ctrl-C")


def key_events_are_read_as_the_keys_they_make(console):
    """KEY_EVENTS.exe, run by the same emulator, checks itself."""
    console.wait_for_text("STATUS", "the key events' checks")
    screen = console.screen()
    if "STATUS 0" not in screen or "all passed" not in screen:
        raise Failure(console.last_rows())


def main():
    if KEY_EVENTS:
        key_events_are_read_as_the_keys_they_make.command = COMMAND[:-1] + [KEY_EVENTS]
        case(key_events_are_read_as_the_keys_they_make)
    if not have_tmux():
        print("skipped: tmux is not installed")
        return 77
    return run(COMMAND[-1], CASES, ())


if __name__ == "__main__":
    sys.exit(main())
