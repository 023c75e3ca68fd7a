#!/usr/bin/env python3
"""make install and make uninstall (tools/install.sh) in hostile places:
each case in a scratch tree of its own, with a snapshot of all of it (paths,
types, modes, contents, link targets) before and after. Nothing but what the
install wrote may change, nothing may be left behind, each refusal ends with
its status and message, and no message holds a byte a terminal would act on.

usage: install_cases.py INSTALL_SH PROGRAM MANUAL_PAGE README

The cases that need root (a full disk on a small tmpfs, a read-only mount,
another user) run when the test runs as root, in a mount namespace of its
own, and are skipped otherwise."""
import concurrent.futures
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading

import install_shims

SCRIPT, PROGRAM, MANUAL, README = (os.path.abspath(path) for path in sys.argv[1:5])
NAMESPACE_MARK = "INSTALL_CASES_IN_NAMESPACE"
OTHER_USER = 65534

# A namespace of its own, so that no mount outlives the test.
if os.geteuid() == 0 and NAMESPACE_MARK not in os.environ and shutil.which("unshare"):
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True, check=False).returncode == 0:
        os.environ[NAMESPACE_MARK] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv])


def read(path):
    with open(path, "rb") as file:
        return file.read()


CONTENT = {"program": read(PROGRAM), "manual": read(MANUAL), "readme": read(README)}
# The script as every user can read it: the rows run as another user would
# find no way into a checkout under a home folder of mode 0700 (root's, in CI).
SCRIPT_COPY = tempfile.TemporaryDirectory()
os.chmod(SCRIPT_COPY.name, 0o755)
SCRIPT = shutil.copy(SCRIPT, os.path.join(SCRIPT_COPY.name, "install.sh"))
os.chmod(SCRIPT, 0o644)
# Where each file goes below PREFIX, with its mode.
INSTALLED = ((b"bin/compound", 0o755, "program"), (b"share/man/man1/compound.1", 0o644, "manual"),
             (b"share/doc/compound/README.md", 0o644, "readme"))
PREFIX = b"/usr/local"

passed = failed = skipped = 0
counting = threading.Lock()


def check(name, holds, detail=""):
    global passed, failed
    with counting:
        if holds:
            passed += 1
        else:
            failed += 1
            print(f"FAIL: {name}{': ' + detail if detail else ''}")


def snapshot(top, leave_out=(b"build", b"source")):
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


def shown(path):
    """A path as the messages show it: printable ASCII as it is, a backslash
    doubled, every other byte as \\xHH."""
    return b"".join(b"\\\\" if byte == 0x5C else bytes([byte]) if 0x20 <= byte < 0x7F else b"\\x%02X" % byte
                    for byte in path)


class Tree:
    """A scratch tree: a build and sources to install from (build/,
    source/), and room around them for the cases' stages."""

    def __init__(self, scratch, name):
        self.root = os.path.join(scratch, name.replace(" ", "_")).encode()
        self.build = self.root + b"/build"
        self.source = self.root + b"/source"
        self.stage = self.root + b"/stage"
        self.mounts = []
        self.content = dict(CONTENT)
        os.makedirs(self.build + b"/installed")
        self.put_build(CONTENT)

    def put_build(self, content):
        """The build's files, and its list of what goes where, as CMake writes it."""
        self.content = dict(content)
        froms = (self.build + b"/src/compound", self.build + b"/compound.1", self.source + b"/README.md")
        for (path, mode, what), source in zip(INSTALLED, froms):
            write(source, content[what], mode)
        with open(self.build + b"/installed_files", "wb") as listed:
            for (path, mode, _), source in zip(INSTALLED, froms):
                listed.write(b"%04o %s %s\n" % (mode, path, source))

    def mount(self, arguments):
        subprocess.run(["mount", *arguments], check=True)
        self.mounts.append(arguments[-1])

    def run(self, action, destdir=None, prefix=PREFIX, overwrite=None, umask=None, size_limit=None,
            as_user=None, cwd=None, env=None, wait=True):
        destdir = self.stage if destdir is None else destdir
        environment = {key: value for key, value in os.environb.items() if not key.startswith(b"COMPOUND_")}
        environment.update({b"COMPOUND_DESTDIR": destdir, b"COMPOUND_PREFIX": prefix})
        environment.update({key.encode(): value.encode() for key, value in (env or {}).items()})
        if overwrite is not None:
            environment[b"COMPOUND_OVERWRITE"] = overwrite

        def limits():
            if umask is not None:
                os.umask(umask)
            if size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, size_limit))

        command = ["sh", SCRIPT, action, self.build]
        if as_user is not None:
            command = ["setpriv", f"--reuid={as_user}", f"--regid={as_user}", "--clear-groups", *command]
        process = subprocess.Popen(command, env=environment, cwd=cwd or self.root, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limits,
                                   start_new_session=True)
        if not wait:
            return process
        try:
            out, err = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            err += b"\n(hung, killed after 60 s)"
        said = out + err
        check(f"{action} says only printable ASCII", all(0x20 <= byte < 0x7F or byte == 10 for byte in said),
              repr(said[:300]))
        return subprocess.CompletedProcess(command, process.returncode, out, err)

    def records(self):
        return sorted(os.listdir(self.build + b"/installed"))

    def snapshot(self, **options):
        return snapshot(self.root, **options)

    def give_build_to(self, user):
        """The records' folder another user's, as it is when they made the build."""
        os.chown(self.build + b"/installed", user, user)


def ran(result):
    return f"status {result.returncode}, out {result.stdout[-300:]!r}, err {result.stderr[-400:]!r}"


CASES = []


def case(name, root_only=False):
    def register(function):
        CASES.append((name, function, root_only))
        return function
    return register


def round_trip(name, tree, destdir, prefix=PREFIX, under=None, cwd=None, uninstall_as=None, **run):
    """Installs, checks exactly the install was added, uninstalls, checks
    all is as before and no record is left."""
    before = tree.snapshot()
    result = tree.run("install", destdir, prefix, cwd=cwd, **run)
    expected = with_install(before, under)
    now = tree.snapshot()
    check(f"{name}: install", result.returncode == 0 and now == expected,
          ran(result) + "; differs at " + difference(now, expected))
    check(f"{name}: install names each file", result.stdout.count(b"Installed: ") == 3
          and result.stdout.count(shown(os.path.join(tree.root, under)) + b"/") == 3, ran(result))
    destdir, prefix = uninstall_as or (destdir, prefix)
    result = tree.run("uninstall", destdir, prefix, cwd=cwd, **run)
    now = tree.snapshot()
    check(f"{name}: uninstall leaves all as it was", result.returncode == 0 and now == before and not tree.records(),
          ran(result) + "; differs at " + difference(now, before) + f"; records {tree.records()}")


# Paths are data: each byte reaches the file system as given, and the record
# holds it. Beside each stage stand names that a split path would hit.
ODD_NAMES = [b"pkg-\xc3\xa9", b"pkg-\xff\xfe", b"a[b", b"back\\slash", b"semi;colon", b" two  spaces ",
             b"$HOME", b"`id`", b'x"; touch pwned; : "', b"star*?", b"-dash", b"tab\tand\x1b[31mescape", b"%41",
             b"c1 \x9b2J \xc2\x9b2J and \xe2\x80\xaeright to left"]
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


# A ".." in PREFIX stops at its "/", as cd's does: the files stay in DESTDIR.
for prefix in (b"/../escaped", b"/usr/../../escaped"):
    @case(f"PREFIX {prefix!r} stays in DESTDIR")
    def climbing(tree, prefix=prefix):
        round_trip(f"PREFIX {prefix!r}", tree, tree.stage, prefix, under=b"stage/escaped")


@case("a symbolic link inside DESTDIR is followed, as install(1) follows it")
def link_inside_destdir(tree):
    write(tree.root + b"/outside/keep")
    os.makedirs(tree.stage + PREFIX)
    os.symlink(tree.root + b"/outside", tree.stage + PREFIX + b"/bin")
    before = tree.snapshot()
    result = tree.run("install")
    now = tree.snapshot()
    expected = {path: entry for path, entry in with_install(before, b"stage/usr/local").items()
                if not path.startswith(b"stage/usr/local/bin/")}
    expected[b"outside/compound"] = ("file", 0o755, CONTENT["program"])
    check("link inside DESTDIR: installed through it", result.returncode == 0 and now == expected,
          ran(result) + "; differs at " + difference(now, expected))
    result = tree.run("uninstall")
    check("link inside DESTDIR: uninstalled", result.returncode == 0 and tree.snapshot() == before, ran(result))


@case("a folder above PREFIX that can be entered but not read (0711)", root_only=True)
def unreadable_above(tree):
    home = tree.root + b"/locked/home"
    os.makedirs(home)
    os.chmod(tree.root + b"/locked", 0o711)
    os.chown(home, OTHER_USER, OTHER_USER)
    tree.give_build_to(OTHER_USER)
    round_trip("0711 above PREFIX", tree, b"", home, under=b"locked/home", as_user=OTHER_USER)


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


def file_for_folder(tree):
    write(tree.stage + PREFIX + b"/share")


def dangling_link_for_folder(tree):
    os.makedirs(tree.stage + PREFIX)
    os.symlink(b"nowhere", tree.stage + PREFIX + b"/bin")


def no_build(tree):
    os.remove(tree.build + b"/compound.1")


def no_build_at_all(tree):
    shutil.rmtree(tree.build)


refusal("a line end in DESTDIR", lambda tree: {"destdir": tree.stage + b"/a\nb"}, b"\\x0Ab' PREFIX='/usr/local' holds"
        b" a line end")
refusal("a line end in PREFIX", lambda tree: None, b"PREFIX='/usr\\x0A/local' holds a line end", prefix=b"/usr\n/local")
refusal("a relative PREFIX", lambda tree: None, b"PREFIX must be an absolute path, such as /usr/local, not 'usr/local'",
        prefix=b"usr/local")
refusal("an empty PREFIX", lambda tree: None, b"PREFIX must be an absolute path", prefix=b"")
refusal("OVERWRITE neither 1 nor empty", lambda tree: None, b"OVERWRITE='yes' means nothing", overwrite=b"yes")
refusal("another's file in the way", foreign(b"bin/compound"),
        lambda tree: b"are not its own:\n  " + tree.stage + PREFIX
        + b"/bin/compound\nNothing was written. make install OVERWRITE=1 replaces them")
refusal("a copy with the same bytes, not installed from here", foreign(b"bin/compound", CONTENT["program"]),
        lambda tree: b"are not its own:\n  " + tree.stage + PREFIX + b"/bin/compound\n")
refusal("another's link in the way", foreign_link, b"compound.1 (a symbolic link)")
refusal("another's FIFO in the way", foreign_fifo, b"README.md (a FIFO)")
refusal("a folder in the way", folder_in_the_way,
        b"bin/compound' is a folder, where make install puts a file; nothing was written: move it away")
refusal("a file where a folder goes", file_for_folder, b"share' is a file, not a folder")
refusal("a dangling link where a folder goes", dangling_link_for_folder, b"bin' is a symbolic link, not a folder")
refusal("a folder at the name of the copy written first", lambda tree: os.makedirs(
    tree.stage + PREFIX + b"/bin/.compound.make-install"), b"bin/.compound.make-install' is a folder, where make install keeps")
refusal("a folder at the name of what is moved aside", lambda tree: os.makedirs(
    tree.stage + PREFIX + b"/bin/.compound.make-install-old"), b"bin/.compound.make-install-old' is a folder, where")
refusal("a build not made", no_build, b"compound.1' is not there: run make first")
refusal("no build at all", no_build_at_all, b"there is no build here")
refusal("uninstall with nothing installed", lambda tree: None,
        b"make install put nothing under DESTDIR='", action="uninstall")


@case("uninstall with another DESTDIR or PREFIX")
def other_destination(tree):
    result = tree.run("install")
    before = tree.snapshot(leave_out=())
    for destdir, prefix in ((tree.root + b"/other", PREFIX), (tree.stage, b"/opt")):
        result = tree.run("uninstall", destdir, prefix)
        now = tree.snapshot(leave_out=())
        check(f"uninstall under {destdir[-5:]!r} {prefix!r}", result.returncode == 2
              and b"give make uninstall the DESTDIR and PREFIX make install had" in result.stderr
              and now == before, ran(result))


@case("another checkout's install in the same place")
def another_checkout(tree):
    tree.run("install")
    other = Tree(os.path.dirname(tree.root).decode(), os.path.basename(tree.root).decode() + "-other")
    before = tree.snapshot(leave_out=())
    for action, said in (("install", b"are not its own:\n  " + tree.stage + PREFIX + b"/bin/compound\n"),
                         ("uninstall", b"make install put nothing under")):
        result = other.run(action, tree.stage)
        check(f"another checkout's {action}: refused", result.returncode == 2 and said in result.stderr
              and tree.snapshot(leave_out=()) == before, ran(result))


# OVERWRITE=1 replaces what stands in the way, which is then the install's
# own: make uninstall takes it away.
def fifo(path):
    os.mkfifo(path)


def link(path):
    os.symlink(b"elsewhere", path)


for what, make in (("a file", lambda path: write(path, b"another package's\n", 0o700)), ("a FIFO", fifo),
                   ("a symbolic link", link)):
    @case(f"OVERWRITE=1 replaces {what}")
    def overwrite(tree, what=what, make=make):
        os.makedirs(tree.stage + PREFIX + b"/bin")
        make(tree.stage + PREFIX + b"/bin/compound")
        before = tree.snapshot()
        result = tree.run("install", overwrite=b"1")
        now = tree.snapshot()
        expected = with_install(before, b"stage/usr/local")
        check(f"OVERWRITE=1 over {what}: replaced", result.returncode == 0 and now == expected
              and b"Replaced, as OVERWRITE=1 asks: " + tree.stage + PREFIX + b"/bin/compound" in result.stdout,
              ran(result) + difference(now, expected))
        result = tree.run("uninstall")
        now = tree.snapshot()
        expected = {path: entry for path, entry in before.items() if path != b"stage/usr/local/bin/compound"}
        check(f"OVERWRITE=1 over {what}: uninstall removes it", result.returncode == 0 and now == expected
              and not tree.records() and result.stdout.count(b"Removed: ") == 3,
              ran(result) + difference(now, expected))


@case("links at the names of the copies written first and moved aside")
def links_at_scratch_names(tree):
    elsewhere = tree.root + b"/elsewhere"
    os.makedirs(elsewhere)
    os.makedirs(tree.stage + PREFIX + b"/bin")
    write(tree.stage + PREFIX + b"/bin/compound", b"another package's\n")
    for name in (b".compound.make-install", b".compound.make-install-old"):
        os.symlink(elsewhere, tree.stage + PREFIX + b"/bin/" + name)
    result = tree.run("install", overwrite=b"1")
    program = tree.stage + PREFIX + b"/bin/compound"
    check("links at the scratch names: the program in its place, nothing written through them",
          result.returncode == 0 and stat.S_ISREG(os.lstat(program).st_mode) and read(program) == CONTENT["program"]
          and not os.listdir(elsewhere) and not os.path.lexists(tree.stage + PREFIX + b"/bin/.compound.make-install"),
          ran(result))


@case("installing again: up to date, a new build, a file changed since")
def again(tree):
    before = tree.snapshot()
    tree.run("install")
    result = tree.run("install")
    check("again: up to date", result.returncode == 0 and result.stdout.count(b"Up to date: ") == 3
          and tree.snapshot() == with_install(before, b"stage/usr/local"), ran(result))
    newer = dict(CONTENT, program=CONTENT["program"] + b"\0newer build")
    tree.put_build(newer)
    result = tree.run("install")
    now = tree.snapshot()
    check("again: a new build", result.returncode == 0 and now == with_install(before, b"stage/usr/local", newer)
          and b"Installed: " + tree.stage + PREFIX + b"/bin/compound" in result.stdout
          and result.stdout.count(b"Up to date: ") == 2, ran(result))
    readme = tree.stage + PREFIX + b"/share/doc/compound/README.md"
    with open(readme, "ab") as file:
        file.write(b"the user's note\n")
    edited = tree.snapshot(leave_out=())
    result = tree.run("install")
    check("again: a changed file stops it", result.returncode == 2 and tree.snapshot(leave_out=()) == edited
          and b"  " + readme + b" (changed since make install wrote it)\nNothing was written. "
          b"make install OVERWRITE=1 replaces them" in result.stderr, ran(result))
    result = tree.run("uninstall")
    left = tree.snapshot()
    check("again: uninstall keeps the changed file", result.returncode == 0 and tree.records()
          and b"Kept, changed since make install: " + readme in result.stdout
          and sorted(path for path in left if left[path][0] == "file" and path.startswith(b"stage"))
          == [b"stage/usr/local/share/doc/compound/README.md"], ran(result))
    result = tree.run("uninstall")
    check("again: and keeps it again", result.returncode == 0 and tree.snapshot() == left
          and b"Kept, changed since make install: " + readme in result.stdout, ran(result))
    os.remove(readme)
    result = tree.run("uninstall")
    check("again: once it is gone, uninstall takes the rest", result.returncode == 0 and not tree.records()
          and tree.snapshot() == before and b"Already gone: " + readme in result.stdout, ran(result))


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
        result = tree.run("uninstall")
        check(f"a {kind} in its place: kept", result.returncode == 0 and os.path.lexists(manual)
              and f"Kept, as it is a {kind} now: ".encode() + manual in result.stdout
              and result.stdout.count(b"Removed: ") == 2, ran(result))


for umask in (0o000, 0o077):
    @case(f"umask {umask:03o}")
    def modes(tree, umask=umask):
        os.makedirs(tree.stage + b"/usr", mode=0o700)
        os.chmod(tree.stage + b"/usr", 0o700)
        before = tree.snapshot()
        result = tree.run("install", umask=umask)
        now = tree.snapshot()
        expected = with_install(before, b"stage/usr/local")
        records = tree.records()
        check(f"umask {umask:03o}: modes exact", result.returncode == 0 and now == expected and len(records) == 1
              and stat.S_IMODE(os.stat(tree.build + b"/installed/" + records[0]).st_mode) == 0o644,
              ran(result) + difference(now, expected))
        result = tree.run("uninstall", umask=umask)
        check(f"umask {umask:03o}: uninstall", result.returncode == 0 and tree.snapshot() == before, ran(result))


@case("four installs at once from one build, each to its own place")
def at_once(tree):
    before = tree.snapshot()
    stages = [tree.root + b"/stage-%d" % n for n in range(4)]
    processes = [tree.run("install", stage, wait=False) for stage in stages]
    results = [process.communicate(timeout=60) + (process.returncode,) for process in processes]
    expected = before
    for stage in stages:
        expected = with_install(expected, os.path.basename(stage) + PREFIX)
    said = b"".join(out for out, _, _ in results)
    check("at once: all installed", all(status == 0 for _, _, status in results) and tree.snapshot() == expected
          and len(tree.records()) == 4 and said.count(b"Installed: ") == 12, repr(results)[:400])
    for stage in stages:
        tree.run("uninstall", stage)
    check("at once: all uninstalled", tree.snapshot() == before and not tree.records())


# Nothing gets stuck: each of these works again without deleting anything by hand.
for made_by in ("the user", "make install"):
    @case(f"DESTDIR wiped and made again, first made by {made_by}")
    def restaged(tree, made_by=made_by):
        if made_by == "the user":
            os.makedirs(tree.stage)
        before = tree.snapshot()
        tree.run("install")
        shutil.rmtree(tree.stage)
        os.makedirs(tree.stage)
        result = tree.run("install")
        check(f"restaged ({made_by}): installs", result.returncode == 0 and result.stdout.count(b"Installed: ") == 3
              and tree.snapshot() == with_install(before, b"stage/usr/local"), ran(result))
        result = tree.run("install", overwrite=b"1")
        check(f"restaged ({made_by}): OVERWRITE=1", result.returncode == 0
              and result.stdout.count(b"Up to date: ") == 3, ran(result))
        result = tree.run("uninstall")
        check(f"restaged ({made_by}): uninstalls", result.returncode == 0 and not tree.records()
              and tree.snapshot() == before, ran(result) + difference(tree.snapshot(), before))


@case("uninstall kept a changed file, then OVERWRITE=1 puts this build's back")
def kept_then_overwrite(tree):
    before = tree.snapshot()
    tree.run("install")
    readme = tree.stage + PREFIX + b"/share/doc/compound/README.md"
    write(readme, b"the user's own\n")
    tree.run("uninstall")
    result = tree.run("install")
    check("kept, then install: stops, naming it", result.returncode == 2
          and readme + b" (changed since make install wrote it)" in result.stderr, ran(result))
    result = tree.run("install", overwrite=b"1")
    check("kept, then OVERWRITE=1: this build's file", result.returncode == 0
          and b"Replaced, as OVERWRITE=1 asks: " + readme in result.stdout
          and tree.snapshot() == with_install(before, b"stage/usr/local"), ran(result))
    result = tree.run("uninstall")
    check("kept, then OVERWRITE=1: uninstall takes all", result.returncode == 0 and tree.snapshot() == before
          and not tree.records(), ran(result))


def installed_before(tree):
    """Installs an earlier build, then puts a newer one in its place;
    returns the tree as it was before both."""
    before = tree.snapshot()
    result = tree.run("install")
    check("the earlier build installs", result.returncode == 0, ran(result))
    tree.put_build(NEWER)
    return before


NEWER = dict(CONTENT, program=CONTENT["program"] + b"\0newer", manual=CONTENT["manual"] + b".\\\" newer\n",
             readme=b"newer README\n")


def killed_runs(tree, action, then):
    """`action` over an earlier install (an uninstall over the newer build's)
    killed before its first command, its second, and so on to its last (a
    kill -9 of the whole run), each in a tree of its own; `then(fresh, call,
    before)` checks what running again gives."""
    def prepare(fresh):
        before = installed_before(fresh)
        if action == "uninstall":
            fresh.run("install")
        return before
    prepare(tree)
    tree.run(action, env=install_shims.stand_ins((tree.root + b"-stand-ins").decode()))
    calls = install_shims.calls((tree.root + b"-stand-ins").decode())
    check(f"killed {action}: commands counted", calls > 10, str(calls))

    def killed_at(call):
        fresh = Tree(os.path.dirname(tree.root).decode(), os.path.basename(tree.root).decode() + f"-{call}")
        before = prepare(fresh)
        stand_ins = install_shims.stand_ins((fresh.root + b"-stand-ins").decode(), at=[call], does="kill")
        result = fresh.run(action, env=stand_ins)
        check(f"killed {action} at command {call}: killed", result.returncode == -signal.SIGKILL, ran(result))
        then(fresh, call, before)
    # Side by side, each in its own tree.
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as runs:
        list(runs.map(killed_at, range(1, calls + 1)))


@case("a killed install, run again, then uninstalled")
def killed_install_again(tree):
    def again(fresh, call, before):
        result = fresh.run("install")
        now = fresh.snapshot()
        expected = with_install(before, b"stage/usr/local", NEWER)
        check(f"killed install at {call}, run again: installed", result.returncode == 0 and now == expected,
              ran(result) + "; differs at " + difference(now, expected))
        result = fresh.run("uninstall")
        check(f"killed install at {call}, run again: uninstalled", result.returncode == 0
              and fresh.snapshot() == before and not fresh.records(), ran(result))
    killed_runs(tree, "install", again)


for action in ("install", "uninstall"):
    @case(f"a killed {action}, then uninstalled")
    def killed_then_uninstalled(tree, action=action):
        def uninstalled(fresh, call, before):
            result = fresh.run("uninstall")
            now = fresh.snapshot()
            check(f"killed {action} at {call}, uninstalled", result.returncode == 0 and now == before
                  and not fresh.records(), ran(result) + "; differs at " + difference(now, before))
        killed_runs(tree, action, uninstalled)


# Failing part way: the files written beside their places, and the folders
# made, are taken away again, what was replaced is put back, and the record
# is as it was.
# A file size limit the program and the manual page fit in, and a README
# past it, so that a failure comes after the others are written.
SIZE_LIMIT = max(len(CONTENT["program"]), len(CONTENT["manual"])) + 4096
LARGE_README = CONTENT["readme"] * (SIZE_LIMIT // len(CONTENT["readme"]) + 2)


def part_way(name, setup, message, root_only=False, earlier=False, **run):
    @case(name, root_only)
    def fails(tree):
        tree.put_build(dict(CONTENT, readme=LARGE_README))
        if earlier:
            tree.run("install")
            tree.put_build(dict(NEWER, readme=LARGE_README + b"newer\n"))
        options = setup(tree) or {}
        options.update(run)
        before = tree.snapshot(leave_out=(b"build/src", b"source"))
        result = tree.run("install", **options)
        now = tree.snapshot(leave_out=(b"build/src", b"source"))
        check(name, result.returncode == 1 and message in result.stderr and now == before
              and b"it took away all it wrote, and all is as it was" in result.stderr,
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
    tree.give_build_to(OTHER_USER)
    os.makedirs(tree.stage)


def foreign_then_read_only_records(tree):
    write(tree.stage + PREFIX + b"/bin/compound", b"another package's\n", 0o700)
    read_only(b"build/installed")(tree)


def failing(command, calls):
    def setup(tree):
        return {"env": install_shims.stand_ins((tree.root + b"-stand-ins").decode(), at=calls, names=[command])}
    return setup


part_way("a file size limit", lambda tree: None, b"README.md': File too large", size_limit=SIZE_LIMIT)
part_way("a file size limit, over an earlier install", lambda tree: None, b"README.md': File too large", earlier=True,
         size_limit=SIZE_LIMIT)
part_way("a file size limit, with a backslash in DESTDIR, shown doubled",
         lambda tree: {"destdir": tree.stage + b"/back\\slash"}, b"back\\\\slash/usr/local/share/doc/compound/README.md'",
         size_limit=SIZE_LIMIT)
part_way("a name too long", lambda tree: {"destdir": tree.stage + b"/" + b"n" * 300}, b"File name too long")
part_way("a path past PATH_MAX", lambda tree: {"destdir": tree.stage + b"/" + b"/".join([b"d" * 200] * 22)},
         b"File name too long")
part_way("a read-only folder", read_only(b"stage/usr/local/share"), b"share/man': ")
part_way("the record cannot be written, over another's file", foreign_then_read_only_records,
         b"cannot write the record '", overwrite=b"1")
part_way("the record cannot be written, over an earlier install", read_only(b"build/installed"),
         b"cannot write the record '", earlier=True)
part_way("a full disk", full_disk, b"No space left on device", root_only=True)
part_way("another user's folders", nobody_in_the_build, b"Permission denied", root_only=True, as_user=OTHER_USER)
# The eight renames of an install over an earlier one: the record, what
# stands in each file's place moved aside, each file put in place, the
# record again.
for call in range(1, 9):
    part_way(f"rename {call} of 8 fails, over an earlier install", failing("mv", [call]), b"Input/output error",
             earlier=True)


@case("a rename fails, and so does putting back what it replaced")
def undo_fails(tree):
    tree.run("install")
    tree.put_build(dict(CONTENT, program=CONTENT["program"] + b"\0newer"))
    # The record, the program moved aside; putting the new one in its place
    # fails, and so does putting the old one back.
    result = tree.run("install", **failing("mv", [3, 4])(tree))
    check("undo fails: says what it could not put back", result.returncode == 1
          and b"it took away what it could, but:\n  cannot put back '" in result.stderr, ran(result))


@case("uninstall: a removal fails")
def removal_fails(tree):
    tree.run("install")
    # Before each removal, one of the scratch copies a killed run leaves.
    result = tree.run("uninstall", **failing("rm", [4])(tree))
    manual = tree.stage + PREFIX + b"/share/man/man1/compound.1"
    check("a removal fails: named, status 1, the rest removed", result.returncode == 1
          and b"make uninstall: cannot remove '" + manual + b"': Input/output error" in result.stderr
          and result.stdout.count(b"Removed: ") == 2 and os.path.isfile(manual), ran(result))
    result = tree.run("uninstall")
    check("a removal fails: uninstall again takes it", result.returncode == 0 and not tree.records()
          and not os.path.exists(tree.stage), ran(result))


@case("OVERWRITE=1 over root's file in a PREFIX the user owns, with protected hard links", root_only=True)
def protected_hardlinks(tree):
    global skipped
    try:
        with open("/proc/sys/fs/protected_hardlinks", encoding="ascii") as setting:
            protected = setting.read().strip() == "1"
    except OSError:
        protected = False
    if not protected or not shutil.which("setpriv"):
        skipped += 1
        print("SKIP: protected hard links: fs.protected_hardlinks is not 1, or there is no setpriv")
        return
    prefix = tree.root + b"/home/user/.local"
    write(prefix + b"/bin/compound", b"root's\n", 0o644)
    for folder in (tree.root + b"/home/user", tree.root + b"/home/user/.local", prefix + b"/bin"):
        os.chown(folder, OTHER_USER, OTHER_USER)
    tree.give_build_to(OTHER_USER)
    before = tree.snapshot()
    result = tree.run("install", b"", prefix, overwrite=b"1", as_user=OTHER_USER)
    now = tree.snapshot()
    expected = with_install(before, b"home/user/.local")
    check("protected hard links: replaced", result.returncode == 0 and now == expected
          and os.stat(prefix + b"/bin/compound").st_uid == OTHER_USER, ran(result) + difference(now, expected))
    result = tree.run("uninstall", b"", prefix, as_user=OTHER_USER)
    expected = {path: entry for path, entry in before.items() if path != b"home/user/.local/bin/compound"}
    check("protected hard links: uninstalled", result.returncode == 0 and tree.snapshot() == expected, ran(result))


with tempfile.TemporaryDirectory() as scratch:
    # Open to all, for the cases run as another user.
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
