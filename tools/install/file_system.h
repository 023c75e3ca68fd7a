// The file system as make install and make uninstall use it: folders opened
// one at a time from /, each by name in the one above it (so no path is too
// long, and each folder on the way is known by its identity); files written
// beside their place and renamed into it.
#pragma once

#include "record.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace install_files {

// What ends the run: the status to end with, and what to say.
struct failure : std::runtime_error {
    failure(int exit_status, const std::string& message)
        : std::runtime_error(message)
        , status(exit_status)
    {
    }
    int status;
};

// A path as the messages show it: its bytes as they are, but control
// characters (which a terminal would act on) as \xNN.
std::string shown(std::string_view path);

// "cannot <doing> '<path>': <the system's reason>"
std::string cannot(std::string_view doing, std::string_view path, int error);

// A file descriptor, closed when it goes.
class descriptor {
public:
    descriptor() = default;
    explicit descriptor(int fd)
        : fd_(fd)
    {
    }
    descriptor(descriptor&& other) noexcept
        : fd_(other.release())
    {
    }
    descriptor& operator=(descriptor&& other) noexcept;
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor();
    int get() const
    {
        return fd_;
    }
    bool open() const
    {
        return fd_ >= 0;
    }
    int release();

private:
    int fd_ = -1;
};

// A folder on the way to a file, opened where it exists.
struct folder {
    std::string path;
    folder* parent = nullptr; // none for /
    descriptor fd;
    identity id;
    bool made = false; // by this run
    bool exists() const
    {
        return fd.open();
    }
    std::string name() const; // its last name, as its parent holds it
};

// The folders reached so far, each opened once. Symbolic links are followed
// down to DESTDIR, as the system would, and refused below it: a staging tree
// holds real folders, and a link in it could lead anywhere.
class folder_walk {
public:
    explicit folder_walk(std::string destdir);
    // The folder at `path` (absolute, normalized), opened if it is there.
    // Fails where something else stands in its place or above it.
    folder& at(const std::string& path);
    // Makes `place` (and the folders missing above it), mode 0755.
    void make(folder& place);
    // What make() made, deepest first.
    std::vector<folder*> made() const;
    // Removes what make() made, deepest first, as far as it can; names what it could not.
    std::vector<std::string> undo_made();

private:
    std::string destdir_;
    std::map<std::string, std::unique_ptr<folder>> folders_;
    std::vector<folder*> made_;
};

// What stands at `name` in `place`, without following a symbolic link.
struct standing {
    enum kind { nothing, regular, folder, link, other } type = nothing;
    identity id;
    mode_t mode = 0;
};
standing look(const folder& place, const std::string& name);

// "a FIFO", "a symbolic link", ...: what a non-regular file is, for messages.
std::string kind_of(const folder& place, const std::string& name);

// The SHA-256 of the regular file `name` in `place`, if it is still the one
// `expected` names; nothing if something else stands there now. Never waits
// on a FIFO.
std::optional<std::string> checksum(const folder& place, const std::string& name, identity expected);

// Everything left to read from `fd`; `path` is what it is, for messages.
std::string read_all(const descriptor& fd, const std::string& path);

// The whole content of a file we install from, or nothing if it is not there.
std::optional<std::string> read_source(const std::string& path);

// A file written in full beside where it goes, under a name of its own.
struct written {
    std::string name;
    identity id;
};
// Writes `content` to a new file in `place` with exactly `mode`, whatever
// the umask, and flushes it to the disk; `path` is where it goes, for messages.
written write_beside(const folder& place, std::string_view content, unsigned mode, const std::string& path);

// A second name in `place` for the file at `name`, so that putting another
// in its place can be undone; fails where the file system takes none.
std::string keep_aside(const folder& place, const std::string& name, const std::string& path);

// A name no file in the folder has, for the files written beside their place.
std::string scratch_name();

} // namespace install_files
