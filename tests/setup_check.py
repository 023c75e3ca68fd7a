#!/usr/bin/env python3
"""tools/setup on three machines: one that has everything (it says nothing),
one without apt-get (it names what to install and stops), and a user's, with
stand-ins for sudo and apt-get (it says what and why before sudo is asked,
and installs only what is missing)."""
import os
import shutil
import subprocess
import sys
import tempfile

SETUP = sys.argv[1]
failures = 0
passed = 0


def check(name, condition, result):
    global failures, passed
    if condition:
        passed += 1
    else:
        failures += 1
        print(f"FAIL: {name}: status {result.returncode}\n{result.stdout}{result.stderr or ''}")


def run(path, *sets):
    return subprocess.run(["/bin/sh", SETUP, *sets], env={"PATH": path}, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60, check=False)


def script(folder, name, body):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
        file.write("#!/bin/sh\n" + body)
    os.chmod(os.path.join(folder, name), 0o755)


# Everything the build needs is here, or this test would not have been built.
result = run(os.environ["PATH"], "build")
check("everything there", result.returncode == 0 and not result.stdout and not result.stderr, result)

with tempfile.TemporaryDirectory() as bare:
    for tool in ("sed", "id"):
        os.symlink(shutil.which(tool), os.path.join(bare, tool))
    result = run(bare, "build")
    check("no apt-get", result.returncode == 1 and not result.stdout
          and "missing for make run: cmake ninja-build g++ make (Debian's names)\n" in result.stderr
          and "no apt-get" in result.stderr
          and "brew install cmake ninja\n" in result.stderr
          and "dnf install cmake ninja-build gcc-c++ make\n" in result.stderr, result)

    # The tests build the program first: their set names what the build
    # needs too, and no set at all is the tests' set.
    result = run(bare, "test")
    said = [line for line in result.stderr.splitlines() if line.startswith("tools/setup: missing for make test: ")]
    check("test names the build's tools too", result.returncode == 1 and said
          and said[0].startswith("tools/setup: missing for make test: cmake ninja-build g++ make ")
          and " tmux " in said[0], result)
    check("no set is test", run(bare).stderr == result.stderr, run(bare))

    result = run(bare, "nonsense")
    check("unknown set", result.returncode == 2 and "no set named 'nonsense'" in result.stderr, result)

with tempfile.TemporaryDirectory() as user:
    # A user, not root, with sudo; apt-get installs once the lists are fetched
    # (whether there are lists on this machine or not) and puts the commands in place.
    os.symlink(shutil.which("env"), os.path.join(user, "env"))
    script(user, "id", "echo 1000\n")
    script(user, "sudo", 'echo "ran: sudo $*" >&2\n[ "$1" = -v ] || exec "$@"\n')
    script(user, "apt-get", f"""echo "ran: apt-get $*" >&2
case " $* " in
  *" update "*) : > {user}/updated ;;
  *" install "*)
    [ -e {user}/updated ] || exit 100
    for tool in cmake ninja g++; do printf '#!/bin/sh\\n' > {user}/$tool; done
    /bin/chmod +x {user}/cmake {user}/ninja {user}/g++ ;;
esac
""")
    # make is there already.
    script(user, "make", "")
    result = subprocess.run(["/bin/sh", SETUP, "build"], env={"PATH": user}, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60,
                            check=False)
    lines = result.stdout.splitlines()
    said = [i for i, line in enumerate(lines) if line == "tools/setup: missing for make run: cmake ninja-build g++"]
    asked = [i for i, line in enumerate(lines) if line.startswith("ran: sudo")]
    check("sudo: says what and why first", result.returncode == 0 and said and asked and said[0] < asked[0], result)
    installs = [line for line in lines if line.startswith("ran: apt-get ") and " install " in line]
    check("sudo: installs only what is missing", installs and installs[-1].endswith(
        "apt-get install -y -q --no-install-recommends --no-remove -o DPkg::Lock::Timeout=300 cmake ninja-build g++"),
        result)
    updates = [line for line in lines if line.startswith("ran: apt-get ") and line.endswith(" update -q")]
    check("sudo: fetches the lists once", len(updates) == 1, result)

    result = run(user, "build")
    check("sudo: then nothing to do", result.returncode == 0 and not result.stdout and not result.stderr, result)

print(f"{passed} passed, {failures} failed")
sys.exit(1 if failures else 0)
