#!/usr/bin/env python3
"""The release program needs only the C library and its maths library when it
runs: no C++ runtime library (libstdc++, libc++, libc++abi, libgcc_s) among
the shared libraries it names.

    runtime_check.py PROGRAM

Exits 77 (skipped) for a program that is not ELF or where readelf is missing."""
import re
import shutil
import subprocess
import sys

CXX_RUNTIMES = re.compile(r"lib(stdc\+\+|c\+\+|c\+\+abi|gcc_s|supc\+\+)\b")


def main(program):
    if shutil.which("readelf") is None:
        print("skipped: readelf is not installed")
        return 77
    with open(program, "rb") as file:
        if file.read(4) != b"\x7fELF":
            print(f"skipped: {program} is not an ELF program")
            return 77
    dynamic = subprocess.run(["readelf", "-d", program], check=True,
                             capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic)
    print("needs:", ", ".join(needed) or "nothing")
    runtimes = [library for library in needed if CXX_RUNTIMES.match(library)]
    if runtimes:
        print("FAIL: needs a C++ runtime library at run time:", ", ".join(runtimes))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
