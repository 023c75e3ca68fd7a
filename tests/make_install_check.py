#!/usr/bin/env python3
"""The Makefile's make install and make uninstall, in a scratch copy of the
checkout with a build made up for it: DESTDIR, PREFIX and OVERWRITE reach
the install as given, whatever make or a shell would make of them; a build
missing or out of date stops make install before it writes anything; the
install writes nothing in the build but its record; and each exit status,
as make reports it.

usage: make_install_check.py SOURCE_DIR PROGRAM MANUAL_PAGE"""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

import install_shims

SOURCE, PROGRAM, MANUAL = (os.path.abspath(path) for path in sys.argv[1:4])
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


def make(checkout, *arguments, env=None, size_limit=None):
    """make -C checkout ARGUMENTS, without what a make running this test
    would hand down."""
    clean = {key: value for key, value in os.environb.items()
             if key not in (b"MAKEFLAGS", b"MFLAGS", b"MAKELEVEL", b"DESTDIR", b"PREFIX", b"OVERWRITE")
             and not key.startswith(b"COMPOUND_")}
    clean.update(env or {})

    def limit():
        if size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, size_limit))
    return subprocess.run([b"make", b"--no-print-directory", b"-C", checkout, *arguments], env=clean,
                          cwd=os.path.dirname(checkout), stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                          preexec_fn=limit, check=False)


def ran(result):
    return f"status {result.returncode}, out {result.stdout[-300:]!r}, err {result.stderr[-300:]!r}"


def checkout_in(scratch, build_ninja=UP_TO_DATE):
    checkout = os.path.join(scratch, b"checkout")
    release = os.path.join(checkout, b"build/release")
    os.makedirs(os.path.join(release, b"src"))
    os.makedirs(os.path.join(release, b"installed"))
    os.makedirs(os.path.join(checkout, b"tools"))
    for name in ("Makefile", "CMakePresets.json", "README.md", "tools/install.sh"):
        shutil.copy(os.path.join(SOURCE, name), os.path.join(checkout, name.encode()))
    # The presets older than the build, as after make.
    os.utime(os.path.join(checkout, b"CMakePresets.json"), (0, 0))
    with open(os.path.join(release, b"build.ninja"), "w") as file:
        file.write(build_ninja)
    shutil.copy(PROGRAM, os.path.join(release, b"src/compound"))
    shutil.copy(MANUAL, os.path.join(release, b"compound.1"))
    with open(os.path.join(release, b"installed_files"), "wb") as listed:
        listed.write(b"0755 bin/compound %s/src/compound\n0644 share/man/man1/compound.1 %s/compound.1\n"
                     b"0644 share/doc/compound/README.md %s/README.md\n" % (release, release, checkout))
    return checkout


def with_values(how, stage, prefix):
    """DESTDIR and PREFIX as make's arguments, or from the environment."""
    if how == "argument":
        return {"arguments": [b"DESTDIR=" + stage, b"PREFIX=" + prefix]}
    return {"env": {b"DESTDIR": stage, b"PREFIX": prefix}}


def make_with(checkout, action, values):
    return make(checkout, action, *values.get("arguments", []), env=values.get("env"))


INSTALLED = (b"bin/compound", b"share/man/man1/compound.1", b"share/doc/compound/README.md")


def make_said(result, status, target):
    """Whether make ended with `status` and said "[Makefile:N: target] Error status"."""
    return re.search(rb"\[Makefile:\d+: " + target + rb"\] Error %d\n" % status, result.stderr) is not None


with tempfile.TemporaryDirectory() as scratch_text:
    scratch = scratch_text.encode()
    checkout = checkout_in(scratch)
    # Each would run a command, expand a variable or end the value early if
    # make or a shell read it.
    odd = [b'x"; touch pwned; : "', b"a$HOME", b"b`touch pwned`", b"c$(shell touch pwned)", b"d$$e",
           b"f'; touch pwned; '", b"g#h", b"i\\", b"j\xc3\xa9\xff", b"k;l[m", b"n$(touch pwned)"]
    for number, name in enumerate(odd):
        stage = os.path.join(scratch, b"stage-%d-" % number + name)
        for how in ("argument", "environment"):
            before = tree(checkout)
            values = with_values(how, stage, b"/p" + name)
            result = make_with(checkout, b"install", values)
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
            result = make_with(checkout, b"uninstall", values)
            check(f"{name!r} as {how}: uninstalled", result.returncode == 0 and not os.path.exists(stage)
                  and tree(checkout) == before, ran(result))

    # Each exit status, as make reports it: make's own 2 for a recipe that
    # failed, and in its last line the script's own status.
    stage = os.path.join(scratch, b"stage")
    os.makedirs(os.path.join(stage, b"usr/local/bin"))
    with open(os.path.join(stage, b"usr/local/bin/compound"), "wb") as file:
        file.write(b"another package's\n")
    result = make(checkout, b"install", b"DESTDIR=" + stage)
    check("refused: make install ends with 2, Error 2", result.returncode == 2 and make_said(result, 2, b"install")
          and b"OVERWRITE=1" in result.stderr, ran(result))
    result = make(checkout, b"install", b"DESTDIR=" + stage, b"OVERWRITE=1",
                  size_limit=os.path.getsize(PROGRAM) // 2)
    check("failed: make install ends with 2, Error 1", result.returncode == 2 and make_said(result, 1, b"install")
          and b"File too large; it took away all it wrote" in result.stderr, ran(result))
    result = make(checkout, b"install", b"DESTDIR=" + stage, b"OVERWRITE=1")
    check("done: make install ends with 0, OVERWRITE=1 reaching it", result.returncode == 0
          and b"Replaced, as OVERWRITE=1 asks" in result.stdout, ran(result))
    stand_ins = install_shims.stand_ins(os.path.join(scratch_text, "stand-ins"), at=[2], names=["rm"])
    result = make(checkout, b"uninstall", b"DESTDIR=" + stage,
                  env={key.encode(): value.encode() for key, value in stand_ins.items()})
    check("failed: make uninstall ends with 2, Error 1", result.returncode == 2 and make_said(result, 1, b"uninstall")
          and b"Input/output error" in result.stderr, ran(result))
    result = make(checkout, b"uninstall", b"DESTDIR=" + stage)
    check("done: make uninstall ends with 0", result.returncode == 0
          and sorted(tree(stage)) == [b"usr", b"usr/local", b"usr/local/bin"], ran(result))
    result = make(checkout, b"uninstall", b"DESTDIR=" + stage)
    check("refused: make uninstall ends with 2, Error 2", result.returncode == 2
          and make_said(result, 2, b"uninstall") and b"make install put nothing under" in result.stderr, ran(result))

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
    os.makedirs(os.path.join(bare, b"tools"))
    for name in ("Makefile", "tools/install.sh"):
        shutil.copy(os.path.join(SOURCE, name), os.path.join(bare, name.encode()))
    result = make(bare, b"uninstall")
    check("no build: make uninstall says so", result.returncode == 2 and b"there is no build here" in result.stderr
          and sorted(os.listdir(bare)) == [b"Makefile", b"tools"], ran(result))

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
