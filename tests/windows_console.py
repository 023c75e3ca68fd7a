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
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import transcripts as texts  # noqa: E402

ARGUMENTS = sys.argv[1:]
KEY_EVENTS = None
if ARGUMENTS[:1] == ["--key-events"]:
    KEY_EVENTS, ARGUMENTS = ARGUMENTS[1], ARGUMENTS[2:]
COMMAND = ARGUMENTS
STALL = 5.0  # seconds without the awaited text before a case fails
STATUS_CONTROL_C_EXIT = 0xC000013A
MENU_FIRST = texts.words(texts.MENU_LINES[0])
MENU_END = texts.words(texts.MENU_LINES[-1])
PROMPT_PRESENT = texts.words(texts.prompt("f", 0))
PROMPT_RATE = texts.words(texts.prompt("f", 1))


class Console:
    """The program in a fresh 80x24 window of a tmux server of its own; its
    exit status is printed after it ends, so that the screen shows it too."""

    def __init__(self, name, command=None):
        self.socket = f"compound-windows-console-{os.getpid()}-{name}"
        program = " ".join(shlex.quote(part) for part in command or COMMAND)
        self.tmux("new-session", "-d", "-x", "80", "-y", "24",
                  f"WINEDEBUG=-all {program}; echo STATUS $?; sleep 600")

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket, *arguments], check=True,
                              capture_output=True, text=True).stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-S", "-")

    def wait_for(self, text, what):
        deadline = time.monotonic() + STALL
        while time.monotonic() < deadline:
            if text in self.screen():
                return
            time.sleep(0.05)
        raise AssertionError(f"{what}: waited for {text!r}; the screen shows:\n{self.screen()}")

    def keys(self, *keys):
        for key in keys:
            self.tmux("send-keys", key)
            time.sleep(0.1)  # one key event at a time, as typed


CASES = []


def case(function):
    CASES.append(function)
    return function


@case
def a_key_is_read_without_enter_and_a_number_is_edited_in_line_mode(console):
    console.wait_for(MENU_END, "the main menu")
    console.keys("f")
    console.wait_for(PROMPT_PRESENT, "the first prompt after the key f alone")
    # The console's line mode: typing is echoed, Backspace corrects it.
    console.keys("1009", "BSpace", "0", "Enter")
    console.wait_for(PROMPT_RATE, "the second prompt")
    console.keys("5", "Enter", "10", "Enter")
    console.wait_for(texts.words(texts.value_line("f", 0, "1000.00")), "the corrected number in the report")
    console.wait_for(texts.words(texts.value_line("f", 3, "1628.89")), "the answer")


@case
def a_non_ascii_key_is_one_key_and_is_echoed_in_utf8(console):
    console.keys("f", "1", "Enter", "0", "Enter", "0", "Enter")
    console.wait_for(texts.words(texts.CONTINUE), "the report")
    console.keys("é")
    console.wait_for("é" + texts.words(texts.AGAIN_LINES[0]), "the key shown before the follow-up menu")
    console.keys("c")
    console.wait_for("STATUS 1", "the end by C")


@case
def an_arrow_or_function_key_is_one_key(console):
    console.wait_for(MENU_END, "the main menu")
    console.keys("Left", "F5", "Up")
    # Each key shows the menu again, once: four menus in all.
    deadline = time.monotonic() + STALL
    while console.screen().count(MENU_FIRST) < 4 and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.3)
    assert console.screen().count(MENU_FIRST) == 4, console.screen()
    console.keys("f")
    console.wait_for(PROMPT_PRESENT, "a dialog right after the three keys")


@case
def ctrl_c_ends_the_program_as_the_system_ends_it(console):
    console.keys("f")
    console.wait_for(PROMPT_PRESENT, "the first prompt")
    console.keys("C-c")
    # An exit status is a byte here: the low byte of the Windows status.
    console.wait_for(f"STATUS {STATUS_CONTROL_C_EXIT & 0xFF}", "the end by Ctrl-C")


def key_events_are_read_as_the_keys_they_make(console):
    """KEY_EVENTS.exe, run by the same emulator, checks itself."""
    console.wait_for("STATUS", "the key events' checks")
    screen = console.screen()
    assert "STATUS 0" in screen and "all passed" in screen, screen


def main():
    if KEY_EVENTS:
        key_events_are_read_as_the_keys_they_make.command = COMMAND[:-1] + [KEY_EVENTS]
        CASES.append(key_events_are_read_as_the_keys_they_make)
    if shutil.which("tmux") is None:
        print("skipped: tmux is not installed")
        return 77
    failures = 0
    for function in CASES:
        console = Console(function.__name__, getattr(function, "command", None))
        try:
            function(console)
            print(f"ok   {function.__name__}")
        except AssertionError as error:
            failures += 1
            print(f"FAIL {function.__name__}: {error}")
        finally:
            console.close()
    print(f"{len(CASES) - failures} of {len(CASES)} passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
