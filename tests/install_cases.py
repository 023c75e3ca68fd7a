#!/usr/bin/env python3
"""make install and make uninstall (tools/install/install_files) in hostile
places: each case in a scratch tree of its own, with a snapshot of all of it
(paths, types, modes, contents, link targets) before and after. Nothing but
what the install wrote may change, nothing may be left behind, and each
refusal ends with its status and message.

usage: install_cases.py INSTALL_FILES PROGRAM MANUAL_PAGE README

The cases that need root (a full disk on a small tmpfs, a read-only mount,
another user) run when the test runs as root, in a mount namespace of its
own, and are skipped otherwise."""
import fcntl
import hashlib
import os
import resource
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time

TOOL, PROGRAM, MANUAL, README = (os.path.abspath(path) for path in sys.argv[1:5])
NAMESPACE_MARK = "INSTALL_CASES_IN_NAMESPACE"

# A namespace of its own, so that no mount outlives the test.
if os.geteuid() == 0 and NAMESPACE_MARK not in os.environ and shutil.which("unshare"):
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True, check=False).returncode == 0:
        os.environ[NAMESPACE_MARK] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv])


def read(path):
    with open(path, "rb") as file:
        return file.read()


CONTENT = {"program": read(PROGRAM), "manual": read(MANUAL), "readme": read(README)}
# Where each file goes below PREFIX, with its mode.
INSTALLED = ((b"bin/compound", 0o755, "program"), (b"share/man/man1/compound.1", 0o644, "manual"),
             (b"share/doc/compound/README.md", 0o644, "readme"))
PREFIX = b"/usr/local"

passed = failed = skipped = 0


def check(name, holds, detail=""):
    global passed, failed
    if holds:
        passed += 1
    else:
        failed += 1
        print(f"FAIL: {name}{': ' + detail if detail else ''}")


def snapshot(top, leave_out=(b"build/installed",)):
    """Everything under `top`, by path below it: type, mode, and the bytes of
    a file or the target of a link. Folders are opened by descriptor, so that
    paths past PATH_MAX are seen too."""
    found = {}
    if not os.path.lexists(top):
        return found
    found[b"."] = ("folder", stat.S_IMODE(os.lstat(top).st_mode))
    for folder, folders, files, fd in os.fwalk(top, follow_symlinks=False):
        below = os.path.relpath(folder, top)
        if any(below == part or below.startswith(part + b"/") for part in leave_out):
            folders[:] = []
            continue
        for name in folders + files:
            path = name if below == b"." else below + b"/" + name
            if path in leave_out:
                continue
            status = os.stat(name, dir_fd=fd, follow_symlinks=False)
            mode = stat.S_IMODE(status.st_mode)
            if stat.S_ISDIR(status.st_mode):
                found[path] = ("folder", mode)
            elif stat.S_ISLNK(status.st_mode):
                found[path] = ("link", os.readlink(name, dir_fd=fd))
            elif stat.S_ISREG(status.st_mode):
                file = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd)
                with os.fdopen(file, "rb") as opened:
                    found[path] = ("file", mode, opened.read())
            else:
                found[path] = ("other", stat.S_IFMT(status.st_mode), mode)
    return found


def with_install(before, target, content=None):
    """`before` with the install put under `target` (a path below the tree):
    the three files, and each folder missing on the way to them, mode 0755."""
    content = content or CONTENT
    expected = dict(before)
    for path, mode, what in INSTALLED:
        names = (target + b"/" + path).split(b"/")
        for depth in range(1, len(names)):
            expected.setdefault(b"/".join(names[:depth]), ("folder", 0o755))
        expected[b"/".join(names)] = ("file", mode, content[what])
    return expected


def difference(now, expected):
    changed = sorted(set(now) ^ set(expected) | {p for p in set(now) & set(expected) if now[p] != expected[p]})
    return ", ".join(repr(path)[:120] for path in changed[:6])


def write(path, data=b"not the install's\n", mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)
    os.chmod(path, mode)


class Tree:
    """A scratch tree: a build and sources to install from (build/,
    source/), and room around them for the cases' stages."""

    def __init__(self, scratch, name):
        self.root = os.path.join(scratch, name.replace(" ", "_")).encode()
        self.build = self.root + b"/build"
        self.source = self.root + b"/source"
        self.stage = self.root + b"/stage"
        write(self.build + b"/src/compound", CONTENT["program"], 0o755)
        write(self.build + b"/compound.1", CONTENT["manual"])
        write(self.source + b"/README.md", CONTENT["readme"])
        # As the build makes it.
        os.makedirs(self.build + b"/installed")
        self.content = dict(CONTENT)
        self.mounts = []

    def mount(self, arguments):
        subprocess.run(["mount", *arguments], check=True)
        self.mounts.append(arguments[-1])

    def run(self, action, destdir=None, prefix=PREFIX, overwrite=None, umask=None, size_limit=None,
            as_user=None, cwd=None, wait=True):
        destdir = self.stage if destdir is None else destdir
        env = {key: value for key, value in os.environb.items() if not key.startswith(b"COMPOUND_")}
        env.update({b"COMPOUND_DESTDIR": destdir, b"COMPOUND_PREFIX": prefix})
        if overwrite is not None:
            env[b"COMPOUND_OVERWRITE"] = overwrite

        def limits():
            if umask is not None:
                os.umask(umask)
            if size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, size_limit))

        command = [TOOL, action, self.build, self.source]
        if as_user is not None:
            command = ["setpriv", f"--reuid={as_user}", f"--regid={as_user}", "--clear-groups", *command]
        process = subprocess.Popen(command, env=env, cwd=cwd or self.root, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limits)
        if not wait:
            return process
        try:
            out, err = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            err += b"\n(hung, killed after 30 s)"
        return subprocess.CompletedProcess(command, process.returncode, out, err)

    def records(self):
        folder = self.build + b"/installed"
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def record_path(self):
        names = [name for name in self.records() if name.endswith(b".record")]
        return self.build + b"/installed/" + names[0] if len(names) == 1 else None

    def snapshot(self, **options):
        return snapshot(self.root, **options)


def shown(path):
    """A path as the messages show it: control characters as \\xNN."""
    return b"".join(b"\\x%02X" % byte if byte < 0x20 or byte == 0x7F else bytes([byte]) for byte in path)


def ran(result):
    return f"status {result.returncode}, out {result.stdout[-300:]!r}, err {result.stderr[-400:]!r}"


CASES = []


def case(name, root_only=False):
    def register(function):
        CASES.append((name, function, root_only))
        return function
    return register


def round_trip(name, tree, destdir, prefix=PREFIX, under=None, cwd=None, uninstall_as=None):
    """Installs, checks exactly the install was added, uninstalls, checks
    all is as before and no record is left."""
    before = tree.snapshot()
    result = tree.run("install", destdir, prefix, cwd=cwd)
    expected = with_install(before, under)
    now = tree.snapshot()
    check(f"{name}: install", result.returncode == 0 and now == expected,
          ran(result) + "; differs at " + difference(now, expected))
    check(f"{name}: install names each file", result.stdout.count(b"Installed: ") == 3
          and result.stdout.count(shown(os.path.join(tree.root, under)) + b"/") == 3, ran(result))
    destdir, prefix = uninstall_as or (destdir, prefix)
    result = tree.run("uninstall", destdir, prefix, cwd=cwd)
    now = tree.snapshot()
    check(f"{name}: uninstall leaves all as it was", result.returncode == 0 and now == before and not tree.records(),
          ran(result) + "; differs at " + difference(now, before) + f"; records {tree.records()}")


# Paths are data: each byte reaches the file system as given, and the record
# holds it. Beside each stage stand names that a split path would hit.
ODD_NAMES = [b"pkg-\xc3\xa9", b"pkg-\xff\xfe", b"a[b", b"back\\slash", b"semi;colon", b" two  spaces ",
             b"$HOME", b"`id`", b'x"; touch pwned; : "', b"star*?", b"-dash", b"tab\tand\x1b[31mescape", b"%41"]
for odd in ODD_NAMES:
    @case(f"DESTDIR {odd!r}")
    def odd_destdir(tree, odd=odd):
        os.makedirs(tree.stage + b"/pkg-")
        write(tree.stage + b"/notes-")
        write(tree.stage + b"/notes-\xc3\xbc")
        round_trip(f"DESTDIR {odd!r}", tree, tree.stage + b"/" + odd, under=b"stage/" + odd + PREFIX)

for odd in [b"/home/jos\xc3\xa9/.local", b"/opt/[x]\\y;z\xff", b"/"]:
    @case(f"PREFIX {odd!r}")
    def odd_prefix(tree, odd=odd):
        under = b"stage" + (odd if odd != b"/" else b"")
        round_trip(f"PREFIX {odd!r}", tree, tree.stage, odd, under=under)


@case("no DESTDIR, a PREFIX with odd bytes")
def no_destdir(tree):
    round_trip("no DESTDIR", tree, b"", tree.root + b"/prefix \xc3\xa9", under=b"prefix \xc3\xa9")


@case("a path past PATH_MAX")
def past_path_max(tree):
    deep = b"/".join([b"d" * 200] * 22)
    round_trip("past PATH_MAX", tree, tree.stage + b"/" + deep, under=b"stage/" + deep + PREFIX)


@case("DESTDIR and PREFIX normalized by their names")
def normalized(tree):
    round_trip("normalized", tree, tree.stage + b"//", b"/usr/local/", under=b"stage/usr/local",
               uninstall_as=(tree.stage + b"/x/../.", b"//usr/./local"))


# The same DESTDIR with a trailing slash, or two, is the same destination.
for install_as, uninstall_as in ((b"/", b""), (b"", b"/"), (b"//", b"")):
    @case(f"DESTDIR ...{install_as.decode() or '(no slash)'} installed, ...{uninstall_as.decode() or '(no slash)'}"
          " uninstalled")
    def trailing_slash(tree, install_as=install_as, uninstall_as=uninstall_as):
        round_trip(f"DESTDIR ...{install_as!r} then ...{uninstall_as!r}", tree, tree.stage + install_as,
                   under=b"stage/usr/local", uninstall_as=(tree.stage + uninstall_as, PREFIX))


@case("a relative DESTDIR, from the working folder")
def relative_destdir(tree):
    round_trip("relative DESTDIR", tree, b"stage", under=b"stage/usr/local", uninstall_as=(b"./stage/", PREFIX))


# Refused before anything is written: status 2, the tree and its records as they were.
def refusal(name, setup, message, action="install", **run):
    @case(name)
    def refused(tree):
        options = setup(tree) or {}
        options.update(run)
        before = tree.snapshot(leave_out=())
        result = tree.run(action, **options)
        now = tree.snapshot(leave_out=())
        said = message(tree) if callable(message) else message
        check(name, result.returncode == 2 and said in result.stderr and now == before,
              ran(result) + "; differs at " + difference(now, before))


def foreign(path, data=b"another package's\n"):
    def setup(tree):
        write(tree.stage + PREFIX + b"/" + path, data)
    return setup


def foreign_link(tree):
    write(tree.root + b"/outside/target")
    os.makedirs(tree.stage + PREFIX + b"/share/man/man1")
    os.symlink(tree.root + b"/outside/target", tree.stage + PREFIX + b"/share/man/man1/compound.1")


def foreign_fifo(tree):
    os.makedirs(tree.stage + PREFIX + b"/share/doc/compound")
    os.mkfifo(tree.stage + PREFIX + b"/share/doc/compound/README.md")


def folder_in_the_way(tree):
    os.makedirs(tree.stage + PREFIX + b"/bin/compound")


def link_inside_destdir(tree):
    write(tree.root + b"/outside/keep")
    os.makedirs(tree.stage + PREFIX)
    os.symlink(tree.root + b"/outside", tree.stage + PREFIX + b"/bin")


def file_for_folder(tree):
    write(tree.stage + PREFIX + b"/share")


def no_build(tree):
    os.remove(tree.build + b"/compound.1")


refusal("a line end in DESTDIR", lambda tree: {"destdir": tree.stage + b"/a\nb"}, b"DESTDIR holds a line end")
refusal("a line end in PREFIX", lambda tree: None, b"PREFIX holds a line end", prefix=b"/usr\n/local")
refusal("a relative PREFIX", lambda tree: None, b"PREFIX must be an absolute path, not 'usr/local'",
        prefix=b"usr/local")
refusal("a PREFIX out of DESTDIR", lambda tree: None, b"PREFIX '/../escaped' climbs out of DESTDIR",
        prefix=b"/../escaped")
refusal("a PREFIX further out", lambda tree: None, b"climbs out of DESTDIR", prefix=b"/usr/../../escaped")
refusal("OVERWRITE neither 1 nor empty", lambda tree: None, b"OVERWRITE='yes' means nothing", overwrite=b"yes")
refusal("another's file in the way", foreign(b"bin/compound"),
        lambda tree: b"are not its own:\n  " + tree.stage + PREFIX
        + b"/bin/compound\nNothing was written. make install OVERWRITE=1 replaces them")
refusal("another's link in the way", foreign_link, b"compound.1 (a symbolic link)")
refusal("another's FIFO in the way", foreign_fifo, b"README.md (a FIFO)")
refusal("a folder in the way", folder_in_the_way, b"bin/compound' is a folder")
refusal("a symbolic link inside DESTDIR", link_inside_destdir, b"bin' is a symbolic link inside DESTDIR")
refusal("a file where a folder goes", file_for_folder, b"share' is a file, not a folder")
refusal("a build not made", no_build, b"compound.1' is not there: run make first")
refusal("uninstall with nothing installed", lambda tree: None, b"make install put nothing under", action="uninstall")


# A record that is not whole, or not this destination's: status 2, nothing
# removed, the record kept as it is.
def record_refusal(name, spoil, message, action="uninstall"):
    @case(name)
    def refused(tree):
        result = tree.run("install")
        check(f"{name}: install", result.returncode == 0, ran(result))
        spoil(tree, tree.record_path())
        before = tree.snapshot(leave_out=())
        result = tree.run(action)
        now = tree.snapshot(leave_out=())
        check(name, result.returncode == 2 and message in result.stderr and now == before,
              ran(result) + "; differs at " + difference(now, before))


def rewrite(path, change):
    data = change(read(path))
    with open(path, "wb") as file:
        file.write(data)


def checksummed(lines):
    """A record's lines closed with their checksum, as a writer that knows
    the form would close them."""
    text = b"".join(line + b"\n" for line in lines)
    return text + b"end " + hashlib.sha256(text).hexdigest().encode() + b"\n"


def name_outside(tree, path):
    write(tree.root + b"/outside/victim", CONTENT["manual"])
    victim = os.stat(tree.root + b"/outside/victim")
    lines = read(path).split(b"\n")[:-2]
    digest = hashlib.sha256(CONTENT["manual"]).hexdigest().encode()
    lines.append(b"file own 0644 %d %d %s ../../../outside/victim" % (victim.st_dev, victim.st_ino, digest))
    rewrite(path, lambda data: checksummed(lines))


def another_destinations(tree, path):
    other = tree.run("install", tree.root + b"/other")
    check("another destination's install", other.returncode == 0, ran(other))
    theirs = [name for name in tree.records() if tree.build + b"/installed/" + name != path][0]
    os.replace(tree.build + b"/installed/" + theirs, path)


def older_form(tree, path):
    key = hashlib.sha256(b"DESTDIR=" + tree.stage + b"\nPREFIX=" + PREFIX).hexdigest()[:16].encode()
    os.rename(path, tree.build + b"/installed/" + key + b".txt")


record_refusal("an empty record", lambda tree, path: rewrite(path, lambda data: b""), b"is not whole: it is empty")
record_refusal("a record cut short", lambda tree, path: rewrite(path, lambda data: data[: len(data) // 2]),
               b"is not whole: it is cut short")
record_refusal("a record without its last byte", lambda tree, path: rewrite(path, lambda data: data[:-1]),
               b"is not whole: it is cut short")
record_refusal("a record changed in one byte",
               lambda tree, path: rewrite(path, lambda data: data.replace(b"own 0644", b"own 0645", 1)),
               b"it was changed since it was written")
record_refusal("a record naming a file outside", name_outside, b"is not a file as make install writes one")
record_refusal("another destination's record", another_destinations, b"is that of DESTDIR='")
record_refusal("a record of the earlier form", older_form, b"a record of an earlier version of make install")
record_refusal("install over an empty record", lambda tree, path: rewrite(path, lambda data: b""),
               b"is not whole: it is empty; nothing was written", action="install")


@case("DESTDIR a link swapped to another tree")
def swapped_destdir(tree):
    link = tree.root + b"/link"
    os.makedirs(tree.root + b"/a")
    os.symlink(b"a", link)
    first = tree.run("install", link)
    other = tree.run("install", tree.root + b"/b")
    check("swapped DESTDIR: installs", first.returncode == 0 and other.returncode == 0, ran(first) + ran(other))
    os.remove(link)
    os.symlink(b"b", link)
    before = tree.snapshot(leave_out=())
    for action in ("uninstall", "install"):
        result = tree.run(action, link)
        now = tree.snapshot(leave_out=())
        check(f"swapped DESTDIR: {action} refused", result.returncode == 2 and now == before
              and b"is not the folder make install went through" in result.stderr,
              ran(result) + "; differs at " + difference(now, before))


@case("a folder below PREFIX now a link elsewhere")
def swapped_folder(tree):
    prefix = tree.root + b"/prefix"
    result = tree.run("install", b"", prefix)
    check("swapped folder: install", result.returncode == 0, ran(result))
    os.rename(prefix + b"/bin", tree.root + b"/bin.old")
    write(tree.root + b"/elsewhere/compound", CONTENT["program"], 0o755)
    os.symlink(tree.root + b"/elsewhere", prefix + b"/bin")
    before = tree.snapshot(leave_out=())
    result = tree.run("uninstall", b"", prefix)
    now = tree.snapshot(leave_out=())
    check("swapped folder: uninstall refused", result.returncode == 2 and now == before
          and b"bin' is not the folder make install went through" in result.stderr,
          ran(result) + "; differs at " + difference(now, before))


@case("uninstall with another DESTDIR or PREFIX")
def other_destination(tree):
    result = tree.run("install")
    before = tree.snapshot(leave_out=())
    for destdir, prefix in ((tree.root + b"/other", PREFIX), (tree.stage, b"/opt")):
        result = tree.run("uninstall", destdir, prefix)
        now = tree.snapshot(leave_out=())
        check(f"uninstall under {destdir[-5:]!r} {prefix!r}", result.returncode == 2
              and b"make install put nothing under" in result.stderr and now == before, ran(result))


@case("OVERWRITE=1 replaces another's file, which uninstall then leaves")
def overwrite(tree):
    write(tree.stage + PREFIX + b"/bin/compound", b"another package's\n", 0o700)
    before = tree.snapshot()
    result = tree.run("install", overwrite=b"1")
    now = tree.snapshot()
    expected = with_install(before, b"stage/usr/local")
    check("OVERWRITE=1: replaced", result.returncode == 0 and now == expected
          and b"Replaced, as OVERWRITE=1 asks: " in result.stdout, ran(result) + difference(now, expected))
    result = tree.run("uninstall")
    now = tree.snapshot()
    expected = dict(before)
    expected[b"stage/usr/local/bin/compound"] = ("file", 0o755, CONTENT["program"])
    check("OVERWRITE=1: uninstall leaves it", result.returncode == 0 and now == expected and not tree.records()
          and b"Kept, as it replaced a file that was not make install's (OVERWRITE=1)" in result.stdout,
          ran(result) + difference(now, expected))


@case("installing again: up to date, a new build, a file changed since")
def again(tree):
    before = tree.snapshot()
    outside_the_build = tree.snapshot(leave_out=(b"build",))
    tree.run("install")
    result = tree.run("install")
    check("again: up to date", result.returncode == 0 and result.stdout.count(b"Up to date: ") == 3
          and tree.snapshot() == with_install(before, b"stage/usr/local"), ran(result))
    newer = dict(CONTENT, program=CONTENT["program"] + b"\0newer build")
    write(tree.build + b"/src/compound", newer["program"], 0o755)
    result = tree.run("install")
    now = tree.snapshot(leave_out=(b"build",))
    expected = with_install(outside_the_build, b"stage/usr/local", newer)
    check("again: a new build", result.returncode == 0 and now == expected
          and b"Installed: " + tree.stage + PREFIX + b"/bin/compound" in result.stdout, ran(result))
    readme = tree.stage + PREFIX + b"/share/doc/compound/README.md"
    with open(readme, "ab") as file:
        file.write(b"the user's note\n")
    result = tree.run("install")
    check("again: a changed file is kept", result.returncode == 0 and read(readme).endswith(b"the user's note\n")
          and b"Kept, changed since make install, so not updated: " + readme in result.stdout, ran(result))
    result = tree.run("uninstall")
    left = tree.snapshot()
    check("again: uninstall keeps the changed file", result.returncode == 0 and tree.record_path()
          and b"Kept, changed since make install: " + readme in result.stdout
          and sorted(path for path in left if left[path][0] == "file" and path.startswith(b"stage"))
          == [b"stage/usr/local/share/doc/compound/README.md"], ran(result))
    os.remove(readme)
    result = tree.run("uninstall")
    check("again: once it is gone, uninstall takes the rest", result.returncode == 0 and not tree.records()
          and tree.snapshot(leave_out=(b"build",)) == outside_the_build, ran(result))


@case("an installed file replaced by another with the same bytes")
def same_bytes(tree):
    tree.run("install")
    program = tree.stage + PREFIX + b"/bin/compound"
    write(program + b".new", CONTENT["program"], 0o755)
    os.replace(program + b".new", program)
    result = tree.run("uninstall")
    check("same bytes, another file: kept", result.returncode == 0 and os.path.isfile(program)
          and b"Kept, changed since make install: " + program in result.stdout
          and result.stdout.count(b"Removed: ") == 2, ran(result))


for kind in ("FIFO", "symbolic link"):
    @case(f"a {kind} where an installed file was")
    def in_its_place(tree, kind=kind):
        tree.run("install")
        manual = tree.stage + PREFIX + b"/share/man/man1/compound.1"
        os.remove(manual)
        if kind == "FIFO":
            os.mkfifo(manual)
        else:
            write(tree.root + b"/copy", CONTENT["manual"])
            os.symlink(tree.root + b"/copy", manual)
        started = time.monotonic()
        result = tree.run("uninstall")
        check(f"a {kind} in its place: kept, at once", result.returncode == 0 and os.path.lexists(manual)
              and f"Kept, as it is a {kind} now: ".encode() + manual in result.stdout
              and result.stdout.count(b"Removed: ") == 2 and time.monotonic() - started < 10, ran(result))


for umask in (0o000, 0o077):
    @case(f"umask {umask:03o}")
    def modes(tree, umask=umask):
        os.makedirs(tree.stage + b"/usr", mode=0o700)
        os.chmod(tree.stage + b"/usr", 0o700)
        before = tree.snapshot()
        result = tree.run("install", umask=umask)
        now = tree.snapshot()
        expected = with_install(before, b"stage/usr/local")
        record = tree.record_path()
        check(f"umask {umask:03o}: modes exact", result.returncode == 0 and now == expected and record
              and stat.S_IMODE(os.stat(record).st_mode) == 0o644, ran(result) + difference(now, expected))
        result = tree.run("uninstall", umask=umask)
        check(f"umask {umask:03o}: uninstall", result.returncode == 0 and tree.snapshot() == before, ran(result))


@case("a second run waits for the first")
def waits(tree):
    lock = os.open(tree.build + b"/installed", os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(lock, fcntl.LOCK_EX)
    process = tree.run("install", wait=False)
    said = b""
    deadline = time.monotonic() + 20
    while b"waiting for another make install" not in said and time.monotonic() < deadline:
        if select.select([process.stderr], [], [], max(0, deadline - time.monotonic()))[0]:
            said += os.read(process.stderr.fileno(), 200)
    check("waits: says so, writes nothing", b"waiting for another" in said and not os.path.lexists(tree.stage), said)
    os.close(lock)
    out, _ = process.communicate(timeout=30)
    check("waits: then installs", process.returncode == 0 and out.count(b"Installed: ") == 3, out)
    process.stdout.close()


@case("five installs at once into one build, two of them to one place")
def at_once(tree):
    before = tree.snapshot()
    stages = [tree.root + b"/stage-%d" % n for n in range(4)]
    processes = [tree.run("install", stage, wait=False) for stage in stages + stages[:1]]
    results = [process.communicate(timeout=30) + (process.returncode,) for process in processes]
    expected = before
    for stage in stages:
        expected = with_install(expected, os.path.basename(stage) + PREFIX)
    said = b"".join(out for out, _, _ in results)
    check("at once: all installed", all(status == 0 for _, _, status in results) and tree.snapshot() == expected
          and len(tree.records()) == 4 and said.count(b"Installed: ") == 12 and said.count(b"Up to date: ") == 3,
          repr(results)[:400])
    for stage in stages:
        tree.run("uninstall", stage)
    check("at once: all uninstalled", tree.snapshot() == before and not tree.records())


# Failing part way: the files written beside their places, and the folders
# made, are taken away again; no record is written.
def part_way(name, setup, message, root_only=False, **run):
    @case(name, root_only)
    def fails(tree):
        # A README larger than the others, so the failure comes after the
        # program and the manual page are written.
        tree.content["readme"] = CONTENT["readme"] * 12
        write(tree.source + b"/README.md", tree.content["readme"])
        options = setup(tree) or {}
        options.update(run)
        before = tree.snapshot()
        result = tree.run("install", **options)
        now = tree.snapshot()
        check(name, result.returncode == 1 and message in result.stderr and now == before and not tree.records(),
              ran(result) + "; differs at " + difference(now, before))


def read_only(path):
    """`path` (below the tree) made read-only: as root by a read-only mount,
    which root cannot write through; otherwise by its mode."""
    def setup(tree):
        folder = tree.root + b"/" + path
        os.makedirs(folder, exist_ok=True)
        if os.geteuid() == 0:
            tree.mount(["--bind", folder, folder])
            tree.mount(["-o", "remount,bind,ro", folder])
        else:
            os.chmod(folder, 0o555)
    return setup


def full_disk(tree):
    """A tmpfs for the stage with room for the program and the manual page,
    not for the README as well."""
    os.makedirs(tree.stage)
    size = len(CONTENT["program"]) + len(CONTENT["manual"]) + 65536
    tree.mount(["-t", "tmpfs", "-o", f"size={size},mode=755", "tmpfs", tree.stage])


def nobody_in_the_build(tree):
    os.chown(tree.build + b"/installed", 65534, 65534)
    os.makedirs(tree.stage)


def foreign_then_read_only_records(tree):
    write(tree.stage + PREFIX + b"/bin/compound", b"another package's\n", 0o700)
    read_only(b"build/installed")(tree)


part_way("a file size limit", lambda tree: None, b"File too large", size_limit=len(CONTENT["readme"]) * 6)
part_way("a name too long", lambda tree: {"destdir": tree.stage + b"/" + b"n" * 300}, b"File name too long")
part_way("a read-only folder", read_only(b"stage/usr/local/share"), b"share/man': ")
part_way("the record cannot be written, over another's file", foreign_then_read_only_records, b".record': ",
         overwrite=b"1")
part_way("a full disk", full_disk, b"No space left on device", root_only=True)
part_way("another user's folders", nobody_in_the_build, b"Permission denied", root_only=True, as_user=65534)


@case("as root, the record's folder is the build owner's", root_only=True)
def owner(tree):
    os.rmdir(tree.build + b"/installed")
    for folder, _, files in os.walk(tree.build):
        for path in [folder] + [os.path.join(folder, name) for name in files]:
            os.chown(path, 65534, 65534)
    result = tree.run("install")
    records = os.stat(tree.build + b"/installed")
    check("records folder given to the build's owner", result.returncode == 0 and records.st_uid == 65534
          and os.stat(tree.record_path()).st_uid == 0, ran(result))
    tree.run("uninstall")


with tempfile.TemporaryDirectory() as scratch:
    # Open to all, for the case run as another user.
    os.chmod(scratch, 0o755)
    for number, (name, run_case, root_only) in enumerate(CASES):
        if root_only and os.geteuid() != 0:
            skipped += 1
            print(f"SKIP: {name}: needs root (a mount or another user)")
            continue
        tree = Tree(scratch, f"{number:02d}")
        try:
            run_case(tree)
        finally:
            for mount in reversed(tree.mounts):
                subprocess.run(["umount", mount], capture_output=True, check=False)

print(f"{passed} passed, {failed} failed, {skipped} skipped")
sys.exit(1 if failed else 0)
