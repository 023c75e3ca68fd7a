// make install and make uninstall: puts the program, its manual page and its
// README in place under DESTDIR+PREFIX, and takes them away again, without
// ever losing, overwriting or leaving a file that is not the install's own.
//
//   install_files install|uninstall BUILD SOURCE
//
// DESTDIR, PREFIX and OVERWRITE come from the environment, as
// COMPOUND_DESTDIR, COMPOUND_PREFIX and COMPOUND_OVERWRITE, byte for byte as
// the user gave them: the Makefile passes them on without make or a shell
// expanding them. Any byte but a line end goes; a relative DESTDIR is taken
// from the working folder; both are normalized by their names (repeated
// slashes, ".", ".."), and a PREFIX whose ".." climbs out of DESTDIR is refused.
//
// Installing:
// - stops before writing anything where a file stands in the way that is not
//   this install's own, unchanged: another package's, or one the user made
//   (OVERWRITE=1 replaces it, and the record then marks it as not to remove);
// - keeps a file of its own that was changed since, and says so;
// - writes each file beside its place, with mode 0755 for the program and
//   0644 for the others (and 0755 for each folder it makes), whatever the
//   umask, then renames them all into place; if anything fails, it takes away
//   all it wrote and made, and puts back what it replaced;
// - keeps a record of what it wrote and made in BUILD/installed/, one for each
//   DESTDIR and PREFIX, written whole under another name and renamed into place.
//
// Uninstalling removes only the regular files of that record that are still
// the very files installed, unchanged, reached through the same folders as
// then; then the folders the install made, if empty. It keeps, and names, a
// file changed since or replaced by something else (a FIFO, a device, a
// link). It stops before removing anything where a folder on the way is
// another one now (a symbolic link that leads elsewhere), or where the record
// is empty, cut short, changed or another DESTDIR's and PREFIX's.
//
// Symbolic links are followed down to DESTDIR, as the system would, and
// refused below it. Two runs on the same build take turns: the second waits.
//
// Exit status: 0 done (kept files are named on the way); 1 a system call
// failed (a full disk, a read-only or forbidden folder) and, for an install,
// all it had done is undone; 2 refused before anything was written or removed.
#include "file_system.h"
#include "installed_files.h"
#include "record.h"
#include "sha256.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace install_files;

struct request {
    bool install = true;
    std::string build;
    std::string source;
    std::string destdir;
    std::string prefix;
    std::string given_prefix; // before normalizing: older records were named by it
    std::string target; // DESTDIR+PREFIX
    bool overwrite = false;

    std::string where() const
    {
        return "DESTDIR='" + shown(destdir) + "' PREFIX='" + shown(prefix) + "'";
    }
    std::string nothing_done() const
    {
        return install ? "nothing was written" : "nothing was removed";
    }
    // `failed`, saying that nothing was done if it does not say so already.
    failure untouched(const failure& failed) const
    {
        std::string message = failed.what();
        if (message.find(nothing_done()) == std::string::npos && message.find("Nothing was") == std::string::npos) {
            message += "; " + nothing_done();
        }
        return { failed.status, message };
    }
};

std::string working_folder()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            throw failure(1, std::string("cannot tell the working folder: ") + std::strerror(errno));
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

request read_request(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "install") != 0 && std::strcmp(argv[1], "uninstall") != 0)) {
        throw failure(2, "usage: install_files install|uninstall BUILD SOURCE");
    }
    request asked;
    asked.install = std::strcmp(argv[1], "install") == 0;
    asked.build = argv[2];
    asked.source = argv[3];
    const char* destdir = std::getenv("COMPOUND_DESTDIR");
    const char* prefix = std::getenv("COMPOUND_PREFIX");
    const char* overwrite = std::getenv("COMPOUND_OVERWRITE");
    const std::string given_destdir = destdir ? destdir : "";
    asked.given_prefix = prefix ? prefix : "/usr/local";
    for (const auto& [name, value] : { std::pair<std::string, std::string>{ "DESTDIR", given_destdir },
             std::pair<std::string, std::string>{ "PREFIX", asked.given_prefix } }) {
        if (value.find('\n') != std::string::npos) {
            throw failure(
                2, name + " holds a line end ('" + shown(value) + "'); a path may hold any other byte, but not that");
        }
    }
    asked.destdir = normalize_destdir(given_destdir, given_destdir.starts_with('/') ? "/" : working_folder());
    auto normal_prefix = normalize_prefix(asked.given_prefix);
    if (!normal_prefix) {
        if (!asked.given_prefix.starts_with('/')) {
            throw failure(2, "PREFIX must be an absolute path, not '" + shown(asked.given_prefix) + "'");
        }
        throw failure(2,
            "PREFIX '" + shown(asked.given_prefix) + "' climbs out of "
                + (asked.destdir.empty() ? std::string("/") : "DESTDIR") + " with '..'");
    }
    asked.prefix = *normal_prefix;
    asked.target = target_folder(asked.destdir, asked.prefix);
    const std::string overwrite_value = overwrite ? overwrite : "";
    if (overwrite_value != "" && overwrite_value != "0" && overwrite_value != "1") {
        throw failure(
            2, "OVERWRITE=1 replaces what is in the way; OVERWRITE='" + shown(overwrite_value) + "' means nothing");
    }
    asked.overwrite = overwrite_value == "1";
    return asked;
}

// The signals a user or the system sends to end a run are held while files
// and the record change, so that an install is done or undone whole.
class signals_held {
public:
    signals_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP }) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~signals_held()
    {
        sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t before_{};
};

void say(const std::string& what, const std::string& path)
{
    (void)std::printf("%s: %s\n", what.c_str(), shown(path).c_str());
}

// The build's folder of records, locked for the whole run, and the record of
// this DESTDIR and PREFIX in it.
class records {
public:
    explicit records(const request& asked)
        : asked_(asked)
        , folder_path_(join(asked.build, "installed"))
        , name_(record_name(asked.destdir, asked.prefix))
    {
        descriptor build(::open(asked.build.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!build.open()) {
            throw failure(2, cannot("open the build", asked.build, errno) + "; run make first");
        }
        folder_ = descriptor(::openat(build.get(), "installed", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder_.open() && errno == ENOENT && asked.install) {
            make_folder(build);
        }
        if (!folder_.open()) {
            if (errno == ENOENT) {
                throw failure(2, "make install put nothing under " + asked.where() + " from this build");
            }
            throw failure(1, cannot("open", folder_path_, errno));
        }
        if (::flock(folder_.get(), LOCK_EX | LOCK_NB) != 0) {
            (void)std::fprintf(stderr, "make %s: waiting for another make install or make uninstall in this build\n",
                asked.install ? "install" : "uninstall");
            while (::flock(folder_.get(), LOCK_EX) != 0) {
                if (errno != EINTR) {
                    throw failure(1, cannot("lock", folder_path_, errno));
                }
            }
        }
    }

    std::string path() const
    {
        return join(folder_path_, name_);
    }

    // The record of this DESTDIR and PREFIX, if make install wrote one.
    std::optional<record> load()
    {
        descriptor fd(::openat(folder_.get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.open()) {
            if (errno != ENOENT) {
                throw failure(1, cannot("read", path(), errno));
            }
            refuse_older_record();
            return std::nullopt;
        }
        struct stat status { };
        if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > (16 << 20)) {
            throw failure(2, "'" + shown(path()) + "' is not a record of make install; " + asked_.nothing_done());
        }
        loaded_ = read_all(fd, path());
        read_result result = read_record(loaded_);
        if (!result.whole) {
            throw failure(2,
                "the record '" + shown(path()) + "' is not whole: " + result.error + "; " + asked_.nothing_done()
                    + ", and the record is kept as it is");
        }
        if (result.whole->destdir != asked_.destdir || result.whole->prefix != asked_.prefix) {
            throw failure(2,
                "the record '" + shown(path()) + "' is that of DESTDIR='" + shown(result.whole->destdir) + "' PREFIX='"
                    + shown(result.whole->prefix) + "', not of " + asked_.where() + "; " + asked_.nothing_done()
                    + ", and the record is kept as it is");
        }
        return result.whole;
    }

    // Writes `next` whole under a scratch name; commit() puts it in place.
    void stage(const record& next)
    {
        std::string text = write_record(next);
        if (text == loaded_) {
            return;
        }
        folder place;
        place.path = folder_path_;
        place.fd = descriptor(::dup(folder_.get()));
        staged_ = write_beside(place, text, 0644, path()).name;
    }

    void commit()
    {
        if (staged_.empty()) {
            return;
        }
        if (::renameat(folder_.get(), staged_.c_str(), folder_.get(), name_.c_str()) != 0) {
            throw failure(1, cannot("write", path(), errno));
        }
        staged_.clear();
        ::fsync(folder_.get());
    }

    void discard()
    {
        if (!staged_.empty()) {
            ::unlinkat(folder_.get(), staged_.c_str(), 0);
            staged_.clear();
        }
    }

    void remove()
    {
        if (::unlinkat(folder_.get(), name_.c_str(), 0) != 0 && errno != ENOENT) {
            throw failure(1, cannot("remove", path(), errno));
        }
    }

private:
    // Made by root for an install as root, it is given to the build's owner,
    // who can then still install as themselves.
    void make_folder(const descriptor& build)
    {
        if (::mkdirat(build.get(), "installed", 0755) != 0 && errno != EEXIST) {
            throw failure(1, cannot("make the folder", folder_path_, errno));
        }
        folder_ = descriptor(::openat(build.get(), "installed", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat owner { };
        if (folder_.open() && ::geteuid() == 0 && ::fstat(build.get(), &owner) == 0) {
            if (::fchown(folder_.get(), owner.st_uid, owner.st_gid) != 0) {
                throw failure(1, cannot("give to the build's owner", folder_path_, errno));
            }
        }
        if (folder_.open()) {
            ::fchmod(folder_.get(), 0755);
        }
    }

    // Records of the earlier make install were named as these are, with a
    // .txt ending, and cannot be read safely; their files are left alone.
    void refuse_older_record() const
    {
        for (const std::string& prefix : { asked_.prefix, asked_.given_prefix }) {
            std::string older = record_name(asked_.destdir, prefix);
            older.replace(older.size() - 7, 7, ".txt");
            struct stat status { };
            if (::fstatat(folder_.get(), older.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                throw failure(2,
                    "'" + shown(join(folder_path_, older))
                        + "' is a record of an earlier version of make install, which this one cannot read "
                          "safely; "
                        + asked_.nothing_done()
                        + ". The files it names, if unchanged, are that install's: remove them by hand, then "
                          "the record");
            }
        }
    }

    const request& asked_;
    std::string folder_path_;
    std::string name_;
    descriptor folder_;
    std::string loaded_;
    std::string staged_;
};

// Every folder the last install went through must be the same one still,
// where it is there at all: one that now leads elsewhere stops the run.
void check_same_folders(const request& asked, const record& last, folder_walk& walk)
{
    for (const folder_entry& entry : last.folders) {
        folder& now = walk.at(entry.path);
        if (now.exists() && !(now.id == entry.id)) {
            throw failure(2,
                "'" + shown(entry.path)
                    + "' is not the folder make install went through: another one stands there now, or the "
                      "path leads elsewhere; "
                    + asked.nothing_done());
        }
    }
}

// The folders to keep in the record for `files`: DESTDIR+PREFIX and those
// below it on the way to a file, and those the install made (above it too),
// each as it is now.
std::vector<folder_entry> folders_of(const request& asked, const std::vector<file_entry>& files,
    const std::vector<folder_entry>& last, folder_walk& walk)
{
    std::vector<std::string> on_the_way;
    for (const file_entry& file : files) {
        for (std::string path = parent_of(join(asked.target, file.path)); holds(asked.target, path);
             path = parent_of(path)) {
            on_the_way.push_back(path);
            if (path == asked.target) {
                break;
            }
        }
    }
    std::vector<std::string> paths = on_the_way;
    for (const folder_entry& entry : last) {
        paths.push_back(entry.path);
    }
    for (const folder* made : walk.made()) {
        paths.push_back(made->path);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    std::vector<folder_entry> kept;
    for (const std::string& path : paths) {
        folder& now = walk.at(path);
        auto before = std::find_if(last.begin(), last.end(), [&](const folder_entry& e) { return e.path == path; });
        bool made = now.made || (before != last.end() && before->made);
        if (now.exists() && (made || std::find(on_the_way.begin(), on_the_way.end(), path) != on_the_way.end())) {
            kept.push_back({ path, now.id, made });
        }
    }
    return kept;
}

// One file of the install, as found and as it is to be.
struct target {
    const installed_file* source = nullptr;
    std::string path; // where it goes, in full
    folder* place = nullptr;
    std::string name;
    std::string content;
    std::string sha256;
    const file_entry* recorded = nullptr;
    enum { write, up_to_date, keep_changed } plan = write;
    bool existed = false; // something stood there, which the new file replaces
    bool replaced = false; // and it was not this install's
    written file;
    std::string aside; // the second name of what it replaces, until done
    bool in_place = false;
};

const file_entry* find_file(const std::optional<record>& last, const std::string& path)
{
    if (!last) {
        return nullptr;
    }
    auto found
        = std::find_if(last->files.begin(), last->files.end(), [&](const file_entry& f) { return f.path == path; });
    return found == last->files.end() ? nullptr : &*found;
}

// Takes away what install() wrote and made, and puts back what it replaced;
// says what it could not.
std::vector<std::string> undo(std::vector<target>& targets, records& book, folder_walk& walk)
{
    std::vector<std::string> left;
    book.discard();
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        target& t = *it;
        const char* name = t.name.c_str();
        if (t.in_place) {
            bool undone = t.aside.empty()
                ? ::unlinkat(t.place->fd.get(), name, 0) == 0
                : ::renameat(t.place->fd.get(), t.aside.c_str(), t.place->fd.get(), name) == 0;
            if (undone) {
                t.aside.clear();
            } else {
                left.push_back(cannot("put back", t.path, errno));
            }
        } else if (!t.file.name.empty()) {
            ::unlinkat(t.place->fd.get(), t.file.name.c_str(), 0);
        }
        if (!t.aside.empty()) {
            ::unlinkat(t.place->fd.get(), t.aside.c_str(), 0);
        }
    }
    for (const std::string& message : walk.undo_made()) {
        left.push_back(message);
    }
    return left;
}

// Reads what to install and looks at where it goes: what stands there, and
// whether it is this install's own, unchanged. Fails before anything is
// written where something that is not stands in the way.
void plan(const request& asked, const std::optional<record>& last, std::vector<target>& targets, folder_walk& walk)
{
    for (const installed_file& source : installed_files) {
        target t;
        t.source = &source;
        std::string from = join(source.in_build ? asked.build : asked.source, source.from);
        auto content = read_source(from);
        if (!content) {
            throw failure(2, "'" + shown(from) + "' is not there: run make first, then make install");
        }
        t.content = std::move(*content);
        t.sha256 = sha256_hex(t.content);
        t.path = join(asked.target, source.to);
        t.name = t.path.substr(t.path.rfind('/') + 1);
        t.recorded = find_file(last, source.to);
        targets.push_back(std::move(t));
    }

    if (last) {
        check_same_folders(asked, *last, walk);
    }
    std::vector<std::string> in_the_way;
    for (target& t : targets) {
        t.place = &walk.at(parent_of(t.path));
        standing now = t.place->exists() ? look(*t.place, t.name) : standing{};
        t.existed = now.type != standing::nothing;
        if (now.type == standing::nothing) {
            continue;
        }
        if (now.type == standing::folder) {
            throw failure(2, "'" + shown(t.path) + "' is a folder, where make install puts a file");
        }
        if (t.recorded && now.type == standing::regular) {
            if (now.id == t.recorded->id && checksum(*t.place, t.name, now.id) == t.recorded->sha256) {
                t.plan = t.recorded->sha256 == t.sha256 ? target::up_to_date : target::write;
                t.replaced = t.recorded->replaced;
            } else {
                t.plan = target::keep_changed;
            }
        } else if (asked.overwrite) {
            t.replaced = true;
        } else {
            in_the_way.push_back(
                now.type == standing::regular ? t.path : t.path + " (" + kind_of(*t.place, t.name) + ")");
        }
    }
    if (!in_the_way.empty()) {
        std::string message = "these stand where make install puts its files, and are not its own:";
        for (const std::string& path : in_the_way) {
            message += "\n  " + shown(path);
        }
        throw failure(2,
            message
                + "\nNothing was written. make install OVERWRITE=1 replaces them "
                  "(and make uninstall then leaves them).");
    }
}

int install(const request& asked)
{
    records book(asked);
    const std::optional<record> last = book.load();

    std::vector<target> targets;
    folder_walk walk(asked.destdir);
    try {
        plan(asked, last, targets, walk);
    } catch (const failure& failed) {
        throw asked.untouched(failed);
    }

    signals_held held;
    try {
        for (target& t : targets) {
            if (t.plan == target::write) {
                walk.make(*t.place);
            }
        }
        for (target& t : targets) {
            if (t.plan == target::write) {
                t.file = write_beside(*t.place, t.content, t.source->mode, t.path);
                if (t.existed) {
                    t.aside = keep_aside(*t.place, t.name, t.path);
                }
            }
        }
        record next{ asked.destdir, asked.prefix, {}, {} };
        for (const target& t : targets) {
            if (t.plan == target::write) {
                next.files.push_back({ t.source->to, t.source->mode, t.file.id, t.sha256, t.replaced });
            } else {
                next.files.push_back(*t.recorded);
            }
        }
        if (last) {
            // Files of an earlier version that this one does not install.
            for (const file_entry& file : last->files) {
                if (std::none_of(
                        targets.begin(), targets.end(), [&](const target& t) { return t.source->to == file.path; })) {
                    next.files.push_back(file);
                }
            }
        }
        next.folders = folders_of(asked, next.files, last ? last->folders : std::vector<folder_entry>{}, walk);
        book.stage(next);
        for (target& t : targets) {
            if (t.plan == target::write) {
                if (::renameat(t.place->fd.get(), t.file.name.c_str(), t.place->fd.get(), t.name.c_str()) != 0) {
                    throw failure(1, cannot("write", t.path, errno));
                }
                t.in_place = true;
            }
        }
        book.commit();
    } catch (const failure& failed) {
        std::string message = failed.what();
        std::vector<std::string> left = undo(targets, book, walk);
        if (left.empty()) {
            message += "; everything make install wrote is taken away again, and all is as it was";
        } else {
            message += "; make install took away what it could of what it wrote, but:";
            for (const std::string& line : left) {
                message += "\n  " + line;
            }
        }
        throw failure(failed.status, message);
    }
    for (target& t : targets) {
        if (!t.aside.empty() && ::unlinkat(t.place->fd.get(), t.aside.c_str(), 0) != 0) {
            (void)std::fprintf(stderr, "make install: %s\n",
                cannot("remove the old copy", join(t.place->path, t.aside), errno).c_str());
        }
        if (t.plan == target::up_to_date) {
            say("Up to date", t.path);
        } else if (t.plan == target::keep_changed) {
            say("Kept, changed since make install, so not updated", t.path);
        } else if (t.replaced && !(t.recorded && t.recorded->replaced)) {
            say("Replaced, as OVERWRITE=1 asks", t.path);
        } else {
            say("Installed", t.path);
        }
    }
    return 0;
}

int uninstall(const request& asked)
{
    records book(asked);
    const std::optional<record> last = book.load();
    if (!last) {
        throw failure(2, "make install put nothing under " + asked.where() + " from this build");
    }
    folder_walk walk(asked.destdir);
    try {
        check_same_folders(asked, *last, walk);
        for (const file_entry& file : last->files) {
            walk.at(parent_of(join(asked.target, file.path)));
        }
    } catch (const failure& failed) {
        throw asked.untouched(failed);
    }

    signals_held held;
    int status = 0;
    std::vector<file_entry> left;
    for (const file_entry& file : last->files) {
        const std::string path = join(asked.target, file.path);
        folder& place = walk.at(parent_of(path));
        const std::string name = path.substr(path.rfind('/') + 1);
        standing now = place.exists() ? look(place, name) : standing{};
        if (now.type == standing::nothing) {
            say("Already gone", path);
            continue;
        }
        // The very file written, with the bytes written, and still in its
        // place once read.
        const bool unchanged = now.type == standing::regular && now.id == file.id
            && checksum(place, name, file.id) == file.sha256 && look(place, name).id == file.id;
        if (now.type != standing::regular) {
            say("Kept, as it is " + kind_of(place, name) + " now", path);
        } else if (!unchanged) {
            say("Kept, changed since make install", path);
        } else if (file.replaced) {
            // What it replaced is lost already; what stands there is another's place.
            say("Kept, as it replaced a file that was not make install's (OVERWRITE=1)", path);
            continue;
        } else if (::unlinkat(place.fd.get(), name.c_str(), 0) != 0) {
            (void)std::fprintf(stderr, "make uninstall: %s\n", cannot("remove", path, errno).c_str());
            status = 1;
        } else {
            say("Removed", path);
            continue;
        }
        if (!file.replaced) {
            left.push_back(file);
        }
    }

    // The folders the install made, deepest first, if empty; rmdir removes
    // only an empty one, so nothing put there since can be lost.
    std::vector<const folder_entry*> made;
    for (const folder_entry& entry : last->folders) {
        if (entry.made) {
            made.push_back(&entry);
        }
    }
    std::sort(made.begin(), made.end(), [](const folder_entry* a, const folder_entry* b) {
        auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '/'); };
        return std::pair(depth(a->path), a->path) > std::pair(depth(b->path), b->path);
    });
    for (const folder_entry* entry : made) {
        folder& now = walk.at(entry->path);
        if (!now.exists() || !now.parent) {
            continue;
        }
        if (::unlinkat(now.parent->fd.get(), now.name().c_str(), AT_REMOVEDIR) == 0) {
            now.fd = descriptor();
            say("Removed folder", entry->path);
        } else if (errno != ENOTEMPTY && errno != EEXIST) {
            (void)std::fprintf(stderr, "make uninstall: %s\n", cannot("remove the folder", entry->path, errno).c_str());
            status = 1;
        }
    }

    record next{ asked.destdir, asked.prefix, folders_of(asked, left, last->folders, walk), left };
    if (next.files.empty()
        && std::none_of(next.folders.begin(), next.folders.end(), [](const folder_entry& e) { return e.made; })) {
        book.remove();
    } else {
        book.stage(next);
        book.commit();
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed output or a file size limit must not end a run half way.
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);
    const char* action = argc > 1 && std::strcmp(argv[1], "uninstall") == 0 ? "uninstall" : "install";
    try {
        request asked = read_request(argc, argv);
        int status = asked.install ? install(asked) : uninstall(asked);
        (void)std::fflush(stdout);
        return status;
    } catch (const failure& failed) {
        (void)std::fflush(stdout);
        (void)std::fprintf(stderr, "make %s: %s\n", action, failed.what());
        return failed.status;
    } catch (const std::exception& failed) {
        (void)std::fflush(stdout);
        (void)std::fprintf(stderr, "make %s: %s\n", action, failed.what());
        return 1;
    }
}
