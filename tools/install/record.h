// What make install put in place under one DESTDIR and PREFIX: the record
// make uninstall goes by, as a text that holds any path exactly and tells
// when it is cut short or changed; and the path rules both go by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install_files {

// Which file or folder a name led to, as the system tells it (st_dev, st_ino).
struct identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const identity&) const = default;
};

// A folder on the way to the installed files: DESTDIR+PREFIX itself, those
// below it that lead to a file, and those above it that the install made.
struct folder_entry {
    std::string path; // absolute
    identity id;
    bool made = false; // by make install: make uninstall removes it if empty
};

// A file make install wrote.
struct file_entry {
    std::string path; // below DESTDIR+PREFIX: "bin/compound"
    unsigned mode = 0;
    identity id;
    std::string sha256; // of the bytes written
    bool replaced = false; // written over one that was not this install's (OVERWRITE=1): never removed
};

struct record {
    std::string destdir; // as normalize_destdir gives it: "" for none
    std::string prefix; // as normalize_prefix gives it
    std::vector<folder_entry> folders;
    std::vector<file_entry> files;
};

// DESTDIR as make install goes by it: "" for none (or "/"), a relative one
// taken from `working_folder`, with repeated slashes, "." and ".." resolved
// by their names alone, as a shell's cd does (".." at / stays at /).
std::string normalize_destdir(std::string_view given, std::string_view working_folder);

// PREFIX likewise, which must be absolute; nothing where it is not, or where
// a ".." climbs above its / (out of DESTDIR).
std::optional<std::string> normalize_prefix(std::string_view given);

// Where the files go: DESTDIR and PREFIX joined.
std::string target_folder(std::string_view destdir, std::string_view prefix);

// `path` with `name` below it ("/" + "bin" is "/bin").
std::string join(std::string_view path, std::string_view name);

// Whether `folder` is `path` or holds it (both absolute and normalized).
bool holds(std::string_view folder, std::string_view path);

// The folder holding `path` ("/a/b" → "/a", "/a" → "/", "a/b" → "a", "a" → "").
std::string parent_of(std::string_view path);

// The record's name in the build's folder of records, for this DESTDIR and PREFIX.
std::string record_name(std::string_view destdir, std::string_view prefix);

// Bytes as the record holds them: letters, digits and "/._-+,@:=~" as they
// are, every other byte as %XX. unescape() refuses anything else.
std::string escape(std::string_view bytes);
std::optional<std::string> unescape(std::string_view text);

// The record as text: one line each, closed by a line with the SHA-256 of
// all before it.
std::string write_record(const record& whole);

// The record in `text`, or why it is not one whole record of a DESTDIR and
// PREFIX: empty, cut short, changed since written, or naming a path that is
// not below DESTDIR+PREFIX or a folder above it.
struct read_result {
    std::optional<record> whole;
    std::string error;
};
read_result read_record(std::string_view text);

} // namespace install_files
