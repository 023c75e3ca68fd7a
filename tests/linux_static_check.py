#!/usr/bin/env python3
"""The static Linux program's tarball, as a user of another distribution
unpacks it: the files it should hold, each entry with its fixed owner, mode
and time, in sorted order, and SHA256SUMS matching, inside and beside it; a
program that needs no library at all, hardened as far as a static link
allows; that, alone in an empty folder and run there under chroot, gives the
pipe sessions byte for byte and the random sessions of the dynamic program;
and that starts in at most 0.3 times the instructions of bench/baseline.c;
and the README's commands unpack it and start it.

usage: linux_static_check.py TARBALL SOURCE_DIR DYNAMIC_PROGRAM BASELINE [DEBUG_PROGRAM]

DEBUG_PROGRAM is the same program before it was stripped, for the symbols of
its hardening. The chroot runs need root, or user namespaces where root is
not had (unshare -r); where neither works they are skipped, saying so, as is
the count of instructions where valgrind is not installed."""
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

import archives

TARBALL, SOURCE, DYNAMIC, BASELINE = sys.argv[1:5]
DEBUG = sys.argv[5] if len(sys.argv) > 5 else None
FILES = ["LICENSE", "README.md", "SHA256SUMS", "compound", "compound.1"]
TESTS = os.path.dirname(os.path.abspath(__file__))
# At most this many times the lean C program's instructions from start to
# the end of an empty input.
START_RATIO = 0.3


def unpack(data):
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        members = archive.getmembers()
        folder = members[0].name
        files = {member.name[len(folder) + 1:]: archive.extractfile(member).read()
                 for member in members if member.isfile()}
    failures = []
    if sorted(files) != FILES:
        failures.append(f"the tarball holds {sorted(files)}, want {FILES}")
    failures += archives.check_tar("the tarball", data, archives.release_epoch(SOURCE),
                                   programs={f"{folder}/compound"})
    failures += archives.check_sums("SHA256SUMS in the tarball", files.get("SHA256SUMS", b"").decode(),
                                    {name: body for name, body in files.items() if name != "SHA256SUMS"})
    return files, failures + archives.check_sums_beside(TARBALL, data)


def check_linking(program):
    """No interpreter and no library; position-independent, with full RELRO
    and immediate binding, where the toolchain gives them; and, in the
    unstripped program, the stack protector's and _FORTIFY_SOURCE's checks."""
    failures = []
    headers = subprocess.run(["readelf", "-h", "-l", "-d", program], capture_output=True, text=True,
                             check=True).stdout
    needs = re.findall(r"program interpreter: [^]]+|Shared library: \[[^]]+", headers)
    if needs:
        failures.append(f"the program needs a dynamic loader or a library: {needs}")
    for what, pattern in (("position-independent", r"Type:\s+DYN"), ("RELRO", r"GNU_RELRO"),
                          ("bound at start-up", r"\(FLAGS\)\s+BIND_NOW")):
        if not re.search(pattern, headers):
            failures.append(f"the program is not {what}")
    if DEBUG:
        symbols = subprocess.run(["nm", DEBUG], capture_output=True, text=True, check=True).stdout
        for what, pattern in (("the stack protector", r" __stack_chk_fail\n"),
                              ("_FORTIFY_SOURCE", r" __\w+_chk\n")):
            if not re.search(pattern, symbols):
                failures.append(f"the program is built without {what}")
    return failures


def chroot_command(root):
    """How this user runs a program in `root` as its /: chroot as root, else
    in a user namespace of its own; None where neither is allowed."""
    if os.geteuid() == 0:
        return ["chroot", root]
    if shutil.which("unshare") and subprocess.run(["unshare", "--map-root-user", "true"],
                                                  capture_output=True, check=False).returncode == 0:
        return ["unshare", "--map-root-user", "chroot", root]
    return None


def check_alone(program):
    """The program alone in an empty folder, run under chroot there."""
    with tempfile.TemporaryDirectory() as root:
        shutil.copy(program, os.path.join(root, "compound"))
        command = chroot_command(root)
        if command is None:
            print("skipped: the runs alone under chroot (not root, and no user namespaces here)")
            return []
        failures = []
        for script, arguments in (("pipe_sessions.py", command + ["/compound"]),
                                  ("same_transcripts.py", [DYNAMIC, "--"] + command + ["/compound"])):
            result = subprocess.run([sys.executable, os.path.join(TESTS, script)] + arguments,
                                    capture_output=True, text=True, check=False)
            print(result.stdout.strip().splitlines()[-1] if result.stdout.strip() else script)
            if result.returncode != 0:
                failures.append(f"{script} {' '.join(arguments)}:\n{result.stdout}{result.stderr}")
        return failures


def instructions(program):
    """Instructions from start to the end of an empty input, counted by
    callgrind, in an empty environment: the C library's start-up reads each
    variable of the environment, the same cost in any program, which would
    otherwise be counted too."""
    with tempfile.TemporaryDirectory() as scratch:
        result = subprocess.run([shutil.which("valgrind"), "--tool=callgrind",
                                 f"--callgrind-out-file={scratch}/out", program],
                                stdin=subprocess.DEVNULL, capture_output=True, env={}, check=False)
    found = re.search(rb"Collected : (\d+)", result.stderr)
    if not found:
        raise RuntimeError(f"callgrind counted nothing:\n{result.stderr.decode()}")
    return int(found.group(1))


def check_start(program):
    if shutil.which("valgrind") is None:
        print("skipped: the count of start-up instructions (valgrind is not installed)")
        return []
    static, lean, dynamic = instructions(program), instructions(BASELINE), instructions(DYNAMIC)
    print(f"instructions from start to the end of an empty input: {static:,} static, {dynamic:,}"
          f" dynamic, {lean:,} for bench/baseline.c: {static / lean:.3f} times (at most {START_RATIO})")
    if static > START_RATIO * lean:
        return [f"the static program starts in {static:,} instructions, more than {START_RATIO} times"
                f" bench/baseline.c's {lean:,}"]
    return []


def check_readme_commands():
    """The README's row, `tar xzf build/dist/<pattern>.tar.gz`, then `cd
    <folder pattern>` and `./compound`, run as a shell runs them, in a folder
    that holds the tarball at build/dist."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    found = re.search(r"`tar xzf (build/dist/[^`]+)`, then `cd ([^`]+)` and `\./compound`", readme)
    if not found:
        return ["the README's row for the static program gives no `tar xzf ...`, `cd ...` and `./compound`"]
    with tempfile.TemporaryDirectory() as scratch:
        os.makedirs(os.path.join(scratch, "build", "dist"))
        shutil.copy(TARBALL, os.path.join(scratch, "build", "dist"))
        script = f"tar xzf {found[1]} && cd {found[2]} && printf 'f1000\\n5\\n10\\nxc' | ./compound"
        ran = subprocess.run(["sh", "-c", script], cwd=scratch, capture_output=True, check=False)
    if ran.returncode != 1 or b"Your future value is 1628.89\n" not in ran.stdout:
        return [f"the README's commands {script!r} gave status {ran.returncode}: {ran.stderr.decode()}"]
    return []


def main():
    with open(TARBALL, "rb") as packed:
        files, failures = unpack(packed.read())
    if "compound" in files:
        with tempfile.TemporaryDirectory() as scratch:
            program = os.path.join(scratch, "compound")
            with open(program, "wb") as written:
                written.write(files["compound"])
            os.chmod(program, 0o755)
            failures += check_linking(program) + check_alone(program) + check_start(program)
    failures += check_readme_commands()
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
