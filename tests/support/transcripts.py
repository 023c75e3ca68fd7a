"""The program's texts, as it writes them, and the scripted sessions built
from them: for the tests (pipe and terminal sessions), the fuzz targets'
seeds and the benchmark. The C++ tests and fuzz targets have the same texts
in texts.h.

Every text is bytes, with "\\n" line ends as the program writes them; a
terminal shows them with "\\r\\n" (on_terminal), tmux without line ends
(words)."""

MENU_LINES = (b"Please select one of the following functions to solve for.\n\n\n",
              b"Press (F) for Future value.\n\n",
              b"Press (P) for Present value.\n\n",
              b"Press (I) for Percent interest.\n\n",
              b"Press (N) for Number of years.\n\n")
MENU = b"".join(MENU_LINES)
CONTINUE = b"\n\n\n\n\nPRESS ANY KEY TO CONTINUE\n"
AGAIN_LINES = (b"Would you like to\n", b"A.Repeat this same process\n",
               b"B.Return to the main menu\n", b"C.Exit the program\n")
AGAIN = b"".join(AGAIN_LINES)

# For each letter: the heading, the three prompts in order, the report's
# title, and its four value lines ("%s" where the value stands).
DIALOGS = {
    "f": (b"SOLVING FOR FUTURE VALUE\n\n\n",
          [b"Enter your present value\n",
           b"Enter the amount of interest to figure the future value\n",
           b"Enter the amount of years\n"],
          b"Solution for Future Value\n\n",
          [b"Your present value is %s\n\n", b"The amount of interest is %s\n\n",
           b"The amount of years is %s\n\n", b"Your future value is %s\n\n"]),
    "p": (b"SOLVING FOR PRESENT VALUE\n\n\n",
          [b"Enter your future value\n",
           b"Enter the amount of interest to figure the present value\n",
           b"Enter the amount of years\n"],
          b"Solution for Present Value\n\n",
          [b"Your future value is %s\n\n", b"Your amount of interest is %s\n\n",
           b"Your amount of years is %s\n\n", b"Your present value is %s\n\n"]),
    "i": (b"SOLVING FOR INTEREST RATE\n\n\n",
          [b"Enter your present value\n", b"Enter your future value\n",
           b"Enter the amount of years\n"],
          b"Solution for Interest Rate\n\n",
          [b"Your present value is %s\n\n", b"Your future value is %s\n\n",
           b"Your amount of years is %s\n\n", b"Your interest rate is %s\n\n"]),
    "n": (b"SOLVING FOR THE NUMBER OF YEARS\n\n\n",
          [b"Enter your present value\n",
           b"Enter the amount of interest to figure the future value\n",
           b"Enter your future value\n"],
          b"Solution for the number of years\n\n",
          [b"Your present value is %s\n\n", b"Your future value is %s\n\n",
           b"Your interest rate is %s\n\n", b"Your number of years is %s\n\n"]),
}


def heading(kind):
    return DIALOGS[kind][0]


def prompt(kind, index):
    """The prompt of the `index`th number (0 to 2) of a calculation."""
    return DIALOGS[kind][1][index]


def value_line(kind, index, value):
    """The report's `index`th value line (0 to 3) with `value` in it, as text
    or bytes, without its line ends."""
    value = value.encode() if isinstance(value, str) else value
    return DIALOGS[kind][3][index].rstrip(b"\n") % value


def value_prefix(kind, index):
    """The words of the report's `index`th value line before its value."""
    return DIALOGS[kind][3][index].split(b"%s")[0].decode()


def on_terminal(text):
    """`text` as a terminal shows it: every line end a carriage return and a
    line feed."""
    return text.replace(b"\n", b"\r\n")


def bare(text):
    """`text` without the line ends before and after it."""
    return text.strip(b"\n")


def words(text):
    """`text` as a screen shows it, as a str without its line ends."""
    return bare(text).decode()


def asked(kind, prompts=3):
    """The heading and the first `prompts` prompts of a calculation."""
    heading_text, questions, _, _ = DIALOGS[kind]
    return heading_text + b"".join(questions[:prompts])


def report(kind, *values, key=b"x"):
    """A calculation from its heading to the echo of the continue key, then
    the follow-up menu. `values` are the four shown values, in report order."""
    _, _, title, lines = DIALOGS[kind]
    shown = b"".join(line % v.encode() for line, v in zip(lines, values))
    return asked(kind) + title + shown + CONTINUE + key + AGAIN


def repeated(kind, *runs):
    """A session of one kind of calculation, done again with a after each and
    ended with c: its input and its output. `runs` are the numbers typed and
    the four values the report then shows."""
    stdin = kind.encode() + b"xa".join(typed + b"\n" for typed, _ in runs) + b"xc"
    return stdin, MENU + b"".join(report(kind, *shown) for _, shown in runs)


# One worked calculation of each kind: its input, and the values its report shows.
WORKED = {"f": (b"1000\n5\n10\n", ("1000.00", "5.00", "10.00", "1628.89")),
          "p": (b"2000\n5\n10\n", ("2000.00", "5.00", "10.00", "1227.83")),
          "i": (b"1000\n2000\n10\n", ("1000.00", "2000.00", "10.00", "7.18")),
          "n": (b"1000\n5\n2000\n", ("1000.00", "2000.00", "5.00", "14.21"))}


def batch_input(calculations):
    """The benchmark's batch: all four kinds in turn, 50 calculations each,
    every report answered with x and every follow-up menu with a (b, and the
    next kind, after 50). The input ends at the next calculation's first
    prompt."""
    parts = [b"f"]
    for c in range(calculations):
        kind = "fpin"[(c // 50) % 4]
        parts.append(WORKED[kind][0] + b"x")
        parts.append(b"b" + "fpin"[((c + 1) // 50) % 4].encode() if (c + 1) % 50 == 0 else b"a")
    return b"".join(parts)


def batch(calculations):
    """The batch's input, and the output it must give."""
    expected = [MENU]
    for c in range(calculations):
        kind = "fpin"[(c // 50) % 4]
        expected.append(report(kind, *WORKED[kind][1]))
        if (c + 1) % 50 == 0:
            expected.append(MENU)
    expected.append(asked("fpin"[(calculations // 50) % 4], 1))
    return batch_input(calculations), b"".join(expected)


SESSIONS = [
    # (what it shows, input, expected output, exit status)
    ("junk after a number is dropped; b returns to the menu; c there is no key",
     b"f1000\n5\n10 junk\nxbc",
     MENU + report("f", "1000.00", "5.00", "10.00", "1628.89") + MENU + MENU, 0),
    ("a repeats the calculation without the menu; c ends with status 1",
     b"p2000\n5\n10\nxa1000\n-5\n10\nyc",
     MENU + report("p", "2000.00", "5.00", "10.00", "1227.83")
     + report("p", "1000.00", "-5.00", "10.00", "1670.18", key=b"y"), 1),
    ("three numbers on one line; back to the menu; the years dialog's order",
     b"i1000 2000 10\n-bn1000\n5\n2000\n.c",
     MENU + report("i", "1000.00", "2000.00", "10.00", "7.18", key=b"-") + MENU
     + report("n", "1000.00", "2000.00", "5.00", "14.21", key=b"."), 1),
    ("capitals and other keys at the menu print it again; A, B, C repeat",
     b"FPx\n9i100\n200\n3\nxA100 200 3\nxB100 200 3\nxC100 200 3\nxc",
     MENU * 6 + report("i", "100.00", "200.00", "3.00", "25.99") * 4, 1),
    ("other rates than 5 %: each divided by 100 in double precision, 1/3 years rounded to single",
     b"f1 7.5 56\nxbp100000 3.25 26\nxbn2500 6.6 42030\nxbi1 1000000000 3\nxc",
     MENU + report("f", "1.00", "7.50", "56.00", "57.39") + MENU
     + report("p", "100000.00", "3.25", "26.00", "43536.99") + MENU
     + report("n", "2500.00", "42030.00", "6.60", "44.16") + MENU
     + report("i", "1.00", "1000000000.00", "3.00", "99900.02"), 1),
    ("a double that falls on a half cent of a float is rounded as a double first, then to a float",
     b"p86054\n-36\n2\nxc",
     MENU + report("p", "86054.00", "-36.00", "2.00", "210092.78"), 1),
    ("letters instead of numbers read as 0 and are dropped with their line",
     b"fabc 12\nxc",
     MENU + report("f", "0.00", "0.00", "0.00", "0.00"), 1),
    ("1e reads 1 and leaves e pending, where the next reads find no number",
     b"f1e 5 10\nzc",
     MENU + report("f", "1.00", "0.00", "0.00", "1.00", key=b"z"), 1),
    ("a point, an exponent, and junk right after the last number",
     b"f.5e1 5 2x\nzc",
     MENU + report("f", "5.00", "5.00", "2.00", "5.51", key=b"z"), 1),
    ("blank lines and spaces before numbers are skipped",
     b"n\n\n  1000\n\n\t5\n \n2000\nxc",
     MENU + report("n", "1000.00", "2000.00", "5.00", "14.21"), 1),
    ("Enter at the continue prompt is echoed as a line end",
     b"f1000 5 10\n\nc",
     MENU + report("f", "1000.00", "5.00", "10.00", "1628.89", key=b"\n"), 1),
    ("an undefined answer says so; the inputs print as always",
     b"i1000\n500\n0\nxbn1000\n-100\n2000\nxc",
     MENU + report("i", "1000.00", "500.00", "0.00", "undefined") + MENU
     + report("n", "1000.00", "2000.00", "-100.00", "undefined"), 1),
    # Each report judges its own inputs, each in its own role: with two of
    # them swapped, these would print a value.
    ("future value: 0 to a negative power and 0 x inf are undefined; -100 % for 2.5 years is 0",
     *repeated("f", (b"1000 -100 -2", ("1000.00", "-100.00", "-2.00", "undefined")),
               (b"0 5 1e39", ("0.00", "5.00", "inf", "undefined")),
               (b"1000 -100 2.5", ("1000.00", "-100.00", "2.50", "0.00"))), 1),
    ("present value: 0 to a negative power and inf / inf are undefined; -100 % for 0 years is not",
     *repeated("p", (b"0 -100 -3", ("0.00", "-100.00", "-3.00", "undefined")),
               (b"1e39 5 1e39", ("inf", "5.00", "inf", "undefined")),
               (b"1000 -100 0", ("1000.00", "-100.00", "0.00", "1000.00"))), 1),
    ("interest rate: none grows from 0, none reaches 0 in negative years, none from inf to inf",
     *repeated("i", (b"0 2000 10", ("0.00", "2000.00", "10.00", "undefined")),
               (b"1000 0 -2", ("1000.00", "0.00", "-2.00", "undefined")),
               (b"1e39 1e39 10", ("inf", "inf", "10.00", "undefined"))), 1),
    ("number of years: nothing grows at -100 %, whatever the two amounts",
     *repeated("n", (b"-1000 -100 -50", ("-1000.00", "-50.00", "-100.00", "undefined")),
               (b"-50 -100 -1000", ("-50.00", "-1000.00", "-100.00", "undefined"))), 1),
    ("values beyond the float range are infinities, and print as printf does",
     b"f1e39\n5\n10\nxa-1e39 5 10\nxa-0 5 10\nxc",
     MENU + report("f", "inf", "5.00", "10.00", "inf")
     + report("f", "-inf", "5.00", "10.00", "-inf")
     + report("f", "-0.00", "5.00", "10.00", "-0.00"), 1),
    ("the input ending at a prompt ends the program with status 0",
     b"f1000\n5",
     MENU + asked("f"), 0),
    ("the input ending at the continue prompt, after a number with no line end",
     b"f1000\n5\n10",
     MENU + report("f", "1000.00", "5.00", "10.00", "1628.89")[:-len(b"x" + AGAIN)], 0),
    ("the input ending at the follow-up menu",
     b"f1000\n5\n10\nx",
     MENU + report("f", "1000.00", "5.00", "10.00", "1628.89"), 0),
    ("no input at all", b"", MENU, 0),
    ("only white space at a prompt", b"p \n\t\n ", MENU + asked("p", 1), 0),
]

# Every calculation repeats at any key but a, b and c at its follow-up menu.
for _kind, _name in (("f", "future value"), ("p", "present value"), ("i", "interest rate"),
                     ("n", "number of years")):
    _answers, _shown = WORKED[_kind]
    _keys = (b"x", b"\n", b"C", b"7")
    SESSIONS.append((f"{_name}: x, Enter, C and 7 at the follow-up menu repeat the calculation",
                     _kind.encode() + _answers + b"x" + b"".join(key + _answers + b"x" for key in _keys) + b"c",
                     MENU + report(_kind, *_shown) * (1 + len(_keys)), 1))

SESSIONS.append(("a batch of 400 calculations of all four kinds", *batch(400), 0))
