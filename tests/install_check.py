#!/usr/bin/env python3
"""Installs the build into a scratch DESTDIR and checks that each file is
where it belongs and that the installed program runs."""
import os
import subprocess
import sys
import tempfile

BUILD = sys.argv[1]
PREFIX = "/usr/local"

with tempfile.TemporaryDirectory() as stage:
    subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], check=True,
                   env={**os.environ, "DESTDIR": stage}, stdout=subprocess.DEVNULL)
    root = stage + PREFIX
    failures = 0
    for path in ("bin/compound", "share/man/man1/compound.1", "share/doc/compound/README.md"):
        if not os.path.isfile(os.path.join(root, path)):
            print(f"FAIL: {path} is not installed")
            failures += 1
    program = os.path.join(root, "bin/compound")
    if not os.access(program, os.X_OK):
        print("FAIL: the installed program is not executable")
        failures += 1
    else:
        result = subprocess.run([program], input=b"f1000 5 10\nxc", capture_output=True, check=False)
        if b"Your future value is 1628.89\n" not in result.stdout or result.returncode != 1:
            print(f"FAIL: the installed program answered {result.stdout[-200:]!r}, status {result.returncode}")
            failures += 1
    print(f"{4 - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)
