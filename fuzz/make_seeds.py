#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: from the scripted sessions of
the tests, and for the conversions from a few floats and numbers. Run from
the repository's top folder."""
import struct
import sys

sys.path.insert(0, "tests/support")
from transcripts import SESSIONS  # noqa: E402

# Short sessions only: the replay test runs every prefix of every seed.
for i, (_, stdin, _, _) in enumerate(s for s in SESSIONS if len(s[1]) < 1000):
    # dialog: a byte that chooses pipes of 1 and 7 bytes a read, or a
    # terminal of 64 columns that rewraps its rows, answers and is typed at
    # key by key, and one of 10 that cuts its rows and is typed at ahead;
    # then the session's input, typed
    for first in (b"\x00", b"\x06", bytes([128 + 63, 0]), bytes([128 + 9, 5])):
        with open(f"fuzz/corpus/dialog/session-{i:02}-{first[0]}", "wb") as f:
            f.write(first + stdin)

# dialog at a terminal: long lines with the readline keys, changes of the
# window's width (0xFF and a byte below 0x80: 1 + the byte % 64 columns),
# stops and continues (0xFF 0x80), characters the editor refuses.
ESC = b"\x1b"
WIDTH = {n: b"\xff" + bytes([n - 1]) for n in (1, 3, 10, 13, 30, 40, 64)}
CONTINUED = b"\xff\x80"
READLINE = (b"\x01" + ESC + b"f" + ESC + b"f" + b"\x14" + ESC + b"b" + ESC + b"d" + b"\x05" + b"\x19" + ESC + b"\x7f"
            + b"\x19\x19" + b"\x02\x02\x0b" + b"\x1f\x1f" + b"\x18\x15" + b"\x18\x7f" + b"\x19" + ESC + b"[D"
            + ESC + b"[1;5D" + ESC + b"[3~" + b"\x0c")
DIGITS = b"".join(str(n).encode() for n in range(100, 200))  # 300 digits
LONG = {
    # a long line edited, narrowed under the cursor and widened back, at a
    # terminal that rewraps and answers, key by key
    "long-rewrapped": bytes([128 + 63, 0]) + b"f" + DIGITS + WIDTH[13] + WIDTH[64] + WIDTH[13] + READLINE + WIDTH[64]
    + b" 1" + WIDTH[30]
    + CONTINUED + b"\x01" + WIDTH[1] + b"\x05\x0c" + WIDTH[40] + b"\r5\r10\rxa" + ESC + b"[A" + READLINE + b"\r"
    + ESC + b"[A\r" + ESC + b"[A" + ESC + b"[B\x15" + b"7\rxc",
    # the same keys at a terminal that cuts its rows and never answers, typed ahead
    "long-cut-silent": bytes([128 + 79, 7]) + b"f" + DIGITS + WIDTH[10] + READLINE + WIDTH[30] + WIDTH[3]
    + CONTINUED + b"\r5\r10\rxa" + ESC + b"[A" + READLINE + b"\r1\r2\rxc",
    # recalled lines edited and left, undo past them, kills across prompts;
    # characters drawn in no column and in two, refused
    "recalled-and-refused": bytes([128 + 29, 1]) + b"i" + DIGITS[:100] + b"\r" + DIGITS[100:200] + b"\r10\rxa"
    + ESC + b"[A5" + ESC + b"[A\x7f" + ESC + b"[B" + ESC + b"[B" + b"\x17" + ESC + b"[A" + b"\x1f" * 6
    + "1\u061c2\u0e31\u231a\u4dc0\u2b50é€\u0cf3".encode() + b"\x7f" + WIDTH[10] + b"\x19\r"
    + ESC + b"[A\x19\x1f\x1f\r" + b"3\rxc",
}
for name, data in LONG.items():
    with open(f"fuzz/corpus/dialog/{name}", "wb") as f:
        f.write(data)
    # input model: chunk size, step count, steps (number, key, discard), input
    steps = bytes([1, 0, 0, 0, 2, 1, 2, 0, 0, 1, 1, 0, 2])
    with open(f"fuzz/corpus/input_model/session-{i:02}", "wb") as f:
        f.write(bytes([i % 17, len(steps)]) + steps + stdin)

# conversions: a float's bit pattern, where a run of floats begins, then a
# number's text: a report's value, a tie, the end of the fast paths, the
# largest float, a halfway number with many digits
SEEDS = [(1628.89, b"1628.89"), (0.125, b"0.125"), (4294967040.0, b"16777217"),
         (3.4028234663852886e38, b"3.4028235e38"), (1e-45, b"1.000000059604644775390625"), (8.27, b"-8.27e-3")]
for i, (value, text) in enumerate(SEEDS):
    with open(f"fuzz/corpus/conversions/seed-{i}", "wb") as f:
        f.write(struct.pack("<f", value) + text)
