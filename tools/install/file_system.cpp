// POSIX calls only, each retried where a signal can interrupt it.
#include "file_system.h"

#include "sha256.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install_files {
namespace {

identity identity_of(const struct stat& status)
{
    return { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
}

std::string kind_of_mode(mode_t mode)
{
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    return S_ISREG(mode) ? "a file" : "not a file";
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// Hands `take` each piece read from `fd` to its end.
template <typename taker>
void read_each(const descriptor& fd, const std::string& path, taker take)
{
    std::array<char, 65536> buffer{};
    while (true) {
        ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure(1, cannot("read", path, errno));
        }
        if (got == 0) {
            return;
        }
        take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

} // namespace

std::string shown(std::string_view path)
{
    std::string text;
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 5> code{};
            (void)std::snprintf(code.data(), code.size(), "\\x%02X", byte);
            text += code.data();
        } else {
            text += c;
        }
    }
    return text;
}

std::string cannot(std::string_view doing, std::string_view path, int error)
{
    return "cannot " + std::string(doing) + " '" + shown(path) + "': " + std::strerror(error);
}

descriptor& descriptor::operator=(descriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

descriptor::~descriptor()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int descriptor::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string folder::name() const
{
    return path.substr(path.rfind('/') + 1);
}

folder_walk::folder_walk(std::string destdir)
    : destdir_(std::move(destdir))
{
}

folder& folder_walk::at(const std::string& path)
{
    if (auto found = folders_.find(path); found != folders_.end()) {
        return *found->second;
    }
    auto place = std::make_unique<folder>();
    place->path = path;
    if (path == "/") {
        place->fd = descriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!place->exists()) {
            throw failure(1, cannot("open", "/", errno));
        }
    } else {
        folder& parent = at(parent_of(path));
        place->parent = &parent;
        if (parent.exists()) {
            const std::string name = place->name();
            const bool inside_destdir = !destdir_.empty() && path.starts_with(destdir_ + '/');
            struct stat status { };
            if (::fstatat(parent.fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    throw failure(1, cannot("look at", path, errno));
                }
            } else if (S_ISLNK(status.st_mode) && inside_destdir) {
                throw failure(2,
                    "'" + shown(path)
                        + "' is a symbolic link inside DESTDIR, which make install and make uninstall do not "
                          "follow: nothing outside DESTDIR is theirs to change");
            } else if (!S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode)) {
                throw failure(2, "'" + shown(path) + "' is " + kind_of_mode(status.st_mode) + ", not a folder");
            } else {
                const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (inside_destdir ? O_NOFOLLOW : 0);
                place->fd = descriptor(::openat(parent.fd.get(), name.c_str(), flags));
                if (!place->exists()) {
                    if (errno == ENOENT || errno == ENOTDIR) {
                        throw failure(2, "'" + shown(path) + "' is a symbolic link that leads to no folder");
                    }
                    throw failure(1, cannot("open the folder", path, errno));
                }
                struct stat opened { };
                if (::fstat(place->fd.get(), &opened) != 0) {
                    throw failure(1, cannot("look at", path, errno));
                }
                place->id = identity_of(opened);
            }
        }
    }
    return *folders_.emplace(path, std::move(place)).first->second;
}

void folder_walk::make(folder& place)
{
    if (place.exists()) {
        return;
    }
    folder& parent = *place.parent;
    make(parent);
    const std::string name = place.name();
    if (::mkdirat(parent.fd.get(), name.c_str(), 0755) != 0) {
        throw failure(1, cannot("make the folder", place.path, errno));
    }
    place.made = true;
    made_.push_back(&place);
    place.fd = descriptor(::openat(parent.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status { };
    // The umask narrows what mkdir gives; the mode is set exactly after.
    if (!place.exists() || ::fchmod(place.fd.get(), 0755) != 0 || ::fstat(place.fd.get(), &status) != 0) {
        throw failure(1, cannot("make the folder", place.path, errno));
    }
    place.id = identity_of(status);
}

std::vector<folder*> folder_walk::made() const
{
    return made_;
}

std::vector<std::string> folder_walk::undo_made()
{
    std::vector<std::string> left;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        folder& place = **it;
        place.fd = descriptor();
        if (::unlinkat(place.parent->fd.get(), place.name().c_str(), AT_REMOVEDIR) != 0) {
            left.push_back(cannot("remove the folder", place.path, errno));
        }
    }
    made_.clear();
    return left;
}

standing look(const folder& place, const std::string& name)
{
    struct stat status { };
    if (::fstatat(place.fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw failure(1, cannot("look at", join(place.path, name), errno));
    }
    standing found;
    found.id = identity_of(status);
    found.mode = status.st_mode;
    if (S_ISREG(status.st_mode)) {
        found.type = standing::regular;
    } else if (S_ISDIR(status.st_mode)) {
        found.type = standing::folder;
    } else if (S_ISLNK(status.st_mode)) {
        found.type = standing::link;
    } else {
        found.type = standing::other;
    }
    return found;
}

std::string kind_of(const folder& place, const std::string& name)
{
    return kind_of_mode(look(place, name).mode);
}

std::optional<std::string> checksum(const folder& place, const std::string& name, identity expected)
{
    // O_NONBLOCK: a FIFO put there since it was looked at opens at once.
    descriptor fd(::openat(place.fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.open()) {
        if (errno == ENOENT || errno == ELOOP) {
            return std::nullopt;
        }
        throw failure(1, cannot("read", join(place.path, name), errno));
    }
    struct stat status { };
    if (::fstat(fd.get(), &status) != 0) {
        throw failure(1, cannot("read", join(place.path, name), errno));
    }
    if (!S_ISREG(status.st_mode) || !(identity_of(status) == expected)) {
        return std::nullopt;
    }
    sha256 digest;
    read_each(fd, join(place.path, name), [&](std::string_view piece) { digest.update(piece); });
    return digest.hex();
}

std::optional<std::string> read_source(const std::string& path)
{
    descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.open()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw failure(1, cannot("read", path, errno));
    }
    struct stat status { };
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw failure(2, "'" + shown(path) + "' is not a file");
    }
    return read_all(fd, path);
}

std::string read_all(const descriptor& fd, const std::string& path)
{
    std::string content;
    read_each(fd, path, [&](std::string_view piece) { content += piece; });
    return content;
}

std::string scratch_name()
{
    static unsigned count = 0;
    return ".compound-install." + std::to_string(::getpid()) + "." + std::to_string(++count);
}

written write_beside(const folder& place, std::string_view content, unsigned mode, const std::string& path)
{
    written file;
    descriptor fd;
    do {
        file.name = scratch_name();
        fd = descriptor(
            ::openat(place.fd.get(), file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    } while (!fd.open() && errno == EEXIST);
    if (!fd.open()) {
        throw failure(1, cannot("write", path, errno));
    }
    struct stat status { };
    // The mode is set exactly, whatever the umask; fsync before the rename,
    // so that the file is never in its place half written.
    if (!write_all(fd.get(), content) || ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0 || ::fsync(fd.get()) != 0
        || ::fstat(fd.get(), &status) != 0 || ::close(fd.release()) != 0) {
        const int error = errno;
        ::unlinkat(place.fd.get(), file.name.c_str(), 0);
        throw failure(1, cannot("write", path, error));
    }
    file.id = identity_of(status);
    return file;
}

std::string keep_aside(const folder& place, const std::string& name, const std::string& path)
{
    while (true) {
        std::string aside = scratch_name();
        if (::linkat(place.fd.get(), name.c_str(), place.fd.get(), aside.c_str(), 0) == 0) {
            return aside;
        }
        if (errno != EEXIST) {
            throw failure(1, cannot("give a second name (to undo with) to", path, errno));
        }
    }
}

} // namespace install_files
