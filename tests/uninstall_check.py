#!/usr/bin/env python3
"""make install and make uninstall (cmake/install_record.cmake) on a build:
uninstalling removes exactly what installing put in place under the same
DESTDIR and PREFIX, and the folders it made, and leaves everything else as
it was: files that were there before, a file changed since, the files of
another destination.

usage: uninstall_check.py SOURCE_DIR BUILD_DIR"""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(sys.argv[1], "cmake", "install_record.cmake")
BUILD = sys.argv[2]
PREFIX = "/usr/local"
INSTALLED = ("bin/compound", "share/man/man1/compound.1", "share/doc/compound/README.md")
failures = 0
checks = 0


def make(action, destdir, prefix=PREFIX):
    """Runs make install or make uninstall; returns its status."""
    return subprocess.run(["cmake", f"-DBUILD_DIR={BUILD}", f"-DPREFIX={prefix}", f"-DACTION={action}",
                           "-P", SCRIPT], env={**os.environ, "DESTDIR": destdir},
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False).returncode


def tree(root):
    """Every folder and file under `root`, with each file's bytes."""
    found = {}
    for folder, subfolders, files in os.walk(root):
        found[os.path.relpath(folder, root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def check(name, holds, detail=""):
    global failures, checks
    checks += 1
    if not holds:
        failures += 1
        print(f"FAIL: {name}{detail}")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


with tempfile.TemporaryDirectory() as scratch:
    # A prefix with things of its own: a file beside the program, and a
    # folder the manual page goes into. Installed twice, then uninstalled.
    stage = os.path.join(scratch, "stage")
    root = stage + PREFIX
    write(f"{root}/bin/other-tool", b"not ours\n")
    os.makedirs(f"{root}/share/man")
    before = tree(stage)
    check("install", make("install", stage) == 0 and make("install", stage) == 0
          and all(os.path.isfile(f"{root}/{path}") for path in INSTALLED))
    status = make("uninstall", stage)
    after = tree(stage)
    check("uninstall leaves the prefix as it found it", status == 0 and after == before,
          f": status {status}, now {sorted(after)}, before {sorted(before)}")

    # Installed under one DESTDIR, uninstalled under another that holds a
    # copy of its own at the same place: nothing of either is touched. Then
    # the right one goes, with the stage folder the install made.
    first = os.path.join(scratch, "first")
    other = os.path.join(scratch, "other")
    write(f"{other}{PREFIX}/bin/compound", b"someone else's\n")
    other_before = tree(other)
    make("install", first)
    first_before = tree(first)
    status = make("uninstall", other)
    check("uninstall under another DESTDIR touches nothing", status != 0 and tree(other) == other_before
          and tree(first) == first_before, f": status {status}")
    status = make("uninstall", first, prefix="/opt")
    check("uninstall under another PREFIX touches nothing", status != 0 and tree(first) == first_before,
          f": status {status}")
    status = make("uninstall", first)
    check("uninstall removes the folders the install made", status == 0 and not os.path.exists(first),
          f": status {status}, left {sorted(tree(first)) if os.path.exists(first) else []}")

    # A file changed since it was installed is kept, with its folders; once
    # it is gone, a second uninstall takes the rest.
    changed = os.path.join(scratch, "changed")
    make("install", changed)
    write(f"{changed}{PREFIX}/bin/compound", b"edited\n")
    status = make("uninstall", changed)
    left = tree(changed)
    check("a changed file is kept", status == 0 and left.get(f"{PREFIX[1:]}/bin/compound") == b"edited\n"
          and sum(1 for path in left if not path.endswith("/")) == 1, f": status {status}, left {sorted(left)}")
    os.remove(f"{changed}{PREFIX}/bin/compound")
    status = make("uninstall", changed)
    check("uninstall again after the changed file is gone", status == 0 and not os.path.exists(changed),
          f": status {status}")

    # The same DESTDIR written with a trailing slash, or twice over, is the
    # same destination.
    for install_as, uninstall_as in (("/", ""), ("", "/"), ("//", "")):
        slashed = os.path.join(scratch, "slashed")
        make("install", slashed + install_as)
        status = make("uninstall", slashed + uninstall_as)
        check(f"DESTDIR=...{install_as or '(none)'} installed, DESTDIR=...{uninstall_as or '(none)'} uninstalled",
              status == 0 and not os.path.exists(slashed), f": status {status}")

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
