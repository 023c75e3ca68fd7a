#!/usr/bin/env python3
"""The manual page formats without a single warning from groff."""
import shutil
import subprocess
import sys

if shutil.which("groff") is None:
    print("groff is not installed (Debian package groff-base): skipped")
    sys.exit(77)
result = subprocess.run(["groff", "-man", "-ww", "-z", sys.argv[1]], capture_output=True, text=True, check=False)
if result.returncode != 0 or result.stderr:
    print(f"FAIL: groff says:\n{result.stderr}")
    sys.exit(1)
print("1 passed, 0 failed")
