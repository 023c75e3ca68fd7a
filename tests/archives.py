"""What the release checks look for in every archive the build makes: each
entry owned by root, folders and programs 0755, other files 0644, dated the
release's time, in sorted order. Imported by package_check.py and the
release checks; each function returns a list of failures."""
import email.utils
import hashlib
import io
import os
import re
import struct
import tarfile


def release_epoch(source):
    """The release's time in seconds: the environment's SOURCE_DATE_EPOCH,
    else the date of the newest entry of packaging/changelog in `source`,
    read here by Python's own date parser."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    with open(os.path.join(source, "packaging", "changelog"), encoding="utf-8") as changelog:
        for line in changelog:
            if line.startswith(" -- "):
                return int(email.utils.parsedate_to_datetime(line.split(">", 1)[1].strip()).timestamp())
    raise ValueError("packaging/changelog has no signed entry")


def ar_members(data):
    """The members of an ar archive (a .deb): name, mtime, uid, gid, mode, body."""
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    members, offset = [], 8
    while offset < len(data):
        header = data[offset:offset + 60]
        name, mtime, uid, gid, mode, size = (header[:16], header[16:28], header[28:34], header[34:40],
                                             header[40:48], header[48:58])
        size = int(size)
        body = data[offset + 60:offset + 60 + size]
        members.append((name.decode().rstrip().rstrip("/"), int(mtime), int(uid), int(gid),
                        int(mode, 8), body))
        offset += 60 + size + size % 2
    return members


def check_ar(what, data, epoch):
    failures = []
    for name, mtime, uid, gid, mode, _ in ar_members(data):
        if (uid, gid, mode, mtime) != (0, 0, 0o100644, epoch):
            failures.append(f"{what}: member {name}: uid {uid}, gid {gid}, mode {mode:o}, time {mtime}"
                            f" (want 0, 0, 100644, {epoch})")
    return failures


def check_gzip(what, data):
    """gzip -n: no name and no time in the header, whatever made it."""
    flags, mtime = data[3], struct.unpack_from("<I", data, 4)[0]
    if data[:2] != b"\x1f\x8b" or flags & 0x08 or mtime != 0:
        return [f"{what}: a gzip header with a name or a time (flags {flags:#x}, time {mtime})"]
    return []


def check_tar(what, data, epoch, programs=()):
    """Every entry of the (gzipped) tar in `data`; `programs` are the names
    of the entries that are run, 0755 like the folders."""
    failures = check_gzip(what, data) if data[:2] == b"\x1f\x8b" else []
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        entries = archive.getmembers()
    names = [entry.name for entry in entries]
    if names != sorted(names):
        failures.append(f"{what}: entries not in sorted order: {names}")
    for entry in entries:
        want = 0o755 if entry.isdir() or entry.name in programs else 0o644
        owner = (entry.uid, entry.gid, entry.uname or "root", entry.gname or "root")
        if owner != (0, 0, "root", "root") or entry.mode != want or entry.mtime != epoch \
                or not (entry.isdir() or entry.isfile()):
            failures.append(f"{what}: {entry.name}: owner {owner}, mode {entry.mode:o}, time {entry.mtime},"
                            f" type {entry.type!r} (want root, {want:o}, {epoch}, a file or folder)")
    return failures


def check_sums(what, sums, files):
    """A SHA256SUMS text against the files it names: {name: bytes}."""
    failures = []
    listed = {}
    for line in sums.splitlines():
        found = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
        if not found:
            failures.append(f"{what}: a line not as sha256sum writes it: {line!r}")
            continue
        listed[found.group(2)] = found.group(1)
    if sorted(listed) != sorted(files):
        failures.append(f"{what}: lists {sorted(listed)}, want {sorted(files)}")
    for name, body in files.items():
        if name in listed and listed[name] != hashlib.sha256(body).hexdigest():
            failures.append(f"{what}: the sum of {name} does not match")
    return failures


def check_sums_beside(path, data):
    """The line for `path` (whose bytes are `data`) in the SHA256SUMS beside
    it, which may name other files of the folder too."""
    name = os.path.basename(path)
    with open(os.path.join(os.path.dirname(path), "SHA256SUMS"), encoding="ascii") as sums:
        lines = [line for line in sums.read().splitlines() if line.endswith(f"  {name}")]
    return check_sums(f"SHA256SUMS beside {name}", "\n".join(lines), {name: data})
