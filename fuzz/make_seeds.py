#!/usr/bin/env python3
"""Writes the seed corpus of both fuzz targets from the scripted sessions of
the tests. Run from the repository's top folder."""
import os
import sys

sys.argv = [sys.argv[0], "compound"]
sys.path.insert(0, "tests")
from pipe_sessions import SESSIONS  # noqa: E402

# Short sessions only: the replay test runs every prefix of every seed.
for i, (_, stdin, _, _) in enumerate(s for s in SESSIONS if len(s[1]) < 1000):
    # dialog: a chunk-size byte, then the session's input
    for chunk in (0, 6):
        with open(f"fuzz/corpus/dialog/session-{i:02}-{chunk}", "wb") as f:
            f.write(bytes([chunk]) + stdin)
    # input model: chunk size, step count, steps (number, key, discard), input
    steps = bytes([1, 0, 0, 0, 2, 1, 2, 0, 0, 1, 1, 0, 2])
    with open(f"fuzz/corpus/input_model/session-{i:02}", "wb") as f:
        f.write(bytes([i % 17, len(steps)]) + steps + stdin)
