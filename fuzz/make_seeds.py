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
    # terminal of 64 and of 10 columns; then the session's input, typed
    for first in (0, 6, 128 + 63, 128 + 9):
        with open(f"fuzz/corpus/dialog/session-{i:02}-{first}", "wb") as f:
            f.write(bytes([first]) + stdin)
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
