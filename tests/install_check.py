#!/usr/bin/env python3
"""make install, from this build's own list (installed_files, which CMake
writes from the list its install() rules are made of), puts in place the
same files as CMake's own install, which the Debian package is made from,
each where it belongs and with its mode; the program installed runs; and
make uninstall takes it all away.

usage: install_check.py BUILD_DIR SOURCE_DIR"""
import os
import stat
import subprocess
import sys
import tempfile

BUILD, SOURCE = sys.argv[1:3]
PREFIX = "/usr/local"
failures = 0
checks = 0


def check(name, holds, detail=""):
    global failures, checks
    checks += 1
    if not holds:
        failures += 1
        print(f"FAIL: {name}{': ' + detail if detail else ''}")


def files(root):
    """Each file under `root`, by path below it, with its mode and bytes."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as file:
                found[os.path.relpath(path, root)] = (stat.S_IMODE(os.stat(path).st_mode), file.read())
    return found


with tempfile.TemporaryDirectory() as scratch:
    by_cmake = os.path.join(scratch, "cmake")
    by_make = os.path.join(scratch, "make")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], check=True,
                   env={**os.environ, "DESTDIR": by_cmake}, stdout=subprocess.DEVNULL)
    env = {key: value for key, value in os.environ.items() if not key.startswith("COMPOUND_")}
    env.update(COMPOUND_DESTDIR=by_make, COMPOUND_PREFIX=PREFIX)
    script = os.path.join(SOURCE, "tools/install.sh")
    installed = subprocess.run(["sh", script, "install", BUILD], env=env, capture_output=True, text=True,
                               check=False)
    check("make install", installed.returncode == 0, installed.stderr)
    expected = files(by_cmake + PREFIX)
    check("the files CMake installs", sorted(expected) == ["bin/compound", "share/doc/compound/README.md",
                                                           "share/man/man1/compound.1"], str(sorted(expected)))
    check("the same files in the same places, with the same modes", files(by_make + PREFIX) == expected,
          f"{sorted(files(by_make + PREFIX))} against {sorted(expected)}")
    program = os.path.join(by_make + PREFIX, "bin/compound")
    result = subprocess.run([program], input=b"f1000 5 10\nxc", capture_output=True, check=False)
    check("the installed program runs", b"Your future value is 1628.89\n" in result.stdout
          and result.returncode == 1, f"{result.stdout[-200:]!r}, status {result.returncode}")
    removed = subprocess.run(["sh", script, "uninstall", BUILD], env=env, capture_output=True, text=True,
                             check=False)
    check("make uninstall", removed.returncode == 0 and not os.path.exists(by_make), removed.stderr)

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
