#!/usr/bin/env python3
"""The Debian package of a release build, made afresh into a scratch folder:
`lintian` finds no tag in it, even pedantic or informational ones; or, with
`hardening`, the packaged program has every hardening feature that
hardening-check looks for; or, with `contents`, every member and entry has
the fixed owner, mode and time of a reproducible package, and SHA256SUMS
beside it checks. Skips (status 77) where the tool it needs is not
installed.

usage: package_check.py lintian|hardening|contents RELEASE_BUILD_DIR CXX_COMPILER [SOURCE_DIR]"""
import glob
import re
import shutil
import subprocess
import sys
import tempfile

import archives

SKIP = 77
CHECK, RELEASE, COMPILER = sys.argv[1:4]
SOURCE = sys.argv[4] if len(sys.argv) > 4 else None
TOOLS = {"lintian": ["lintian", "dpkg-deb", "dpkg-shlibdeps"],
         "hardening": ["hardening-check", "readelf", "dpkg-deb", "dpkg-shlibdeps"],
         "contents": ["dpkg-deb", "dpkg-shlibdeps"]}
PACKAGES = {"lintian": "lintian", "hardening-check": "devscripts", "readelf": "binutils",
            "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev"}


def make_package(scratch):
    """Builds the package of RELEASE into `scratch`; returns its path."""
    result = subprocess.run(["cmake", f"-DOUTPUT_DIR={scratch}", "-P", f"{RELEASE}/package-deb.cmake"],
                            capture_output=True, text=True, check=False)
    debs = glob.glob(f"{scratch}/*.deb")
    if result.returncode != 0 or len(debs) != 1:
        sys.exit(f"FAIL: the release build made no package:\n{result.stdout}{result.stderr}")
    return debs[0]


def start_files_marked():
    """Whether the C library's start-up code is marked for x86 control-flow
    protection. Where it is not (Debian 12's glibc, any other processor), no
    program linked with it can be, whatever its own code is compiled with."""
    start = subprocess.run([COMPILER, "-print-file-name=Scrt1.o"], capture_output=True, text=True,
                           check=False).stdout.strip()
    notes = subprocess.run(["readelf", "-n", start], capture_output=True, text=True, check=False).stdout
    return re.search(r"x86 feature: IBT, SHSTK", notes) is not None


def lintian(deb):
    result = subprocess.run(["lintian", "--pedantic", "-I", deb], capture_output=True, text=True, check=False)
    if result.returncode != 0 or result.stdout.strip():
        return [f"lintian --pedantic -I says (status {result.returncode}):\n{result.stdout}{result.stderr}"]
    return []


def hardening(deb, scratch):
    subprocess.run(["dpkg-deb", "-x", deb, f"{scratch}/root"], check=True)
    program = f"{scratch}/root/usr/bin/compound"
    failures = []
    command = ["hardening-check", program]
    if not start_files_marked():
        print("control-flow protection not checked: the C library's start-up code is not marked for it")
        command.insert(1, "--nocfprotection")
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        failures.append(f"{' '.join(command[:-1])} finds features missing:\n{result.stdout}{result.stderr}")
    return failures


def contents(deb):
    """The members of the package and the entries of its two archives."""
    epoch = archives.release_epoch(SOURCE)
    with open(deb, "rb") as package:
        data = package.read()
    failures = archives.check_ar("the package", data, epoch)
    for name, _, _, _, _, body in archives.ar_members(data):
        if name.endswith(".tar.gz"):
            failures += archives.check_tar(name, body, epoch, programs={"./usr/bin/compound"})
    return failures + archives.check_sums_beside(deb, data)


def main():
    missing = [tool for tool in TOOLS[CHECK] if shutil.which(tool) is None]
    if missing:
        names = ", ".join(f"{tool} (Debian package {PACKAGES[tool]})" for tool in missing)
        print(f"skipped: {names} not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as scratch:
        deb = make_package(scratch)
        if CHECK == "lintian":
            failures = lintian(deb)
        elif CHECK == "hardening":
            failures = hardening(deb, scratch)
        else:
            failures = contents(deb)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
