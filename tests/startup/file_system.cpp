// Preloaded into the program, it stands in for a file system that cannot do what the environment names:
// BRINDLOW_REFUSE_CHMOD refuses every chmod (a FAT drive), or only on paths that end in one of its comma-separated
// suffixes; BRINDLOW_REFUSE_LINK refuses second links (exFAT); BRINDLOW_REFUSE_NOREPLACE refuses renames that must
// not replace anything; BRINDLOW_FULL_WHILE names a file while which stands the disk under BRINDLOW_FULL (a folder)
// has no free space left.
//
// It also plays the user's other programs at the moment the program does something: BRINDLOW_AFTER_LINK names a file
// that is moved onto each second link the moment it is made (a program watching the folder); BRINDLOW_AFTER_LOG one
// that is moved onto the database file the moment the program makes a new log beside it (once); BRINDLOW_REMOVE_AT a
// suffix ("-wal", "-journal" …): as the program first opens the file of that name beside the database to write it,
// the database file is removed first, with its folder where BRINDLOW_REMOVE_FOLDER is set. BRINDLOW_AFTER_COPY names a
// file that is moved onto the database file the moment the program makes its first copy beside it ("{file}-XXXXXX");
// BRINDLOW_OPEN_FOLDER_AT ("copy", "link" or "log") opens the database's folder to every user at that moment, the
// moment a second link is made there (another user who made the folder again), or the moment the program makes a new
// log there. BRINDLOW_AFTER_NOREPLACE names a file that is moved onto the path the moment a rename that must replace
// nothing is refused; BRINDLOW_SPOIL_COPY_TO names a path into whose file the first write lands with one byte changed,
// as a failing disk would. BRINDLOW_NOTE names a file to which each second link ("link {path}"), sync of a folder
// ("sync {folder}") and new log ("log {path}") is added.
// BRINDLOW_PAUSE_AT_COPY names a file that the program makes the moment it has made that copy, and then waits (up to
// 20 s) until another hand has taken it away; BRINDLOW_PAUSE_BEFORE_COPY the same just before it makes that copy;
// BRINDLOW_PAUSE_AT_LINK the same just before it tries a second link (also where second links are refused);
// BRINDLOW_PAUSE_AT_MAKE the same just before it makes the database file at BRINDLOW_DATABASE where none stands (once).
// BRINDLOW_AFTER_MAKE names a file that is moved onto BRINDLOW_DATABASE the moment the program has made the database
// file there (a program that waits for it with inotify), its log and index first where they stand beside it;
// BRINDLOW_AFTER_OPEN one moved there the moment the database file is first opened to be read and written without
// being made (SQLite's open at the start), once each.
// BRINDLOW_AT_FIRST_LOG names a file that is moved onto the database path the moment its log is first opened to be
// made, once (just after SQLite opened the file at the start), the database file moved to "{file}.moved" first;
// BRINDLOW_AT_FIRST_INDEX the same the moment its index is first opened to be made.
// BRINDLOW_KEEP_JOURNAL refuses the first removal of a copy's rollback journal ("{file}-XXXXXX-journal"), as SQLite
// meets it where the copy's commit fails midway.
// BRINDLOW_REMOVE_OPENED names a file that is removed the moment it is first opened, right after the open.
//
// BRINDLOW_NO_ROOM names a folder on a full disk: every write into a file under it fails with ENOSPC. The first such
// failure moves the file that BRINDLOW_AFTER_FULL names onto BRINDLOW_DATABASE (a program that puts its file there in
// that moment).
//
// BRINDLOW_BEFORE_COPY_GOES names a file that is moved onto BRINDLOW_DATABASE the moment the program first takes the
// name of a copy beside it ("{file}-XXXXXX") away, by a removal or by a move, once it has made a second link at that
// path (a program that puts its file there just as the write-out lets go of its copy's name). BRINDLOW_AFTER_COPY_GOES
// names one that is moved there the moment after that name is gone for good: removed, wherever it was moved first.
//
// BRINDLOW_NOTE_HELD names a file into which a line is written for each file that is linked or renamed onto
// BRINDLOW_DATABASE: "held" where a program holds it as its own in that moment, else "unheld".
//
// Each is played alike whether the program names the files by their paths or within a folder it holds open
// (`linkat`, `renameat2`, `unlinkat`, `openat`, `fchmodat`), or through a descriptor of the file (`fchmod`).

#include "app/src/instance.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <string_view>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool refused_chmod(std::string_view path) {
    const char* suffixes = std::getenv("BRINDLOW_REFUSE_CHMOD");
    if (!suffixes)
        return false;
    std::string_view rest = suffixes;
    if (rest.empty())
        return true;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        if (path.ends_with(rest.substr(0, comma)))
            return true;
        rest = comma == std::string_view::npos ? std::string_view {} : rest.substr(comma + 1);
    }
    return false;
}

template <class F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int chmod(const char* path, mode_t mode) {
    if (refused_chmod(path)) {
        errno = EPERM;
        return -1;
    }
    return real<int (*)(const char*, mode_t)>("chmod")(path, mode);
}

namespace {

// Notes whether the file at `from` is held as it is put at the database's path `to`.
void note_held(const char* from, const char* to) {
    const char* note = std::getenv("BRINDLOW_NOTE_HELD");
    const char* database = std::getenv("BRINDLOW_DATABASE");
    if (!note || !database || std::string_view(to) != database)
        return;
    // Its own opening of the file, which the hold of another conflicts with, in this process too.
    const int file = real<int (*)(const char*, int, ...)>("open")(from, O_RDONLY | O_CLOEXEC);
    struct flock region { };
    region.l_type = F_RDLCK;
    region.l_whence = SEEK_SET;
    region.l_start = instance::held_byte;
    region.l_len = 1;
    const bool held = file >= 0 && ::fcntl(file, F_OFD_GETLK, &region) == 0 && region.l_type != F_UNLCK;
    if (file >= 0)
        ::close(file);
    if (FILE* out = ::fopen(note, "a")) {
        ::fputs(held ? "held\n" : "unheld\n", out);
        ::fclose(out);
    }
}

// Adds `what` and `path` as a line to the file BRINDLOW_NOTE names.
void note(const char* what, std::string_view path) {
    const char* notes = std::getenv("BRINDLOW_NOTE");
    if (!notes)
        return;
    const std::string line = std::string(what) + " " + std::string(path) + "\n";
    const int file = real<int (*)(const char*, int, ...)>("open")(notes, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    (void)!::write(file, line.data(), line.size());
    ::close(file);
}

// The path that `descriptor` has open; empty where it cannot be told.
std::string path_of(int descriptor) {
    char target[4096];
    const auto length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, std::size_t(length));
}

// The path of `name` within the folder open at `folder` (or the working folder).
std::string path_in(int folder, const char* name) {
    if (folder == AT_FDCWD || *name == '/')
        return name;
    return path_of(folder) + "/" + name;
}

// Makes the file that `variable` names and waits until another hand has taken it away.
void pause(const char* variable) {
    const char* paused = std::getenv(variable);
    if (!paused)
        return;
    ::close(real<int (*)(const char*, int, ...)>("open")(paused, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    for (int waited = 0; waited < 2000 && ::access(paused, F_OK) == 0; ++waited)
        ::usleep(10000);
}

} // namespace

extern "C" int fchmodat(int folder, const char* name, mode_t mode, int flags) {
    if (refused_chmod(path_in(folder, name))) {
        errno = EPERM;
        return -1;
    }
    return real<int (*)(int, const char*, mode_t, int)>("fchmodat")(folder, name, mode, flags);
}

extern "C" int fchmod(int descriptor, mode_t mode) {
    if (refused_chmod(path_of(descriptor))) {
        errno = EPERM;
        return -1;
    }
    return real<int (*)(int, mode_t)>("fchmod")(descriptor, mode);
}

namespace {

// Opens the folder of `file` to every user where BRINDLOW_OPEN_FOLDER_AT names `moment`.
void open_folder_at(const char* moment, std::string_view file) {
    const char* named = std::getenv("BRINDLOW_OPEN_FOLDER_AT");
    if (!named || std::string_view(named) != moment)
        return;
    const std::string folder(file.substr(0, file.rfind('/')));
    real<int (*)(const char*, mode_t)>("chmod")(folder.c_str(), 0777);
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    note_held(from, to);
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

namespace {

// A second link was made at BRINDLOW_DATABASE.
std::atomic<bool> placed = false;

// The program takes the name `path` away: the first time it is a copy's beside the database, once a file was put at
// the database's path, what other programs do in that moment.
void copy_goes(const std::string& path) {
    static std::atomic<bool> went = false;
    const char* database = std::getenv("BRINDLOW_DATABASE");
    const char* moved = std::getenv("BRINDLOW_BEFORE_COPY_GOES");
    if (!database || !moved || !placed || path.size() != std::strlen(database) + 7 || !path.starts_with(database)
        || path[std::strlen(database)] != '-' || went.exchange(true))
        return;
    ::rename(moved, database);
}

// The program removed the name `path`: the first time it is a copy's (in the database's folder or in one it was moved
// into to go), once a file was put at the database's path, what other programs do in that moment.
void copy_gone(std::string_view path) {
    static std::atomic<bool> went = false;
    const char* database = std::getenv("BRINDLOW_DATABASE");
    const char* moved = std::getenv("BRINDLOW_AFTER_COPY_GOES");
    if (!database || !moved || !placed)
        return;
    const std::string_view file = database;
    const auto name = path.substr(path.rfind('/') + 1);
    const auto base = file.substr(file.rfind('/') + 1);
    if (name.size() != base.size() + 7 || !name.starts_with(base) || name[base.size()] != '-' || went.exchange(true))
        return;
    ::rename(moved, database);
}

} // namespace

namespace {

// A second link of `from` at `to` (paths of both, as `link` takes them), made by `make`, with what the other programs
// do at that moment.
template <class Make> int linked(const std::string& from, const std::string& to, Make make) {
    note_held(from.c_str(), to.c_str());
    pause("BRINDLOW_PAUSE_AT_LINK");
    if (std::getenv("BRINDLOW_REFUSE_LINK")) {
        errno = EPERM;
        return -1;
    }
    const int made = make();
    if (const char* moved = std::getenv("BRINDLOW_AFTER_LINK"); made == 0 && moved)
        ::rename(moved, to.c_str());
    if (made == 0) {
        if (const char* database = std::getenv("BRINDLOW_DATABASE"); database && to == database)
            placed = true;
        note("link", to);
        open_folder_at("link", to);
    }
    return made;
}

} // namespace

extern "C" int link(const char* from, const char* to) {
    return linked(from, to, [&] { return real<int (*)(const char*, const char*)>("link")(from, to); });
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    // Qt's own files (the QML cache), made unnamed and linked in through /proc, are no second links of the program's.
    if (std::string_view(from).starts_with("/proc/"))
        return real<int (*)(int, const char*, int, const char*, int)>("linkat")(
            from_folder, from, to_folder, to, flags);
    return linked(path_in(from_folder, from), path_in(to_folder, to), [&] {
        return real<int (*)(int, const char*, int, const char*, int)>("linkat")(
            from_folder, from, to_folder, to, flags);
    });
}

namespace {

// Whether the removal of `name` is refused as BRINDLOW_KEEP_JOURNAL says.
bool journal_kept(std::string_view name) {
    static std::atomic<bool> kept = false;
    const std::string_view journal = "-journal";
    if (std::getenv("BRINDLOW_KEEP_JOURNAL") && name.ends_with(journal) && name.size() > journal.size() + 7
        && name[name.size() - journal.size() - 7] == '-' && !kept.exchange(true)) {
        errno = EIO;
        return true;
    }
    return false;
}

} // namespace

extern "C" int unlink(const char* path) {
    if (journal_kept(path))
        return -1;
    return real<int (*)(const char*)>("unlink")(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    if (journal_kept(path))
        return -1;
    if (flags & AT_REMOVEDIR)
        return real<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
    const auto named = path_in(folder, path);
    copy_goes(named);
    const int removed = real<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
    if (removed == 0)
        copy_gone(named);
    return removed;
}

extern "C" int fsync(int descriptor) {
    if (struct stat status {}; ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode))
        note("sync", path_of(descriptor));
    return real<int (*)(int)>("fsync")(descriptor);
}

namespace {
bool no_room(int file);
} // namespace

extern "C" ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t at) {
    if (no_room(descriptor))
        return -1;
    static std::atomic<bool> spoiled = false;
    const auto write = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const char* copy = std::getenv("BRINDLOW_SPOIL_COPY_TO");
    if (!copy || size < 200 || path_of(descriptor) != copy || spoiled.exchange(true))
        return write(descriptor, bytes, size, at);
    std::string changed(static_cast<const char*>(bytes), size);
    changed[199] = char(~changed[199]);
    return write(descriptor, changed.data(), size, at);
}

namespace {

// Whether `name` is that of a copy of the database ("{file}-XXXXXX"), not the widget file's ("widget.json.tmp.XXXXXX").
bool copy_name(std::string_view name) {
    return name.size() >= 7 && name[name.size() - 7] == '-';
}

// Before the program makes its first copy beside the database.
void before_copy(std::string_view name) {
    static std::atomic<bool> copying = false;
    if (copy_name(name) && !copying.exchange(true))
        pause("BRINDLOW_PAUSE_BEFORE_COPY");
}

// The program made a copy at `copy`: the first time, what other programs do in that moment.
void made_copy(std::string_view copy) {
    static std::atomic<bool> copied = false;
    if (!copy_name(copy) || copied.exchange(true))
        return;
    const std::string file(copy.substr(0, copy.size() - 7));
    if (const char* moved = std::getenv("BRINDLOW_AFTER_COPY"))
        ::rename(moved, file.c_str());
    open_folder_at("copy", file);
    pause("BRINDLOW_PAUSE_AT_COPY");
}

} // namespace

extern "C" int mkostemp(char* name, int flags) {
    before_copy(name);
    const int made = real<int (*)(char*, int)>("mkostemp")(name, flags);
    if (made >= 0)
        made_copy(name);
    return made;
}

namespace {

std::atomic<bool> acted = false;

// What another program does as the program opens `path` with `flags`, before it does.
void before_open(const char* path, int flags) {
    const std::string_view name = path;
    if (const char* moved = std::getenv("BRINDLOW_AFTER_LOG");
        moved && (flags & O_CREAT) && (flags & O_EXCL) && name.ends_with("-wal") && !acted.exchange(true)) {
        // After the log is made: the open itself runs first, in `open_with`.
        return;
    }
    // Not at a look that only reads, which the program takes before SQLite opens the file.
    const char* suffix = std::getenv("BRINDLOW_REMOVE_AT");
    if (!suffix || !*suffix || (flags & O_ACCMODE) == O_RDONLY || !name.ends_with(suffix) || acted.exchange(true))
        return;
    const std::string file(name.substr(0, name.size() - std::string_view(suffix).size()));
    if (!std::getenv("BRINDLOW_REMOVE_FOLDER")) {
        ::unlink(file.c_str());
        return;
    }
    const auto slash = file.rfind('/');
    const std::string folder = file.substr(0, slash);
    const std::string gone = folder + ".gone";
    ::rename(folder.c_str(), gone.c_str());
}

// Plays what other programs do as the program opens `path` with `flags`, named by its path or within a folder it holds
// open; `open` opens it.
template <class F> int played_open(const std::string& path, int flags, F&& open) {
    static std::atomic<bool> making = false;
    if (const char* file = std::getenv("BRINDLOW_DATABASE");
        file && path == file && (flags & O_CREAT) && (flags & O_EXCL) && !making.exchange(true))
        pause("BRINDLOW_PAUSE_AT_MAKE");
    const bool log_made_before = acted.load();
    before_open(path.c_str(), flags);
    const int opened = open();
    if (const char* file = std::getenv("BRINDLOW_DATABASE"); file && opened >= 0 && path == file) {
        static std::atomic<bool> made_once = false;
        static std::atomic<bool> opened_once = false;
        const bool making = (flags & O_CREAT) && (flags & O_EXCL);
        const char* moved = std::getenv(making ? "BRINDLOW_AFTER_MAKE" : "BRINDLOW_AFTER_OPEN");
        if (moved && (making || (flags & O_ACCMODE) == O_RDWR) && !(making ? made_once : opened_once).exchange(true)) {
            if (making)
                for (const char* suffix : { "-wal", "-shm" })
                    ::rename((std::string(moved) + suffix).c_str(), (std::string(file) + suffix).c_str());
            ::rename(moved, file);
        }
    }
    if (opened >= 0 && (flags & O_CREAT) && (flags & O_EXCL) && path.ends_with("-wal"))
        open_folder_at("log", path);
    static std::atomic<bool> removed = false;
    if (const char* file = std::getenv("BRINDLOW_REMOVE_OPENED");
        file && opened >= 0 && path == file && !removed.exchange(true))
        ::unlink(file);
    if (opened >= 0 && (flags & O_CREAT) && path.ends_with("-wal"))
        note("log", path);
    static std::atomic<bool> firsts[2] = { false, false };
    for (const int side : { 0, 1 }) {
        const char* moved = std::getenv(side == 0 ? "BRINDLOW_AT_FIRST_LOG" : "BRINDLOW_AT_FIRST_INDEX");
        if (moved && opened >= 0 && (flags & O_CREAT) && path.ends_with(side == 0 ? "-wal" : "-shm")
            && !firsts[side].exchange(true)) {
            const std::string file(path.substr(0, path.size() - 4));
            ::rename(file.c_str(), (file + ".moved").c_str());
            ::rename(moved, file.c_str());
        }
    }
    if (const char* moved = std::getenv("BRINDLOW_AFTER_LOG");
        moved && !log_made_before && acted.load() && opened >= 0 && (flags & O_EXCL)) {
        const std::string file(path.substr(0, path.size() - 4));
        ::rename(moved, file.c_str());
    }
    return opened;
}

template <class Open> int open_with(const char* name, const char* path, int flags, va_list list) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = static_cast<mode_t>(va_arg(list, int));
    return played_open(path, flags, [&] { return real<Open>(name)(path, flags, mode); });
}

template <class Open> int open_at(const char* real_name, int folder, const char* name, int flags, va_list list) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = static_cast<mode_t>(va_arg(list, int));
    // A look at a place on the way (`O_PATH`) opens nothing.
    if (flags & O_PATH)
        return real<Open>(real_name)(folder, name, flags, mode);
    const bool copy = (flags & O_CREAT) && (flags & O_EXCL) && (flags & O_TMPFILE) != O_TMPFILE;
    if (copy)
        before_copy(name);
    const int opened
        = played_open(path_in(folder, name), flags, [&] { return real<Open>(real_name)(folder, name, flags, mode); });
    if (copy && opened >= 0)
        made_copy(path_in(folder, name));
    return opened;
}

} // namespace

extern "C" int openat(int folder, const char* name, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const int opened = open_at<int (*)(int, const char*, int, ...)>("openat", folder, name, flags, list);
    va_end(list);
    return opened;
}

extern "C" int openat64(int folder, const char* name, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const int opened = open_at<int (*)(int, const char*, int, ...)>("openat64", folder, name, flags, list);
    va_end(list);
    return opened;
}

extern "C" int open(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const int opened = open_with<int (*)(const char*, int, ...)>("open", path, flags, list);
    va_end(list);
    return opened;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const int opened = open_with<int (*)(const char*, int, ...)>("open64", path, flags, list);
    va_end(list);
    return opened;
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    note_held(path_in(from_folder, from).c_str(), path_in(to_folder, to).c_str());
    copy_goes(path_in(from_folder, from));
    if ((flags & RENAME_NOREPLACE) && std::getenv("BRINDLOW_REFUSE_NOREPLACE")) {
        if (const char* moved = std::getenv("BRINDLOW_AFTER_NOREPLACE"))
            ::rename(moved, path_in(to_folder, to).c_str());
        errno = EINVAL;
        return -1;
    }
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        from_folder, from, to_folder, to, flags);
}

namespace {

bool full(const char* path) {
    const char* folder = std::getenv("BRINDLOW_FULL");
    const char* flag = std::getenv("BRINDLOW_FULL_WHILE");
    if (!folder || !flag || !path || !std::string_view(path).starts_with(folder))
        return false;
    FILE* standing = ::fopen(flag, "r");
    if (standing)
        ::fclose(standing);
    return standing != nullptr;
}

// Each look finds a few bytes more free, as on a disk that others write to: never room for a database.
template <class Disk> int emptied(int done, Disk* disk) {
    static std::atomic<unsigned> looks { 0 };
    if (done == 0) {
        disk->f_bavail = disk->f_bfree = 1;
        disk->f_frsize = 1 + looks++ % 1000;
    }
    return done;
}

} // namespace

extern "C" int statvfs(const char* path, struct statvfs* disk) noexcept {
    const int done = real<int (*)(const char*, struct statvfs*)>("statvfs")(path, disk);
    return full(path) ? emptied(done, disk) : done;
}

extern "C" int statvfs64(const char* path, struct statvfs64* disk) noexcept {
    const int done = real<int (*)(const char*, struct statvfs64*)>("statvfs64")(path, disk);
    return full(path) ? emptied(done, disk) : done;
}

namespace {

// Whether a write into `file` finds no room: on the first, the file named to be moved there in that moment is.
bool no_room(int file) {
    const char* folder = std::getenv("BRINDLOW_NO_ROOM");
    if (!folder || !*folder)
        return false;
    char link[64];
    ::snprintf(link, sizeof link, "/proc/self/fd/%d", file);
    char path[4096];
    const ssize_t size = ::readlink(link, path, sizeof path);
    if (size < 0 || !std::string_view(path, std::size_t(size)).starts_with(folder))
        return false;
    static std::atomic<bool> moved = false;
    const char* other = std::getenv("BRINDLOW_AFTER_FULL");
    const char* database = std::getenv("BRINDLOW_DATABASE");
    if (other && database && !moved.exchange(true))
        ::rename(other, database);
    errno = ENOSPC;
    return true;
}

} // namespace

extern "C" ssize_t write(int file, const void* data, size_t size) {
    if (no_room(file))
        return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(file, data, size);
}


extern "C" ssize_t pwrite64(int file, const void* data, size_t size, off64_t at) {
    if (no_room(file))
        return -1;
    return real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(file, data, size, at);
}
