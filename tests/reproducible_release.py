#!/usr/bin/env python3
"""Rebuilds the release of the commit checked out twice, as a packager or a
careful user would, and checks that both give the same bytes: once in a git
clone, under umask 002 and the time zone of Kolkata, and once in the source
tarball unpacked without git at another path, under umask 022 and UTC;
SOURCE_DATE_EPOCH set in neither. Compared: the source tarball (make dist in
this checkout and in the clone), the Debian package, the Windows program and
zip, the static Linux program with its debug information, its tarball, and
the page (make web).
Then each SHA256SUMS checks with sha256sum -c, the zip and the static
program's tarball are checked for what they hold (windows_package_check.py,
linux_static_check.py), and the tarball's tree passes make test on its own.

usage: reproducible_release.py BASELINE

BASELINE is bench/baseline.c built as make bench builds it. Uncommitted
changes are not part of what is checked: both trees are of HEAD."""
import glob
import os
import re
import shutil
import subprocess
import sys
import time

BASELINE = os.path.abspath(sys.argv[1])
TESTS = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(TESTS)
SCRATCH = os.path.join(SOURCE, "build", "release-check")
# Where make and the builds run: nothing of the caller's make, no
# SOURCE_DATE_EPOCH (the release's own date must be found without it).
ENVIRONMENT = {name: value for name, value in os.environ.items()
               if name not in ("SOURCE_DATE_EPOCH", "MAKEFLAGS", "MFLAGS", "MAKELEVEL", "TZ")}
passed = 0
failures = []


def check(what, fault):
    """Counts one check; `fault` is None when it passed, else what failed."""
    global passed
    if fault:
        failures.append(what)
        print(f"FAIL: {what}: {fault}")
    else:
        passed += 1
        print(f"ok   {what}")


def run(what, command, cwd, umask=0o022, zone="UTC", log=None):
    """Runs `command` in `cwd` with that umask and time zone, its output into
    `log`; returns None, or the end of the log if it failed."""
    started = time.monotonic()
    with open(log or os.devnull, "wb") as output:
        result = subprocess.run(command, cwd=cwd, env={**ENVIRONMENT, "TZ": zone},
                                preexec_fn=lambda: os.umask(umask), stdin=subprocess.DEVNULL,
                                stdout=output, stderr=subprocess.STDOUT, check=False)
    print(f"     {what}: {time.monotonic() - started:.0f} s")
    if result.returncode == 0:
        return None
    tail = ""
    if log:
        with open(log, encoding="utf-8", errors="replace") as output:
            tail = "".join(output.readlines()[-30:])
    return f"status {result.returncode} from {' '.join(command)} in {cwd}\n{tail}"


def git(*arguments):
    return subprocess.run(["git", "-C", SOURCE, *arguments], capture_output=True, text=True,
                          check=True).stdout.strip()


def same(first, second):
    """None if the two files hold the same bytes, else where they part."""
    if not os.path.isfile(first) or not os.path.isfile(second):
        return f"missing: {first if not os.path.isfile(first) else second}"
    with open(first, "rb") as one, open(second, "rb") as other:
        left, right = one.read(), other.read()
    if left == right:
        return None
    at = next((index for index, (a, b) in enumerate(zip(left, right)) if a != b), min(len(left), len(right)))
    return (f"{first} and {second} differ from byte {at} ({len(left)} and {len(right)} bytes);"
            f" diffoscope shows how")


def main():
    if shutil.which("git") is None:
        print("FAIL: git is not installed: the release is rebuilt from a clone")
        return 1
    commit = git("rev-parse", "HEAD")
    if git("status", "--porcelain", "--untracked-files=no"):
        print(f"note: uncommitted changes are not checked; both trees are of {commit[:12]}")
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as lists:
        version = re.search(r"project\(compound VERSION ([0-9.]+)", lists.read()).group(1)
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    # Two trees of different path lengths, neither a prefix of the other.
    clone = os.path.join(SCRATCH, "clone")
    unpacked = os.path.join(SCRATCH, "from-the-tarball")
    tarball = os.path.join(SOURCE, "build", "dist", f"compound-{version}.tar.gz")
    goals = ["package", "windows-package", "linux-static", "web"]

    fault = run("make dist here", ["make", "dist"], SOURCE, log=os.path.join(SCRATCH, "dist.log"))
    if fault:
        check("make dist", fault)
        return 1
    fault = run("git clone", ["sh", "-c", f'git clone --quiet --no-hardlinks "$1" clone'
                              f' && git -C clone checkout --quiet --detach {commit}', "-", SOURCE],
                SCRATCH, umask=0o002, zone="Asia/Kolkata")
    fault = fault or run("the clone's make dist " + " ".join(goals), ["make", "dist"] + goals, clone,
                         umask=0o002, zone="Asia/Kolkata", log=os.path.join(SCRATCH, "clone.log"))
    check("the clone builds the release (umask 002, Asia/Kolkata)", fault)
    os.makedirs(unpacked)
    fault = run("tar xf", ["tar", "xf", tarball, "--strip-components=1"], unpacked)
    fault = fault or run("the tarball's make " + " ".join(goals), ["make"] + goals, unpacked,
                         log=os.path.join(SCRATCH, "tarball.log"))
    check("the tarball, without git, builds the release (umask 022, UTC)", fault)
    if failures:
        return 1

    artefacts = [("the source tarball", f"build/dist/compound-{version}.tar.gz", SOURCE),
                 ("the Debian package", "build/release/compound_*.deb", unpacked),
                 ("the Windows program", "build/windows/src/compound.exe", unpacked),
                 ("the Windows zip", f"build/windows/compound-{version}-windows-x86_64.zip", unpacked),
                 ("the static program with its debug information", "build/static/src/compound", unpacked),
                 ("the static program's tarball", f"build/dist/compound-{version}-*-linux.tar.gz", unpacked),
                 ("the page", "build/web/compound.html", unpacked)]
    for what, pattern, other in artefacts:
        found = sorted(glob.glob(os.path.join(clone, pattern)))
        name = os.path.relpath(found[0], clone) if found else pattern
        check(f"{what} is the same from both", same(os.path.join(clone, name), os.path.join(other, name)))
    with open(os.path.join(clone, "build/static/src/compound"), "rb") as program:
        debug = program.read()
    paths = [path for path in (clone, unpacked, SCRATCH) if path.encode() in debug]
    check("no build path in the debug information", paths and f"{paths} in the program")

    for folder in ("build/dist", "build/release", "build/windows", "build/web"):
        check(f"{folder}/SHA256SUMS checks",
              run(f"sha256sum -c in {folder}", ["sha256sum", "--check", "--strict", "SHA256SUMS"],
                  os.path.join(clone, folder)))
    zip_file = glob.glob(os.path.join(clone, "build/windows/*.zip"))[0]
    check("the zip holds what a Windows user needs, as it should",
          run("windows_package_check.py", [sys.executable, os.path.join(TESTS, "windows_package_check.py"),
                                           zip_file, clone], clone, log=os.path.join(SCRATCH, "zip.log")))
    static = glob.glob(os.path.join(clone, "build/dist/*-linux.tar.gz"))[0]
    fault = run("linux_static_check.py",
                [sys.executable, os.path.join(TESTS, "linux_static_check.py"), static, clone,
                 "build/release/src/compound", BASELINE, "build/static/src/compound"],
                clone, log=os.path.join(SCRATCH, "static.log"))
    with open(os.path.join(SCRATCH, "static.log"), encoding="utf-8") as log:
        print("".join(f"     {line}" for line in log))
    check("the static program runs alone and starts quickly", fault)
    check("the tarball's tree passes make test",
          run("the tarball's make test", ["make", "test"], unpacked, log=os.path.join(SCRATCH, "test.log")))
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
