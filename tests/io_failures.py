#!/usr/bin/env python3
"""A read or write that fails ends the program with status 2 and one line on
stderr that says which and why; nothing else is written on stderr. A pipe
left non-blocking by whoever shares it is no failure: the program waits for
it.

usage: io_failures.py PROGRAM"""
import errno
import fcntl
import os
import select
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from transcripts import MENU, report  # noqa: E402

PROGRAM = sys.argv[1]
READ = "compound: cannot read standard input: "
WRITE = "compound: cannot write standard output: "


def closed_input():
    return {"stdin": None, "preexec_fn": lambda: os.close(0)}


def directory_input():
    return {"stdin": os.open("/", os.O_RDONLY)}


def full_output():
    return {"stdin": subprocess.DEVNULL, "stdout": os.open("/dev/full", os.O_WRONLY)}


def closed_pipe():
    """Output into a pipe nobody reads, with SIGPIPE ignored, as a shell that
    ignores it passes it on; the input never ends, so only the write can end
    the program."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return {"stdin": None, "input": b"f1000 5 10\nxa" * 10000, "stdout": write_end, "restore_signals": False}


def lost_at_the_last_write(rest):
    """The program waits at the main menu; its output is closed, and then
    `rest`, the rest of the session, arrives in one read. Ended by "C.Exit
    the program", its last texts are still buffered when it ends; at the end
    of the input, the read that finds it comes after a flush that fails.
    Returns the status, what it wrote on stderr, and what it showed first."""
    program = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, restore_signals=False)
    shown = b""
    while len(shown) < len(MENU) and select.select([program.stdout], [], [], 10)[0]:
        data = os.read(program.stdout.fileno(), 65536)
        if not data:
            break
        shown += data
    program.stdout.close()
    try:
        _, complaint = program.communicate(rest, timeout=60)
    except subprocess.TimeoutExpired:
        program.kill()
        _, complaint = program.communicate()
    return program.returncode, complaint.decode(errors="replace"), shown


def not_ready_pipes():
    """Standard input and output non-blocking pipes: the input empty when the
    program first reads, the output left full before it is read. Every byte
    must come out, in order, and the status be the session's own. Returns
    what went wrong, or None."""
    calculations = 2000
    stdin = b"f" + b"xa".join([b"1000 5 10\n"] * calculations) + b"xc"
    expected = MENU + report("f", "1000.00", "5.00", "10.00", "1628.89") * calculations
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    for fd in (in_read, out_write):  # the program's ends, shared with this test
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
    program = subprocess.Popen([PROGRAM], stdin=in_read, stdout=out_write, stderr=subprocess.PIPE)
    os.close(in_read)
    os.close(out_write)
    try:
        shown = b""
        while len(shown) < len(MENU) and select.select([out_read], [], [], 10)[0]:
            shown += os.read(out_read, len(MENU) - len(shown))
        # The menu is written before the first read, which finds nothing yet.
        if program.poll() is not None:
            return f"ended with status {program.returncode} at an empty input"
        os.write(in_write, stdin)
        os.close(in_write)
        in_write = None
        # Nothing read until the pipe is full: the program's next write
        # finds no room.
        room = fcntl.fcntl(out_read, 1032)  # F_GETPIPE_SZ
        while program.poll() is None and int.from_bytes(
                fcntl.ioctl(out_read, 0x541B, b"\0\0\0\0"), "little") < room:  # FIONREAD
            select.select([], [], [], 0.01)
        with os.fdopen(out_read, "rb") as out:
            out_read = None
            shown += out.read()
        complaint = program.stderr.read()
        status = program.wait(timeout=60)
    finally:
        for fd in (in_write, out_read):
            if fd is not None:
                os.close(fd)
        if program.poll() is None:
            program.kill()
            program.wait()
        program.stderr.close()
    if status != 1 or complaint or shown != expected:
        return f"status {status} (expected 1), stderr {complaint!r}, {len(shown)} of {len(expected)} bytes"
    return None


# name, how the program is started, expected stdout (None: not captured),
# expected stderr
CASES = [
    ("standard input closed", closed_input, MENU, READ + os.strerror(errno.EBADF)),
    ("standard input a directory", directory_input, MENU, READ + os.strerror(errno.EISDIR)),
    ("standard output full", full_output, None, WRITE + os.strerror(errno.ENOSPC)),
    ("standard output a pipe nobody reads", closed_pipe, None, WRITE + os.strerror(errno.EPIPE)),
]


def main():
    failures = 0
    checked = 0
    for name, setup, stdout, stderr in CASES:
        if name == "standard output full" and not os.path.exists("/dev/full"):
            print(f"skipped: {name} (no /dev/full)")
            continue
        checked += 1
        options = {"stdout": subprocess.PIPE, **setup()}
        result = subprocess.run([PROGRAM], stderr=subprocess.PIPE, timeout=60, check=False, **options)
        for fd in (options.get("stdin"), options.get("stdout")):
            if isinstance(fd, int) and fd >= 0:
                os.close(fd)
        got = result.stderr.decode(errors="replace")
        if result.returncode != 2 or got != stderr + "\n" or (stdout is not None and result.stdout != stdout):
            failures += 1
            print(f"FAIL: {name}: status {result.returncode} (expected 2)\n  stderr:   {got!r}\n"
                  f"  expected: {stderr + chr(10)!r}\n  stdout:   {result.stdout!r}")
    # Output lost only at the last write: the status says so, whatever
    # status the session asked for (1 after c, 0 at the end of input).
    for rest, how in ((b"f1000 5 10\nxc", "after c"), (b"f1000 5 10\nx", "at the end of input")):
        checked += 1
        status, got, shown = lost_at_the_last_write(rest)
        expected = WRITE + os.strerror(errno.EPIPE) + "\n"
        if status != 2 or got != expected or shown != MENU:
            failures += 1
            print(f"FAIL: output lost at the last write, {how}: status {status} (expected 2)\n"
                  f"  stderr:   {got!r}\n  expected: {expected!r}\n  shown before: {shown[-60:]!r}")
    checked += 1
    wrong = not_ready_pipes()
    if wrong:
        failures += 1
        print(f"FAIL: non-blocking pipes, input empty at first, output full: {wrong}")
    print(f"{checked - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
