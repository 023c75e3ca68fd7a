#!/usr/bin/env python3
"""The page, build/web/compound.html, in headless Chromium with the network
cut (support/devtools.py): the scripted sessions of the pipe transcripts
typed as key events give the same report lines and exit status, and the
program writes every line of them, byte for byte; the line
editor's keys; the end of the program and starting it again; a resize; the
widths the terminal draws characters in; a calculation composed on a phone's
on-screen keyboard, under touch emulation; what screen readers, the keyboard
alone and a dark or light preference get; and the page served by a static
server. Every row checks that the page asked for nothing but itself, broke
no rule of its content security policy and threw no exception. Screenshots
go beside the page: screenshot.png, screenshot-phone.png.

A row is a function of a Screen `s`, whose page is freshly loaded, that types
(s.page.type, s.page.keys) and waits for what shows (s.wait_for, s.wait_row,
s.ended), raising Failure.

usage: web_page.py PAGE [WORD...]   (only the rows whose name holds a WORD)"""
import base64
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import transcripts as texts  # noqa: E402
from devtools import Browser, Failure  # noqa: E402

PAGE = os.path.abspath(sys.argv[1])
URL = "file://" + PAGE
SCREENSHOTS = os.path.dirname(PAGE)

MENU_END = texts.words(texts.MENU_LINES[-1])
CONTINUE = texts.words(texts.CONTINUE)
AGAIN_FIRST = texts.words(texts.AGAIN_LINES[0])
PROMPT_PRESENT = texts.words(texts.prompt("f", 0))
PROMPT_RATE = texts.words(texts.prompt("f", 1))
PROMPT_YEARS = texts.words(texts.prompt("f", 2))
FUTURE_IS = texts.value_prefix("f", 3)
PRESENT_IS = texts.value_prefix("f", 0)
# Every report's value lines begin with one of these.
VALUE_PREFIXES = sorted({texts.value_prefix(kind, i) for kind in texts.DIALOGS for i in range(4)})

# The terminal's rows, a row the terminal wrapped joined to the one before,
# without the spaces at their ends (as a screen shows them).
ROWS = """(() => {
  const buffer = compound.terminal.buffer.active;
  const rows = [];
  for (let i = 0; i < buffer.length; i++) {
    const line = buffer.getLine(i);
    const next = buffer.getLine(i + 1);
    const text = line.translateToString(!(next && next.isWrapped));
    if (line.isWrapped && rows.length) rows[rows.length - 1] += text; else rows.push(text);
  }
  const shown = rows.map((row) => row.replace(/ +$/, ''));
  while (shown.length && shown[shown.length - 1] === '') shown.pop();
  return shown;
})()"""
# The row the cursor is on, as it shows, with "|" where the cursor is.
CURSOR_ROW = """(() => {
  const buffer = compound.terminal.buffer.active;
  const text = buffer.getLine(buffer.baseY + buffer.cursorY).translateToString(true).replace(/ +$/, '');
  return text.padEnd(buffer.cursorX).slice(0, buffer.cursorX) + '|' + text.slice(buffer.cursorX);
})()"""
# The rows on the screen, each as it shows.
VISIBLE = """(() => {
  const buffer = compound.terminal.buffer.active;
  const rows = [];
  for (let i = 0; i < compound.terminal.rows; i++) {
    rows.push(buffer.getLine(buffer.viewportY + i).translateToString(true).replace(/ +$/, ''));
  }
  return rows;
})()"""


class Screen:
    """The page in the browser's tab, loaded afresh."""

    def __init__(self, page, url=URL):
        self.page = page
        page.requests.clear()
        page.refused.clear()
        page.exceptions.clear()
        page.navigate(url)
        self.url = url
        page.wait("window.compound !== undefined && compound.idle", "the page to load")
        self.wait_for(MENU_END)

    def rows(self):
        return self.page.evaluate(ROWS)

    def text(self):
        return "\n".join(self.rows())

    def idle(self):
        """Waits until the program waits for a key or has ended, and the
        terminal has all it wrote."""
        self.page.wait("compound.idle", "the program to wait for a key")

    def wait_for(self, text, count=1):
        """Waits until `text` shows `count` times."""
        end = time.monotonic() + 30
        while self.text().count(text) < count:
            if time.monotonic() > end:
                raise Failure(f"{text!r} did not show {count} time(s); the screen ends with:\n"
                              + "\n".join(self.rows()[-12:]))
            time.sleep(0.01)

    def cursor_row(self):
        return self.page.evaluate(CURSOR_ROW)

    def wait_row(self, row):
        """Waits until the cursor's row is `row` ("|" for the cursor)."""
        end = time.monotonic() + 10
        while True:
            self.idle()
            got = self.cursor_row()
            if got == row:
                return
            if time.monotonic() > end:
                raise Failure(f"the cursor's row is {got!r}, not {row!r}")
            time.sleep(0.01)

    def until(self, condition, what, timeout=10):
        end = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > end:
                raise Failure(f"waited {timeout} s for {what}")
            time.sleep(0.01)

    def prompt(self, text, count=1):
        self.wait_for(text, count)
        self.wait_row("|")

    def ended(self, status):
        """Waits for the end of the program; checks its status, and that
        the page says so."""
        self.page.wait("compound.status !== null", "the program to end")
        self.idle()
        got = self.page.evaluate("compound.status")
        if got != status:
            raise Failure(f"the program ended with status {got}, not {status}")
        said = self.page.evaluate("document.getElementById('status').textContent")
        if f"ended with status {status}." not in said or self.page.evaluate("document.getElementById('again').hidden"):
            raise Failure(f"the page says {said!r} at the end, and shows no button to start again")

    def values(self, prefix):
        """The values after `prefix` in the report lines on the screen."""
        return [row[len(prefix):] for row in self.rows() if row.startswith(prefix)]

    def report_shows(self, keys, prefix, values):
        """Types the rest of a calculation; checks its report's values after
        `prefix`, then leaves through "C.Exit the program"."""
        reports = self.text().count(CONTINUE)
        self.page.type(keys)
        self.wait_for(CONTINUE, reports + 1)
        if self.values(prefix) != values:
            raise Failure(f"the report gives {prefix!r} {self.values(prefix)}, not {values}")
        self.page.type("xc")
        self.ended(1)

    def clean(self):
        """The page asked for nothing but what it may, and nothing went wrong
        in it."""
        asked = [url for url in self.page.requests if not self.page.allowed(url)]
        if asked or self.page.refused:
            raise Failure(f"the page asked for {[url[:80] for url in asked + self.page.refused]}")
        violations = self.page.evaluate("window.policy_violations")
        if violations:
            raise Failure(f"the page broke its content security policy: {violations}")
        if self.page.exceptions:
            raise Failure(f"errors in the page: {[e[:300] for e in self.page.exceptions]}")

    def screenshot(self, name):
        shot = self.page.call("Page.captureScreenshot", format="png")
        with open(os.path.join(SCREENSHOTS, name), "wb") as file:
            file.write(base64.b64decode(shot["data"]))


# The scripted sessions of the pipe transcripts, typed.

def report_lines(text):
    return [line for line in text.splitlines() if line.startswith(tuple(VALUE_PREFIXES))]


# Keeps every byte the program writes, in window.written.
RECORD = """(() => {
  window.written = [];
  const write = compound.terminal.write.bind(compound.terminal);
  compound.terminal.write = (data, done) => {
    for (const b of data) window.written.push(b);
    return write(data, done);
  };
})()"""


def in_order(lines, written):
    """The first of `lines` not found in `written` after the one before it."""
    at = 0
    for line in lines:
        found = written.find(line, at)
        if found < 0:
            return line
        at = found + len(line)
    return None


def session(name, stdin, expected, status):
    def typed(s):
        s.page.evaluate("compound.terminal.options.scrollback = 100000")
        s.page.evaluate(RECORD)
        s.page.type(stdin.decode())
        s.idle()
        if s.page.evaluate("compound.status") is None:
            # The end of the input, as a terminal gives it: a line not ended
            # is ended with Enter, then Ctrl-D.
            if s.page.evaluate("compound.editing") and s.cursor_row() != "|":
                s.page.key("Enter")
                s.idle()
            if s.page.evaluate("compound.status") is None:
                s.page.key("d", "Ctrl")
        s.page.wait("compound.status !== null", "the program to end")
        got = s.page.evaluate("compound.status")
        if got != status:
            raise Failure(f"ended with status {got}, not {status}")
        shown, wanted = report_lines(s.text()), report_lines(expected.decode())
        if shown != wanted:
            first = next((i for i, (a, b) in enumerate(zip(shown, wanted)) if a != b), min(len(shown), len(wanted)))
            raise Failure(f"{len(shown)} report lines, {len(wanted)} in the transcript; from line {first}:"
                          f" {shown[first:first + 3]} against {wanted[first:first + 3]}")
        # Every line of the transcript after the first menu (shown before
        # the recording starts) is among what the program wrote, byte for
        # byte and in order, with what the line editor drew in between.
        missing = in_order([line + b"\n" for line in expected[len(texts.MENU):].split(b"\n")[:-1] if line],
                           bytes(s.page.evaluate("window.written")))
        if missing:
            raise Failure(f"the program did not write {missing!r} where the transcript has it")
    typed.__name__ = f"session: {name}"
    return typed


# The line editor.

def arrows_move_and_insert(s):
    s.page.type("f")
    s.prompt(PROMPT_PRESENT)
    s.page.type("1500")
    s.page.keys("Left", "Left")
    s.wait_row("15|00")
    s.page.type("0")
    s.wait_row("150|00")
    s.page.key("Enter")
    s.prompt(PROMPT_RATE)
    s.report_shows("5\n10\n", PRESENT_IS, ["15000.00"])
    if any("\x1b" in row or "[D" in row for row in s.rows()):
        raise Failure("an arrow key showed on the screen")


def editing_keys_do_what_they_say(s):
    # Each: keys after "12 345", the row shown (then a '.' typed at the
    # cursor); then the line is cleared. The keys as xterm.js sends them.
    # Ctrl-W and Ctrl-T are not here: in a browser's tab they close it and
    # open another, and never reach the page; Alt-Backspace erases a word.
    cases = [
        (["Home"], "|12 345"),
        (["Home", "Delete"], "|2 345"),
        (["Home", ("d", "Ctrl")], "|2 345"),
        (["Home", "End"], "12 345|"),
        ([("a", "Ctrl"), ("f", "Ctrl"), ("f", "Ctrl"), ("e", "Ctrl")], "12 345|"),
        ([("b", "Ctrl"), ("b", "Ctrl"), "Backspace"], "12 |45"),
        ([("b", "Ctrl"), ("b", "Ctrl"), ("h", "Ctrl")], "12 |45"),
        (["Left", ("u", "Ctrl")], "|5"),
        (["Home", "Right", ("k", "Ctrl")], "1|"),
        (["F1", "F5", "F12", "Insert", "PageUp", "PageDown", ("x", "Alt"), ("Up", "Shift"), ("Right", "Alt"),
          ("g", "Ctrl"), ("l", "Ctrl")], "12 345|"),
        ([("b", "Alt")], "12 |345"),
        ([("Left", "Ctrl")], "12 |345"),
        ([("Left", "Alt")], "12 |345"),
        ([("a", "Ctrl"), ("f", "Alt")], "12| 345"),
        ([("a", "Ctrl"), ("Right", "Ctrl")], "12| 345"),
        ([("Backspace", "Alt")], "12 |"),
        ([("a", "Ctrl"), ("d", "Alt")], "| 345"),
        ([("Backspace", "Alt"), ("a", "Ctrl"), ("y", "Ctrl")], "345|12"),
        ([("Backspace", "Alt"), ("Backspace", "Alt")], "|"),
        ([("b", "Alt"), ("k", "Ctrl"), ("Backspace", "Alt"), ("e", "Ctrl"), ("y", "Ctrl")], "12 345|"),
        ([("_", "Ctrl", "Shift")], "|"),  # Ctrl-_ undoes the typing
        (["Backspace", ("7", "Ctrl")], "12 345|"),  # and so does Ctrl-7, which sends the same
        ([("x", "Ctrl"), ("u", "Ctrl")], "|"),
        ([("x", "Ctrl"), "Backspace"], "|"),
        ([("x", "Ctrl"), "a"], "12 345|"),
        ([("r", "Ctrl"), (".", "Alt")], "12 345|"),
    ]
    s.page.type("f")
    s.prompt(PROMPT_PRESENT)
    for keys, row in cases:
        s.page.type("12 345")
        s.wait_row("12 345|")
        s.page.keys(*keys)
        s.page.type(".")
        try:
            s.wait_row(row.replace("|", ".|"))
        except Failure as e:
            raise Failure(f"after {keys}: {e}") from None
        s.page.keys("End", ("u", "Ctrl"))
        s.wait_row("|")
    # A letter of several bytes is one character: one Backspace takes it.
    s.page.type("7é€")
    s.page.keys("Backspace", "Left", "Backspace")
    s.wait_row("|é")
    s.page.key("k", "Ctrl")
    s.report_shows("1000\n5\n10\n", FUTURE_IS, ["1628.89"])


def up_and_down_bring_back_the_numbers(s):
    s.page.type("i1000\n2000\n10\n")
    s.wait_for(CONTINUE)
    s.page.type("xa")
    for count, (prompt, row) in enumerate(((PROMPT_PRESENT, "1000|"), (texts.words(texts.prompt("i", 1)), "2000|"),
                                           (PROMPT_YEARS, "10|"))):
        s.prompt(prompt, 2)
        s.page.key("Up")
        s.wait_row(row)
        s.page.key("Enter")
    s.wait_for(CONTINUE, 2)
    s.page.type("xa")
    s.prompt(PROMPT_PRESENT, 3)
    s.page.type("77")
    for key, row in (("Up", "1000|"), ("Up", "1000|"), ("Down", "77|")):
        s.page.key(key)
        s.wait_row(row)
    s.page.keys(("u", "Ctrl"))
    s.report_shows("500\n4000\n1\n", texts.value_prefix("i", 1), ["2000.00", "2000.00", "4000.00"])


def ctrl_d_on_an_empty_line_ends_the_input(s):
    s.page.type("n")
    s.prompt(PROMPT_PRESENT)
    s.page.type("5")
    s.page.keys("Backspace", ("d", "Ctrl"))
    s.ended(0)


def keys_typed_ahead_are_kept(s):
    # The whole calculation and the keys after it in one go, before the
    # program has shown any prompt.
    s.page.type("f1000\n5x\x7f\n10\nxb")
    s.wait_for(MENU_END, 2)
    if s.values(FUTURE_IS) != ["1628.89"]:
        raise Failure(f"a typed-ahead line was lost: {s.values(FUTURE_IS)}")
    s.page.key("d", "Ctrl")
    s.ended(0)


# The end, and starting again.

def the_end_and_starting_again(s):
    # Each way out, its status, and the page's way back in: Enter or the
    # button.
    ways = [("C.Exit the program", "f1000 5 10\nxc", 1),
            ("Ctrl-D at the menu", "\x04", 0),
            ("Ctrl-D at a key read", "f1000 5 10\n\x04", 0),
            ("Ctrl-C at the menu", "\x03", 130),
            ("Ctrl-C at a number prompt", "p20", 130),
            ("Ctrl-\\ at a number prompt", "n1", 131)]
    for number, (what, keys, status) in enumerate(ways):
        s.page.type(keys)
        if what.startswith("Ctrl-C at a number"):
            s.wait_row("20|")
            s.page.key("c", "Ctrl")
        if what.startswith("Ctrl-\\"):
            s.wait_row("1|")
            s.page.key("\\", "Ctrl")
        try:
            s.ended(status)
        except Failure as e:
            raise Failure(f"{what}: {e}") from None
        shown = s.text()
        s.page.type("x")  # nothing happens: only Enter starts again
        if s.page.evaluate("compound.status") != status or s.text() != shown:
            raise Failure(f"after {what}, a key other than Enter did something")
        if number % 2 == 0:
            s.page.key("Enter")
        else:
            s.page.evaluate("document.getElementById('again').click()")
        s.page.wait("compound.status === null", "a new run")
        s.wait_for(MENU_END)
        if s.text().count(MENU_END) != 1 or s.page.evaluate("document.getElementById('status').textContent"):
            raise Failure(f"after {what}, the new run does not start on a clean screen")
    # Ctrl-Z has no shell to stop the program for: nothing happens.
    s.page.type("f12")
    s.page.key("z", "Ctrl")
    s.page.type("3")
    s.wait_row("123|")


# The terminal's size and the columns of characters.

def resize(s, width, height=700):
    before = s.page.evaluate("compound.terminal.cols")
    s.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
    s.page.wait(f"compound.terminal.cols !== {before}", f"the terminal to follow the page's width {width}")
    return s.page.evaluate("compound.terminal.cols")


def a_long_line_follows_the_width(s):
    s.page.type("f")
    s.prompt(PROMPT_PRESENT)
    digits = "".join(str(n) for n in range(1, 56))  # 101 digits, no run of them twice
    try:
        columns = resize(s, 600)  # narrower than the line
        s.page.type(digits)
        s.until(lambda: s.cursor_row().endswith(digits[-20:] + "|"), "the end of the long line")
        shown = s.cursor_row()[:-1]
        if len(shown) > columns - 1 or not digits.endswith(shown):
            raise Failure(f"the long line wrapped or lost its end: {shown!r} in {columns} columns")
        s.page.key("Home")
        s.wait_row("|" + digits[:columns - 1])
        narrow = resize(s, 300)
        s.wait_row("|" + digits[:narrow - 1])
        s.page.key("End")
        s.until(lambda: s.cursor_row().endswith(digits[-10:] + "|") and len(s.cursor_row()) <= narrow,
                "the end in view")
        wide = resize(s, 1200)
        if wide <= len(digits):
            raise Failure(f"{wide} columns at 1200 pixels: too few for this row")
        s.wait_row(digits + "|")
    finally:
        s.page.call("Emulation.clearDeviceMetricsOverride")
    s.page.key("u", "Ctrl")
    s.report_shows("2000\n5\n10\n", PRESENT_IS, ["2000.00"])


def characters_take_the_columns_the_editor_counts(s):
    # Characters the line editor may take, some of which xterm.js's own
    # table draws wide (U+2329) or in no column (U+05BF, U+0600, U+1160,
    # U+06DE): each the editor takes is drawn in one column, the cursor after
    # them where the editor counts.
    s.page.type("f")
    s.prompt(PROMPT_PRESENT)
    others = "\u2329\u05bf\u0600\u1160\u06de"
    candidates = f"a{others}é€b"
    s.page.type(candidates)
    s.page.type("z")
    s.until(lambda: s.cursor_row().endswith("z|"), "the characters typed")
    cells = s.page.evaluate("""(() => {
      const buffer = compound.terminal.buffer.active;
      const line = buffer.getLine(buffer.baseY + buffer.cursorY);
      const cells = [];
      for (let x = 0; x < buffer.cursorX; x++) { const c = line.getCell(x); cells.push([c.getChars(), c.getWidth()]); }
      return cells;
    })()""")
    taken = "".join(chars for chars, _ in cells)
    if any(width != 1 or len(chars) == 0 for chars, width in cells):
        raise Failure(f"cells not one column each: {cells}")
    if not set(taken) & set(others):
        raise Failure(f"the editor took none of the characters other rules draw otherwise: {taken!r}")
    if taken.replace("z", "") != "".join(c for c in candidates if c in taken):
        raise Failure(f"the row shows {taken!r} from {candidates!r}")
    s.page.keys("End", ("u", "Ctrl"))
    s.page.type("1000\n5\n10\n")
    s.wait_for(CONTINUE)
    # A wide character is echoed at the continue prompt, in two columns.
    s.page.type("日")
    s.wait_for("日" + AGAIN_FIRST)
    width = s.page.evaluate("""(() => {
      const buffer = compound.terminal.buffer.active;
      for (let y = buffer.length - 1; y >= 0; y--) {
        const line = buffer.getLine(y);
        if (line.translateToString(true).startsWith('日')) return line.getCell(0).getWidth();
      }
      return null;
    })()""")
    if width != 2:
        raise Failure(f"the wide character echoed takes {width} columns")
    s.page.type("c")
    s.ended(1)


# On a phone.

GBOARD = """((inputType, data, cancelable) => {
  // What Chrome on Android hands the page for a key of an on-screen
  // keyboard, after its keydown with key code 229: beforeinput, then, unless
  // that was cancelled, the change to the field and input.
  const field = compound.terminal.textarea;
  const before = new InputEvent('beforeinput', { inputType, data, bubbles: true, cancelable });
  if (!field.dispatchEvent(before) && cancelable) return 'cancelled';
  if (inputType === 'deleteContentBackward') field.value = field.value.slice(0, -1);
  else field.value += inputType === 'insertLineBreak' ? '\\n' : data;
  field.dispatchEvent(new InputEvent('input', { inputType, data, bubbles: true }));
  return 'changed';
})"""


def on_a_phone(s):
    page = s.page
    page.call("Emulation.setDeviceMetricsOverride", width=360, height=740, deviceScaleFactor=2, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    try:
        s.__init__(page)  # loaded afresh at a phone's size
        composed_on_a_phone(s)
    finally:
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)
        page.call("Emulation.clearDeviceMetricsOverride")


def keycode_229(page):
    page.call("Input.dispatchKeyEvent", type="rawKeyDown", key="Unidentified", code="",
              windowsVirtualKeyCode=229, nativeVirtualKeyCode=229)
    page.call("Input.dispatchKeyEvent", type="keyUp", key="Unidentified", code="",
              windowsVirtualKeyCode=229, nativeVirtualKeyCode=229)


def compose(page, *steps):
    """A word composed as an on-screen keyboard composes it: each step the
    composition so far, then the last committed."""
    for text in steps:
        keycode_229(page)
        page.call("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text))
    keycode_229(page)
    page.call("Input.insertText", text=steps[-1])


def gboard(page, input_type, data=None, cancelable=False):
    keycode_229(page)
    return page.evaluate(f"{GBOARD}({input_type!r}, {data!r}, {str(cancelable).lower()})".replace("None", "null"))


def composed_on_a_phone(s):
    page = s.page
    fits = page.evaluate("[document.documentElement.scrollWidth, window.innerWidth, compound.terminal.cols]")
    if fits[0] > fits[1] or fits[2] > 50:
        raise Failure(f"at a phone's width the page is {fits[0]} px wide for {fits[1]}, with {fits[2]} columns")
    # A tap on the terminal gives it the keyboard.
    page.evaluate("document.activeElement.blur()")
    box = page.evaluate("(() => { const r = document.getElementById('terminal').getBoundingClientRect();"
                        " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": box[0], "y": box[1]}])
    page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    page.wait("document.activeElement === compound.terminal.textarea", "the tap to give the terminal the keyboard")

    compose(page, "f")
    s.prompt(PROMPT_PRESENT)  # the letter chose, and was typed once
    compose(page, "1", "10", "100")
    keycode_229(page)
    page.call("Input.insertText", text="0")  # a key that composes nothing
    s.wait_row("1000|")
    if gboard(page, "insertLineBreak", cancelable=True) != "cancelled":
        raise Failure("Enter as an on-screen keyboard sends it reached the field")
    s.prompt(PROMPT_RATE)
    compose(page, "5", "56", "5")  # a digit composed, then taken back
    s.wait_row("5|")
    keycode_229(page)
    page.call("Input.insertText", text="\n")
    s.prompt(PROMPT_YEARS)
    compose(page, "1", "12")
    s.wait_row("12|")
    gboard(page, "deleteContentBackward")  # Backspace in the emptied field
    s.wait_row("1|")
    gboard(page, "insertText", "0")  # as the field's change, with no beforeinput to cancel
    s.wait_row("10|")
    gboard(page, "insertLineBreak")  # Enter with a beforeinput that cannot be cancelled
    s.wait_for(CONTINUE)
    rows = s.rows()
    for prompt, typed in ((PROMPT_PRESENT, "1000"), (PROMPT_RATE, "5"), (PROMPT_YEARS, "10")):
        if rows[rows.index(prompt) + 1] != typed:
            raise Failure(f"under {prompt!r} the row shows {rows[rows.index(prompt) + 1]!r}, not {typed!r}")
    if s.values(FUTURE_IS) != ["1628.89"]:
        raise Failure(f"the composed calculation gives {s.values(FUTURE_IS)}")
    # The prompts longer than the screen wrap as a narrow terminal wraps them.
    visible = page.evaluate(VISIBLE)
    columns = page.evaluate("compound.terminal.cols")
    if len(PROMPT_RATE) > columns and PROMPT_RATE[:columns] not in visible:
        raise Failure(f"the long prompt is not wrapped at {columns} columns: {visible}")
    s.screenshot("screenshot-phone.png")
    compose(page, "x")
    s.wait_for(AGAIN_FIRST)
    compose(page, "c")
    s.ended(1)


# For everyone.

def readable_by_screen_readers_and_the_keyboard(s):
    page = s.page
    if page.evaluate("document.documentElement.lang") != "en" or "compound" not in page.evaluate("document.title"):
        raise Failure("the page has no language or no title")
    # The rows are in the screen reader's tree of the terminal.
    page.wait("document.querySelector('.xterm-accessibility-tree') !== null"
              f" && document.querySelector('.xterm-accessibility-tree').textContent.includes({MENU_END!r})",
              "the menu in the terminal's accessibility tree")
    if page.evaluate("document.activeElement") is None or not page.evaluate(
            "document.activeElement === compound.terminal.textarea"):
        raise Failure("the terminal does not have the keyboard when the page opens")
    # Shift-Tab leaves the terminal; once the program has ended, Tab reaches
    # the button, and Enter on it starts the program again.
    page.key("Tab", "Shift")
    if page.evaluate("document.activeElement === compound.terminal.textarea"):
        raise Failure("Shift-Tab did not leave the terminal")
    page.evaluate("compound.terminal.focus()")
    page.type("\x04")
    s.ended(0)
    if "ended with status 0" not in page.evaluate("document.querySelector('[role=status]').textContent"):
        raise Failure("the end is not in the page's live region")
    page.key("Tab")
    if page.evaluate("document.activeElement.id") != "again":
        raise Failure(f"Tab after the end went to {page.evaluate('document.activeElement.outerHTML')[:80]}")
    page.key("Enter")
    page.wait("compound.status === null", "the button to start the program again")
    s.wait_for(MENU_END)
    # Light or dark, as the user prefers.
    for scheme, background in (("dark", "#1e1e1e"), ("light", "#ffffff")):
        page.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-color-scheme", "value": scheme}])
        page.wait(f"compound.terminal.options.theme.background === {background!r}", f"the {scheme} colours")
        shown = page.evaluate("getComputedStyle(document.body).backgroundColor")
        if shown != {"dark": "rgb(30, 30, 30)", "light": "rgb(255, 255, 255)"}[scheme]:
            raise Failure(f"the {scheme} page's background is {shown}")
    page.call("Emulation.setEmulatedMedia", features=[])


def from_a_static_server(s):
    # The page served over HTTP from 127.0.0.1 asks for itself and nothing more.
    handler = functools.partial(Quiet, directory=os.path.dirname(PAGE))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    s.page.allow.add(origin)
    try:
        s.__init__(s.page, f"{origin}/{os.path.basename(PAGE)}")
        s.report_shows("f1000\n5\n10\n", FUTURE_IS, ["1628.89"])
        s.screenshot("screenshot.png")
        itself = f"{origin}/{os.path.basename(PAGE)}"
        others = [url for url in s.page.requests if not url.startswith("data:")]
        if others != [itself] or Quiet.served != [f"/{os.path.basename(PAGE)}"]:
            raise Failure(f"the page asked for {others}; the server served {Quiet.served}")
        s.page.requests.remove(itself)
    finally:
        s.page.allow.discard(origin)
        server.shutdown()
        server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    served = []

    def log_message(self, *arguments):
        Quiet.served.append(self.path)


ROWS_TO_RUN = [session(*entry) for entry in texts.SESSIONS] + [
    arrows_move_and_insert, editing_keys_do_what_they_say, up_and_down_bring_back_the_numbers,
    ctrl_d_on_an_empty_line_ends_the_input, keys_typed_ahead_are_kept, the_end_and_starting_again,
    a_long_line_follows_the_width, characters_take_the_columns_the_editor_counts, on_a_phone,
    readable_by_screen_readers_and_the_keyboard, from_a_static_server,
]


def main():
    words = sys.argv[2:]
    chosen = [row for row in ROWS_TO_RUN if not words or any(w in row.__name__ for w in words)]
    failures = 0
    with Browser() as browser:
        for row in chosen:
            name = row.__name__.replace("_", " ")
            started = time.monotonic()
            try:
                s = Screen(browser.page)
                row(s)
                s.clean()
            except Failure as e:
                failures += 1
                print(f"FAIL: {name}: {e}")
                continue
            print(f"ok   {name} ({time.monotonic() - started:.1f} s)")
    print(f"{len(chosen) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
