#!/usr/bin/env python3
"""The zip for Windows users, as a Windows user unpacks it: the files it
should hold, each entry with its fixed mode, no owner and the release's time
in UTC, in sorted order; every text file with CRLF line ends alone;
README.txt saying first how to start compound.exe and naming no Unix-only
command; SHA256SUMS matching; and compound.exe's header dated the release,
its checksum right, its VERSIONINFO and manifest as Windows reads them; and
the README's row for Windows naming this zip, its compound.exe and README.txt.

usage: windows_package_check.py ZIP SOURCE_DIR"""
import fnmatch
import hashlib
import io
import os
import re
import struct
import sys
import time
import xml.etree.ElementTree
import zipfile

import archives

ZIP, SOURCE = sys.argv[1:3]
TEXTS = ("LICENSE.txt", "README.txt", "SHA256SUMS", "compound.txt")
FILES = sorted(TEXTS + ("compound.exe",))
UNIX_ONLY = ("stty", "fg", "make", "man", "apt-get", "dpkg", "sudo")
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_VERSION, RT_MANIFEST = 16, 24


def project():
    """The version and description in the project() line of CMakeLists.txt,
    and the copyright line of LICENSE."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as lists:
        found = re.search(r'project\(compound VERSION ([0-9.]+) DESCRIPTION "([^"]+)"', lists.read())
    with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as license_text:
        copyright_line = next(line.strip() for line in license_text if line.startswith("Copyright "))
    return found.group(1), found.group(2), copyright_line


def check_entries(archive, epoch):
    failures = []
    infos = archive.infolist()
    names = [info.filename for info in infos]
    folder = names[0] if names else ""
    if not folder.endswith("/") or names != [folder] + [folder + name for name in FILES]:
        failures.append(f"the zip holds {names}, want a folder and then {FILES} in it")
    # A zip's time is a local time with no zone; it must be the release's in UTC.
    want_time = time.gmtime(epoch)[:6]
    want_time = want_time[:5] + (want_time[5] - want_time[5] % 2,)
    for info in infos:
        mode = info.external_attr >> 16
        want = 0o40755 if info.is_dir() else 0o100755 if info.filename.endswith(".exe") else 0o100644
        if info.create_system != 3 or mode != want or info.date_time != want_time or info.extra:
            failures.append(f"{info.filename}: system {info.create_system}, mode {mode:o}, time"
                            f" {info.date_time}, extra fields {info.extra!r} (want Unix, {want:o},"
                            f" {want_time}, none)")
    return failures


def check_texts(files):
    failures = []
    for name in TEXTS:
        text = files.get(name, b"")
        if re.search(rb"(?<!\r)\n", text) or re.search(rb"\r(?!\n)", text) or not text.endswith(b"\r\n"):
            failures.append(f"{name}: a line end other than CRLF")
    readme = files.get("README.txt", b"").decode("ascii", "replace")
    start = "\n".join(readme.splitlines()[:14])
    if not re.search(r"Double-click compound\.exe", start) or "    compound.exe" not in start \
            or ".\\compound.exe" not in start:
        failures.append(f"README.txt does not begin with how to start compound.exe:\n{start}")
    for command in UNIX_ONLY:
        if re.search(rf"(?<![\w-]){re.escape(command)}(?![\w-])", readme):
            failures.append(f"README.txt names {command}, which Windows does not have")
    if "@" in readme:
        failures.append("README.txt has a placeholder left unfilled")
    with open(os.path.join(SOURCE, "LICENSE"), "rb") as license_text:
        if files.get("LICENSE.txt") != license_text.read().replace(b"\n", b"\r\n"):
            failures.append("LICENSE.txt is not LICENSE with CRLF line ends")
    sums = files.get("SHA256SUMS", b"").decode("ascii").replace("\r\n", "\n")
    failures += archives.check_sums("SHA256SUMS", sums, {name: files[name] for name in FILES
                                                         if name != "SHA256SUMS" and name in files})
    return failures


def pe_sections(exe):
    """The PE header's fields that matter here, and a way from an RVA to the
    file offset."""
    header = struct.unpack_from("<I", exe, 0x3C)[0]
    if exe[header:header + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, timestamp, optional_size = struct.unpack_from("<HIxxxxxxxxH", exe, header + 6)
    optional = header + 24
    if struct.unpack_from("<H", exe, optional)[0] != 0x20B:
        raise ValueError("not a PE32+ file")
    checksum_at = optional + 64
    resource_rva = struct.unpack_from("<I", exe, optional + 112 + 2 * 8)[0]
    table = []
    for index in range(sections):
        at = optional + optional_size + 40 * index
        size, address, raw_size, raw_at = struct.unpack_from("<IIII", exe, at + 8)
        table.append((address, max(size, raw_size), raw_at))

    def offset(rva):
        for address, size, raw_at in table:
            if address <= rva < address + size:
                return rva - address + raw_at
        raise ValueError(f"RVA {rva:#x} in no section")
    return timestamp, checksum_at, resource_rva, offset


def pe_checksum(exe, checksum_at):
    """The optional header's CheckSum as Windows computes it: the file's
    16-bit words summed with the carries folded back in, the field itself
    left out, plus the file's length."""
    padded = exe + b"\0" * (len(exe) % 2)
    words = struct.unpack(f"<{len(padded) // 2}H", padded)
    total = sum(words) - words[checksum_at // 2] - words[checksum_at // 2 + 1]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(exe)


def resources(exe, resource_rva, offset):
    """{(type, name, language): data} of the resource tree, numeric ids only."""
    base = offset(resource_rva)
    found = {}

    def walk(at, path):
        named, numbered = struct.unpack_from("<HH", exe, base + at + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", exe, base + at + 16 + 8 * index)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, path + (name,))
            else:
                data_rva, size = struct.unpack_from("<II", exe, base + target)
                found[path + (name,)] = exe[offset(data_rva):offset(data_rva) + size]
    walk(0, ())
    return found


def version_info(data):
    """VS_VERSIONINFO: the fixed file and product versions, and the strings
    of its StringFileInfo tables."""
    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        end = at + length
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value = data[value_at:value_at + (2 * value_length if kind == 1 else value_length)]
        child_at = (value_at + len(value) + 3) & ~3
        children = []
        while child_at < end:
            child, child_end = node(child_at)
            children.append(child)
            child_at = (child_end + 3) & ~3
        return (key, kind, value, children), end

    (key, _, fixed, children), _ = node(0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise ValueError("no VS_VERSION_INFO with a VS_FIXEDFILEINFO")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def dotted(most, least):
        return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"
    strings = {}
    for child_key, _, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, _, entries in tables:
                for name, _, value, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def check_program(exe, epoch):
    version, description, copyright_line = project()
    timestamp, checksum_at, resource_rva, offset = pe_sections(exe)
    failures = []
    if timestamp != epoch:
        failures.append(f"compound.exe is dated {timestamp}, want the release's {epoch}")
    checksum, want = struct.unpack_from("<I", exe, checksum_at)[0], pe_checksum(exe, checksum_at)
    if checksum != want:
        failures.append(f"compound.exe's CheckSum is {checksum:#x}, want {want:#x}")
    found = resources(exe, resource_rva, offset) if resource_rva else {}
    versions = [data for (kind, _, _), data in found.items() if kind == RT_VERSION]
    manifests = [data for (kind, name, _), data in found.items() if kind == RT_MANIFEST and name == 1]
    if len(versions) != 1 or len(manifests) != 1:
        return failures + [f"compound.exe has {len(versions)} VERSIONINFO and {len(manifests)}"
                           f" manifests, want one of each"]
    file_version, product_version, strings = version_info(versions[0])
    want_strings = {"FileVersion": version, "ProductVersion": version, "ProductName": "compound",
                    "FileDescription": description, "LegalCopyright": copyright_line}
    for name, value in want_strings.items():
        if strings.get(name) != value:
            failures.append(f"VERSIONINFO {name} is {strings.get(name)!r}, want {value!r}")
    if (file_version, product_version) != (version + ".0",) * 2:
        failures.append(f"VERSIONINFO's fixed versions are {file_version} and {product_version},"
                        f" want {version}.0")
    manifest = xml.etree.ElementTree.fromstring(manifests[0])
    elements = {element.tag.split("}")[-1]: element for element in manifest.iter()}
    level = elements.get("requestedExecutionLevel")
    systems = [element.get("Id") for element in manifest.iter() if element.tag.endswith("}supportedOS")]
    page = elements.get("activeCodePage")
    if level is None or level.get("level") != "asInvoker":
        failures.append("the manifest does not ask to run asInvoker")
    if WINDOWS_10_AND_11 not in systems:
        failures.append(f"the manifest names as supported {systems}, not Windows 10 and 11")
    if page is None or page.text != "UTF-8":
        failures.append("the manifest does not ask for UTF-8 as the active code page")
    return failures


def check_readme_row(files):
    """The README's `unzip build/windows/<pattern>` ... `compound.exe` ...
    `README.txt`: the pattern matches this zip, which holds both."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    found = re.search(r"unzip `build/windows/([^`]+)` and run `([^`]+)` in its folder; its `([^`]+)`", readme)
    if not found:
        return ["the README's row for Windows gives no `unzip ...`, program and README"]
    failures = []
    if not fnmatch.fnmatch(os.path.basename(ZIP), found[1]):
        failures.append(f"the README's {found[1]} does not match the zip {os.path.basename(ZIP)}")
    failures += [f"the README names {name}, which the zip lacks" for name in (found[2], found[3]) if name not in files]
    return failures


def main():
    epoch = archives.release_epoch(SOURCE)
    with open(ZIP, "rb") as packed:
        data = packed.read()
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        failures = check_entries(archive, epoch)
        files = {info.filename.split("/", 1)[1]: archive.read(info)
                 for info in archive.infolist() if not info.is_dir()}
    failures += check_texts(files) + check_readme_row(files)
    if "compound.exe" in files:
        failures += check_program(files["compound.exe"], epoch)
    failures += archives.check_sums_beside(ZIP, data)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"the zip: {hashlib.sha256(data).hexdigest()[:16]}..., {len(files)} files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
