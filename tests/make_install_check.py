#!/usr/bin/env python3
"""The Makefile's make install and make uninstall, in a scratch copy of the
checkout with a build made up for it: DESTDIR, PREFIX and OVERWRITE reach
the install as given, whatever make or a shell would make of them; a build
missing or out of date stops make install before it writes anything; the
install writes nothing in the build but its record.

usage: make_install_check.py SOURCE_DIR INSTALL_FILES PROGRAM MANUAL_PAGE"""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE, TOOL, PROGRAM, MANUAL = (os.path.abspath(path) for path in sys.argv[1:5])
failures = 0
checks = 0

# A build with nothing left to do, and one with a step still to run.
UP_TO_DATE = "build all: phony\ndefault all\n"
OUT_OF_DATE = "rule touch\n  command = touch $out\nbuild stamp: touch\ndefault stamp\n"


def check(name, holds, detail=""):
    global failures, checks
    checks += 1
    if not holds:
        failures += 1
        print(f"FAIL: {name}{': ' + detail if detail else ''}")


def tree(root):
    found = {}
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = None if os.path.isdir(path) else open(path, "rb").read()
    return found


def make(checkout, *arguments, env=None):
    """make -C checkout ARGUMENTS, without what a make running this test
    would hand down."""
    clean = {key: value for key, value in os.environb.items()
             if key not in (b"MAKEFLAGS", b"MFLAGS", b"MAKELEVEL", b"DESTDIR", b"PREFIX", b"OVERWRITE")
             and not key.startswith(b"COMPOUND_")}
    clean.update(env or {})
    return subprocess.run([b"make", b"--no-print-directory", b"-C", checkout, *arguments], env=clean,
                          cwd=os.path.dirname(checkout), stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                          check=False)


def ran(result):
    return f"status {result.returncode}, out {result.stdout[-300:]!r}, err {result.stderr[-300:]!r}"


def checkout_in(scratch, build_ninja=UP_TO_DATE):
    checkout = os.path.join(scratch, b"checkout")
    release = os.path.join(checkout, b"build/release")
    os.makedirs(os.path.join(release, b"src"))
    os.makedirs(os.path.join(release, b"tools/install"))
    os.makedirs(os.path.join(release, b"installed"))
    for name in ("Makefile", "CMakePresets.json", "README.md"):
        shutil.copy(os.path.join(SOURCE, name), os.path.join(checkout, name.encode()))
    # The presets older than the build, as after make.
    os.utime(os.path.join(checkout, b"CMakePresets.json"), (0, 0))
    with open(os.path.join(release, b"build.ninja"), "w") as file:
        file.write(build_ninja)
    shutil.copy(PROGRAM, os.path.join(release, b"src/compound"))
    shutil.copy(MANUAL, os.path.join(release, b"compound.1"))
    shutil.copy(TOOL, os.path.join(release, b"tools/install/install_files"))
    return checkout


INSTALLED = (b"bin/compound", b"share/man/man1/compound.1", b"share/doc/compound/README.md")

with tempfile.TemporaryDirectory() as scratch_text:
    scratch = scratch_text.encode()
    checkout = checkout_in(scratch)
    # Each would run a command, expand a variable or end the value early if
    # make or a shell read it.
    odd = [b'x"; touch pwned; : "', b"a$HOME", b"b`touch pwned`", b"c$(shell touch pwned)", b"d$$e",
           b"f'; touch pwned; '", b"g#h", b"i\\", b"j\xc3\xa9\xff", b"k;l[m"]
    for number, name in enumerate(odd):
        stage = os.path.join(scratch, b"stage-%d-" % number + name)
        for how in ("argument", "environment"):
            before = tree(checkout)
            if how == "argument":
                result = make(checkout, b"install", b"DESTDIR=" + stage, b"PREFIX=/p" + name)
            else:
                result = make(checkout, b"install", env={b"DESTDIR": stage, b"PREFIX": b"/p" + name})
            root = stage + b"/p" + name
            added = set(tree(checkout)) - set(before)
            check(f"{name!r} as {how}: installed there", result.returncode == 0
                  and all(os.path.isfile(os.path.join(root, path)) for path in INSTALLED), ran(result))
            ran_something = [folder for folder in (scratch, checkout) if os.path.exists(os.path.join(folder, b"pwned"))]
            for folder in ran_something:
                os.remove(os.path.join(folder, b"pwned"))
            check(f"{name!r} as {how}: nothing else written, nothing run",
                  len(added - {b"pwned"}) == 1 and next(iter(added)).startswith(b"build/release/installed/")
                  and not ran_something, f"added {sorted(added)}, ran something in {ran_something}")
            if how == "argument":
                result = make(checkout, b"uninstall", b"DESTDIR=" + stage, b"PREFIX=/p" + name)
            else:
                result = make(checkout, b"uninstall", env={b"DESTDIR": stage, b"PREFIX": b"/p" + name})
            check(f"{name!r} as {how}: uninstalled", result.returncode == 0 and not os.path.exists(stage)
                  and tree(checkout) == before, ran(result))

    stage = os.path.join(scratch, b"stage")
    os.makedirs(os.path.join(stage, b"usr/local/bin"))
    with open(os.path.join(stage, b"usr/local/bin/compound"), "wb") as file:
        file.write(b"another package's\n")
    result = make(checkout, b"install", b"DESTDIR=" + stage)
    check("another's file: make install stops", result.returncode == 2 and b"OVERWRITE=1" in result.stderr, ran(result))
    result = make(checkout, b"install", b"DESTDIR=" + stage, b"OVERWRITE=1")
    check("OVERWRITE=1 reaches it", result.returncode == 0 and b"Replaced, as OVERWRITE=1 asks" in result.stdout,
          ran(result))
    make(checkout, b"uninstall", b"DESTDIR=" + stage)

    # Out of date, three ways: nothing is written, not even in the build.
    def stale_step(folder):
        with open(os.path.join(folder, b"build/release/build.ninja"), "w") as file:
            file.write(OUT_OF_DATE)

    def no_build(folder):
        os.remove(os.path.join(folder, b"build/release/build.ninja"))

    def newer_presets(folder):
        os.utime(os.path.join(folder, b"CMakePresets.json"))
        os.utime(os.path.join(folder, b"build/release/build.ninja"), (1, 1))

    for name, spoil in (("a step left to run", stale_step), ("no build", no_build),
                        ("presets newer than the build", newer_presets)):
        spoilt = checkout_in(os.path.join(scratch, name.replace(" ", "-").encode()))
        spoil(spoilt)
        before = tree(spoilt)
        stage = os.path.join(scratch, name.replace(" ", "-").encode() + b"-stage")
        result = make(spoilt, b"install", b"DESTDIR=" + stage)
        check(f"{name}: make install stops", result.returncode == 2 and not os.path.exists(stage)
              and tree(spoilt) == before and b"run make first" in result.stderr, ran(result))

    bare = os.path.join(scratch, b"bare")
    os.makedirs(bare)
    shutil.copy(os.path.join(SOURCE, "Makefile"), os.path.join(bare, b"Makefile"))
    result = make(bare, b"uninstall")
    check("no build: make uninstall says so", result.returncode == 2
          and b"no build here" in result.stderr and sorted(os.listdir(bare)) == [b"Makefile"], ran(result))

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
