#!/usr/bin/env python3
"""Figures for compound scripted through a pipe: speed, instructions (in all,
and for each part of a calculation), system calls and peak memory on a batch
of 100,000 calculations, and peak memory on five inputs built to make a
careless reader grow. Prints figures and never fails on a slow machine; it
fails only if the program gives a wrong answer.

usage: bench.py PROGRAM [--plain PLAIN] [--baseline BASELINE] [--plain-baseline LEAN]
PLAIN, the same program built without hardening, shows what the hardening
costs; BASELINE, a lean C program that writes the menu and reads its input
to the end, built as the program is, shows what starting and ending costs
beyond the least it can; LEAN, the same C program built plainly, with
nothing but the C library, is the floor for both."""
import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from transcripts import batch_input, value_line  # noqa: E402

ARGUMENTS = argparse.ArgumentParser()
ARGUMENTS.add_argument("program")
ARGUMENTS.add_argument("--plain")
ARGUMENTS.add_argument("--baseline")
ARGUMENTS.add_argument("--plain-baseline")
ARGS = ARGUMENTS.parse_args()
PROGRAM = os.path.abspath(ARGS.program)
CALCULATIONS = 100_000
HUGE = 200_000_000  # bytes of each large input


def run(path, stdout=subprocess.DEVNULL, program=PROGRAM):
    """Runs `program` on a file; returns (seconds, status)."""
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        process = subprocess.Popen([program], stdin=stdin, stdout=stdout)
        drain = None
        if stdout == subprocess.PIPE:
            drain = threading.Thread(target=lambda: shutil.copyfileobj(process.stdout, open(os.devnull, "wb"), 1 << 20))
            drain.start()
        status = process.wait()
        seconds = time.perf_counter() - start
        if drain:
            drain.join()
            process.stdout.close()
        return seconds, status


# The program's parts, by the names of their functions, as callgrind shows
# them: each pattern is searched for in a function's name, in this order.
# What a function of the libraries costs (memcpy, write, pow) counts for the
# part that called it. A function of the program's own that no pattern names
# is counted as "other", and named, so that this table can keep up.
# (A function template's name begins with its return type.)
CONSOLE = r"^(?:[\w:]+\*? )?console::(?:(?:\(anonymous namespace\)|detail|platform)::)*"
PARTS = [
    ("text output", CONSOLE + r"(?:print\w*|put\w*|spill|flush\w*|noted|write_output)\b"),
    ('"%.2f"', CONSOLE + r"(?:write_fixed2|general_fixed2|float_fixed2|large_digits_before|copy)\b"),
    ("number read", CONSOLE + r"(?:scanf|read_\w*number|nearest_float\w*|take_digits|refill|peek_at|read_input|read_line|read_waiting)\b"),
    ("key reads and discards", CONSOLE + r"(?:getch|read_byte\w*|peek_byte|fflush|discard\w*|terminal_key)\b"),
    ("dialog and menu", r"^(?:\(anonymous namespace\)::)?(?:main|menu|parent_\w+|print_ans|print_answer|again|ask)(?:\(|$)"),
    # The maths library's pow and log count here by their own names, also where
    # the link-time optimisation has put the formulas inside the dialogs.
    ("formulas, with pow and log",
     r"^(?:\(anonymous namespace\)::)?(?:tomorrow|today|percent_interest|number|growth|whole|reciprocal_of)(?:_undefined)?\("
     r"|^(?:__ieee754_)?(?:pow|log)(?:_fma|@|$)"),
    ("start and end", CONSOLE + r"(?:start\w*|open\w*|finish|end\w*|restore|complain|exit)\b"),
]


def callgrind_parts(out_file, program):
    """The instructions of each part in a callgrind output file, and the
    functions of `program` that no part names."""
    names = {}
    own = set()
    self_cost = collections.Counter()
    call_cost = collections.Counter()
    function = callee = None
    objects = {}
    current_object = None
    after_call = False

    def name_of(field):
        found = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not found:
            return field
        if found.group(2) is not None:
            names[found.group(1)] = found.group(2)
        return names[found.group(1)]

    def object_of(field):
        found = re.match(r"\((\d+)\)(?: (.*))?", field)
        if found.group(2) is not None:
            objects[found.group(1)] = found.group(2)
        return objects[found.group(1)]

    with open(out_file) as lines:
        for line in lines:
            if line.startswith("ob="):
                current_object = object_of(line[3:].strip())
            elif line.startswith("cob="):
                object_of(line[4:].strip())
            elif line.startswith("fn="):
                function = name_of(line[3:].strip())
                if current_object == program:
                    own.add(function)
            elif line.startswith("cfn="):
                callee = name_of(line[4:].strip())
            elif line.startswith("calls="):
                after_call = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                cost = int(line.split()[-1])
                if after_call:
                    call_cost[function, callee] += cost
                    after_call = False
                else:
                    self_cost[function] += cost

    def part_of(name):
        for part, pattern in PARTS:
            if re.search(pattern, name):
                return part
        return None

    parts = collections.Counter()
    unnamed = set()
    for name, cost in self_cost.items():
        part = part_of(name)
        if part is None and name in own and not name.startswith(("0x", "(below main)")):
            unnamed.add(name)
        parts[part or "other"] += cost
    for (caller, called), cost in call_cost.items():
        part = part_of(caller)
        if part is not None and part_of(called) is None and (called not in own or called.startswith("0x")):
            parts[part] += cost
            parts["other"] -= cost
    return parts, unnamed


def instructions(path, program=PROGRAM, split=False):
    """Instructions `program` executes from start to end on the input in
    `path`, counted by callgrind; with `split`, also the instructions of each
    part (see PARTS) and the program's functions that no part names."""
    with tempfile.TemporaryDirectory() as scratch, open(path, "rb") as stdin:
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={scratch}/out", program],
            stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        found = re.search(rb"Collected : (\d+)", result.stderr)
        total = int(found.group(1)) if found else None
        if not split:
            return total
        if total is None:
            return None, collections.Counter(), set()
        parts, unnamed = callgrind_parts(f"{scratch}/out", os.path.realpath(program))
        return total, parts, unnamed


def system_calls(path):
    """The program's reads of its input and writes of its output (the dynamic
    loader's reads of libraries are not counted), and all its system calls."""
    with tempfile.TemporaryDirectory() as scratch, open(path, "rb") as stdin:
        subprocess.run(["strace", "-f", "-qq", "-e", "signal=none", "-o", f"{scratch}/calls", PROGRAM],
                       stdin=stdin, stdout=subprocess.DEVNULL, check=False)
        lines = open(f"{scratch}/calls").read().splitlines()
        reads = sum(1 for line in lines if re.match(r"(\d+ +)?read\(0,", line))
        writes = sum(1 for line in lines if re.match(r"(\d+ +)?write\(1,", line))
        return reads, writes, len(lines)


def peak_memory(command, stdin, stdout):
    """Peak resident memory of `command` in KiB, measured by /usr/bin/time so
    that none of this script's own memory counts; and its exit status."""
    with tempfile.TemporaryDirectory() as scratch:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{scratch}/peak", *command],
                                stdin=stdin, stdout=stdout, check=False)
        return int(open(f"{scratch}/peak").read().split()[-1]), result.returncode


def streamed(pieces, expect):
    """Feeds the pieces (bytes, or (byte, count) runs) through a pipe; returns
    the peak resident memory in KiB and whether the output had `expect`."""
    scratch = tempfile.mkdtemp()
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", f"{scratch}/peak", PROGRAM],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def feed():
        block = 1 << 20
        try:
            for piece in pieces:
                if isinstance(piece, bytes):
                    process.stdin.write(piece)
                    continue
                byte, count = piece
                run_of = byte * block
                while count > 0:
                    process.stdin.write(run_of[:min(block, count)])
                    count -= block
            process.stdin.close()
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed)
    writer.start()
    output = process.stdout.read()
    writer.join()
    status = process.wait()
    peak = int(open(f"{scratch}/peak").read().split()[-1])
    shutil.rmtree(scratch)
    return peak, expect in output and status == 1


def main():
    with tempfile.TemporaryDirectory() as scratch:
        batch_path = os.path.join(scratch, "batch")
        empty_path = os.path.join(scratch, "empty")
        with open(batch_path, "wb") as f:
            f.write(batch_input(CALCULATIONS))
        open(empty_path, "wb").close()
        size = os.path.getsize(batch_path)
        print(f"compound: {PROGRAM}")
        print(f"batch: {CALCULATIONS:,} calculations, {size:,} bytes of input\n")

        # The program without hardening runs in turn with the hardened one,
        # so that both see the same load on the machine.
        speeds = [("output to /dev/null", subprocess.DEVNULL, [PROGRAM]),
                  ("output into a pipe", subprocess.PIPE, [PROGRAM])]
        if ARGS.plain:
            speeds[0] = (speeds[0][0], subprocess.DEVNULL, [PROGRAM, ARGS.plain])
        for label, stdout, programs in speeds:
            times = {program: [] for program in programs}
            for _ in range(7):
                for program in programs:
                    seconds, status = run(batch_path, stdout, program)
                    if status != 0:
                        sys.exit(f"the batch ended with status {status}, not 0")
                    times[program].append(seconds)
            for program in programs:
                median = statistics.median(times[program])
                without = ", without hardening" if program != PROGRAM else ""
                print(f"speed, {label}{without}: {CALCULATIONS / median:,.0f} calculations/s "
                      f"(median of {len(times[program])} runs, {median * 1000:.1f} ms a run)")

        if shutil.which("valgrind"):
            total, parts, unnamed = instructions(batch_path, split=True)
            start, start_parts, _ = instructions(empty_path, split=True)
            if total and start:
                print(f"instructions per calculation: {(total - start) / CALCULATIONS:,.0f}"
                      f" (target at most 1,500; {total:,} for the whole batch)")
                for part in [part for part, _ in PARTS] + ["other"]:
                    print(f"  {part}: {(parts[part] - start_parts[part]) / CALCULATIONS:,.0f}")
                for name in sorted(unnamed):
                    print(f"  (counted as other, as no part names it: {name})")
                print(f"instructions from start to the end of an empty input: {start:,}"
                      f" (target at most 2,500,000)")
            if ARGS.plain and total and start:
                plain_total = instructions(batch_path, ARGS.plain)
                plain_start = instructions(empty_path, ARGS.plain)
                hardened = (total - start) / CALCULATIONS
                plain = (plain_total - plain_start) / CALCULATIONS
                print(f"hardening: {hardened:,.1f} instructions per calculation hardened, {plain:,.1f}"
                      f" without ({hardened - plain:+,.1f}, {100 * (hardened / plain - 1):+.2f} %);"
                      f" start to end {start:,} hardened, {plain_start:,} without")
            if ARGS.baseline and start:
                lean = instructions(empty_path, ARGS.baseline)
                print(f"start to the end of an empty input beside a lean C program built the same way:"
                      f" {start:,} against {lean:,}, {start / lean:.3f} times (target at most 1.25)")
                if ARGS.plain and ARGS.plain_baseline:
                    floor = instructions(empty_path, ARGS.plain_baseline)
                    print(f"  both built plainly, the C program with the C library alone: {plain_start:,}"
                          f" against {floor:,}, {plain_start / floor:.3f} times; hardened against that:"
                          f" {start / floor:.3f} times")
            with open(empty_path, "rb") as stdin:
                memcheck = subprocess.run(["valgrind", PROGRAM], stdin=stdin, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE, check=False)
            usage = re.search(rb"total heap usage: ([\d,]+) allocs, [\d,]+ frees, ([\d,]+) bytes", memcheck.stderr)
            if usage:
                print(f"heap allocations from start to the end of an empty input: {usage.group(1).decode()}"
                      f" ({usage.group(2).decode()} bytes; the program allocates nothing)")
        else:
            print("instructions: valgrind is not installed")

        if shutil.which("strace"):
            reads, writes, calls = system_calls(batch_path)
            _, _, at_start = system_calls(empty_path)
            print(f"system calls per calculation: {(calls - at_start) / CALCULATIONS:.4f}"
                  f" ({calls:,} for the batch, {at_start} of them to start and end on an empty input)")
            print(f"  writes of output: {writes:,}, one per {CALCULATIONS / max(writes, 1):,.0f} calculations"
                  f" (target: one per 50 or more)")
            fewest = -(-size // 65536)
            print(f"  reads of input: {reads:,}: {reads - 1} bring data, the fewest that 64 KiB reads can"
                  f" do for {size:,} bytes is {fewest}; the last one finds the end")
        else:
            print("system calls: strace is not installed")

        if not os.path.exists("/usr/bin/time"):
            print("peak resident memory: /usr/bin/time is not installed (Debian package time)")
            return
        print("\npeak resident memory (target under 4,096 KiB):")
        with open(batch_path, "rb") as stdin:
            peak, _ = peak_memory([PROGRAM], stdin, subprocess.DEVNULL)
        print(f"  the batch: {peak:,} KiB")
        with open(empty_path, "rb") as stdin:
            peak, _ = peak_memory([PROGRAM], stdin, subprocess.DEVNULL)
        print(f"  an empty input: {peak:,} KiB")

    def shown(*values):
        """The report's value lines from the first, with `values`."""
        return b"".join(value_line("f", i, value) + b"\n\n" for i, value in enumerate(values))

    report = value_line("f", 3, "1628.89") + b"\n\n"
    cases = [
        ("a line of 200 MB after the last number",
         [b"f1000\n5\n10", (b"j", HUGE), b"\nxc"], report),
        ("a number of 200 MB of digits", [b"f", (b"9", HUGE), b"\n5\n10\nxc"], shown("inf")),
        ("200 MB of leading zeros before 1", [b"f", (b"0", HUGE), b"1\n5\n10\nxc"],
         shown("1.00", "5.00", "10.00", "1.63")),
        ("200 MB of blank lines before a number", [b"f", (b"\n", HUGE), b"1000\n5\n10\nxc"], report),
    ]
    for name, pieces, expect in cases:
        peak, right = streamed(pieces, expect)
        print(f"  {name}: {peak:,} KiB" + ("" if right else "  WRONG ANSWER"))
        if not right:
            sys.exit(f"wrong answer for {name}")


if __name__ == "__main__":
    main()
