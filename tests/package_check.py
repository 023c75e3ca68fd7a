#!/usr/bin/env python3
"""The Debian package of a release build, made afresh into a scratch folder:
`lintian` finds no tag in it, even pedantic or informational ones; or, with
`hardening`, the packaged program has every hardening feature that
hardening-check looks for; or, with `contents`, every member and entry has
the fixed owner, mode and time of a reproducible package, and SHA256SUMS
beside it checks; or, with `dpkg`, the README's commands install it (the
program runs from the PATH's bin) and remove it (nothing of it stays), in a
scratch dpkg root. Skips (status 77) where the tool it needs is not
installed.

usage: package_check.py lintian|hardening|contents|dpkg RELEASE_BUILD_DIR CXX_COMPILER [SOURCE_DIR]"""
import fnmatch
import glob
import os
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
         "contents": ["dpkg-deb", "dpkg-shlibdeps"],
         "dpkg": ["dpkg", "dpkg-deb", "dpkg-shlibdeps"]}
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


def dpkg(deb, scratch):
    """The README's lines `sudo dpkg -i build/release/compound_*.deb` and
    `sudo dpkg -r compound`, as dpkg runs them in an empty root of its own."""
    with open(f"{SOURCE}/README.md", encoding="utf-8") as f:
        readme = f.read()
    found = re.search(r"`sudo dpkg -i build/release/([^`]+)` \| `sudo dpkg -r ([^`]+)`", readme)
    if not found:
        return ["the README's package row gives no `sudo dpkg -i ...` and `sudo dpkg -r ...`"]
    pattern, name = found[1], found[2]
    failures = []
    if not fnmatch.fnmatch(os.path.basename(deb), pattern):
        failures.append(f"the package is {os.path.basename(deb)}, which the README's {pattern} does not match")
    root = f"{scratch}/root"
    for folder in ("info", "updates", "triggers"):
        os.makedirs(f"{root}/var/lib/dpkg/{folder}")
    for name_of in ("status", "available"):
        open(f"{root}/var/lib/dpkg/{name_of}", "w", encoding="utf-8").close()
    # The C library it depends on is not in this root's database.
    base = ["dpkg", f"--root={root}", "--log=/dev/null", "--force-not-root", "--force-depends"]
    installed = subprocess.run(base + ["-i", deb], capture_output=True, text=True, check=False)
    program = f"{root}/usr/bin/compound"
    if installed.returncode != 0 or not os.access(program, os.X_OK):
        return failures + [f"dpkg -i failed (status {installed.returncode}):\n{installed.stdout}{installed.stderr}"]
    ran = subprocess.run([program], input=b"f1000\n5\n10\nxc", capture_output=True, check=False)
    if ran.returncode != 1 or b"Your future value is 1628.89\n" not in ran.stdout:
        failures.append(f"the installed program gave status {ran.returncode} and {ran.stdout[-200:]!r}")
    removed = subprocess.run(base + ["-r", name], capture_output=True, text=True, check=False)
    left = [os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(f"{root}/usr") for f in files]
    if removed.returncode != 0 or left:
        failures.append(f"dpkg -r {name} gave status {removed.returncode} and left {left}:\n{removed.stderr}")
    return failures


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
        elif CHECK == "dpkg":
            failures = dpkg(deb, scratch)
        else:
            failures = contents(deb)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
