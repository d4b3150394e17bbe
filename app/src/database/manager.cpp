#include "app/src/database/manager.h"

#include "app/src/database/encoding.h"
#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "app/src/database/migrations.h"
#include "app/src/database/statements.h"
#include "shared/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace database::manager {

// What a copy does at each step. Dropped before it ends, it leaves nothing behind.
class Copy::Work {
public:
    // How it ended: the file made, or the error.
    using End = Result<Copied>;

    virtual ~Work() = default;
    // Makes about `bytes` more; its end once it has one.
    virtual std::optional<End> step(std::uint64_t bytes) = 0;
};

namespace {

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t count = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            count = 1;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            count = 2;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 3;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (at + count >= text.size())
            return false;
        for (std::size_t i = 1; i <= count; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        static constexpr char32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
        if (value < minimum[count] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        at += count + 1;
    }
    return true;
}

// The file holds the refresh token: it and the journal files beside it are made owner-only where they are open to
// others, as a file that another tool made. The owner's own bits stay: a file made read-only stays so. A failure is
// named on standard error once (in `named`) and the start goes on.
void restrict_files(const std::string& file, std::vector<std::string>& named) {
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        const std::string name = file + suffix;
        struct stat status { };
        if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & 077) == 0)
            continue;
        if (::chmod(name.c_str(), status.st_mode & 0700) == 0
            || std::find(named.begin(), named.end(), name) != named.end())
            continue;
        std::fprintf(stderr, "Failed to make %s owner-only: %s\n", name.c_str(), std::strerror(errno));
        named.push_back(name);
    }
}

int user_version(sqlite3* handle) {
    sqlite3_stmt* statement = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

// Why a file that SQLite opened cannot be written: the file itself, or its folder, where the journal goes (the
// write-ahead log and its index beside the file, or the rollback journal of a file not yet switched).
std::string unwritable_reason(const std::string& file, const std::string& fallback) {
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return "the file cannot be written (" + std::string(std::strerror(errno)) + ")";
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "no journal can be made in its folder " + folder + " (" + std::strerror(errno) + ")";
    return fallback;
}

bool unwritable(int code) {
    code &= 0xff;
    return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM;
}

// Finds out at once whether edits can be stored: a write of the header, rolled back, needs the file and a new
// journal beside it, and leaves the file byte for byte as it was. Its BEGIN waits for another program's lock.
Result<void> check_writable(Connection& connection, const std::string& file) {
    sqlite3* handle = connection.handle();
    if (sqlite3_db_readonly(handle, "main") == 1)
        return Error { unwritable_reason(file, "the file is opened read-only") };
    // A file already in write-ahead mode needs its log and index beside it for the BEGIN.
    if (auto begun = connection.batch("BEGIN IMMEDIATE"); !begun)
        return unwritable(sqlite3_errcode(handle)) ? Error { unwritable_reason(file, begun.error().message) } : begun;
    auto written = connection.batch("PRAGMA user_version = " + std::to_string(user_version(handle)));
    const int code = sqlite3_errcode(handle);
    (void)connection.batch("ROLLBACK");
    if (!written && unwritable(code))
        return Error { unwritable_reason(file, written.error().message) };
    return written;
}

// Write-ahead logging: a commit appends to the log beside the file and readers never wait for it. Stored in the
// file, so a file of the rollback journal switches at its first open here. Synchronous NORMAL syncs the log at
// each checkpoint instead of each commit: a crash or kill of the program loses nothing committed, a power loss
// can lose the last commits but never leaves the file damaged.
Result<void> use_write_ahead_log(Connection& connection) {
    if (auto logged = connection.batch("PRAGMA journal_mode = WAL"); !logged)
        return logged;
    return connection.batch("PRAGMA synchronous = " + std::string(synchronous));
}

// Readies a connection that opens a file again as `open` left the first: write-ahead log and page cache.
Result<void> ready(Connection& connection) {
    if (auto logged = use_write_ahead_log(connection); !logged)
        return logged;
    return set_cache(connection, cache_kib);
}

// The error where the whole database of `from` plainly cannot fit beside `name`: a copy begun there would fill the
// disk and go. Where the free space cannot be read, the copy finds out.
Result<void> room_for(Connection& from, const std::string& name) {
    const auto needed = size(from);
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const auto free = free_space(folder);
    if (!needed || !free || *free >= *needed)
        return {};
    return Error { "its disk is full (the database needs " + std::to_string(*needed) + " bytes, " + std::to_string(*free)
        + " are free)" };
}

Result<void> done(Result<std::int64_t> changed) {
    if (!changed)
        return changed.error();
    return {};
}

template <class T, class F> Result<void> each(std::vector<T> records, F statement, const Stored<T>& stored) {
    for (const auto& record : records) {
        auto changed = statement(record);
        if (!changed)
            return changed.error();
        if (*changed > 0 && stored)
            stored(record);
    }
    return {};
}

// What SQLite would open for a name: the file's name as SQLite reads it (a URI decoded; relative to the working
// folder), and whether it would make the file where it is missing. An empty name: an in-memory or temporary database.
struct Named {
    std::string name;
    bool creates = false;
};

// Looks at `target` with `flags` as SQLite reads it, without making or opening anything: for the moment of the look,
// each VFS of the system's own (the default one, and those that a URI may pick by name, such as "unix-dotfile") is
// shadowed by one that only notes the name and refuses. No other thread opens a database meanwhile: the start looks
// before anything else opens one.
Named file_named(const std::string& target, int flags) {
    static std::mutex looking;
    static thread_local std::string asked;
    static thread_local Named named;
    struct Shadow {
        sqlite3_vfs vfs;
        sqlite3_vfs* real;
    };
    const std::lock_guard lock(looking);
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    std::vector<Shadow> made;
    for (sqlite3_vfs* vfs = system; vfs; vfs = vfs->pNext)
        if (vfs->xOpen == system->xOpen)
            made.push_back({ *vfs, vfs });
    for (auto& shadow : made) {
        shadow.vfs.pNext = nullptr;
        shadow.vfs.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            asked = name ? name : "";
            const auto* shadow = reinterpret_cast<Shadow*>(vfs);
            const int resolved = shadow->real->xFullPathname(shadow->real, name, size, out);
            // SQLite follows the links itself, and another user who swaps one on the way can make it fail here and
            // succeed when it opens the file: the name is looked at all the same.
            if ((resolved & 0xff) != SQLITE_OK)
                named = { asked, false };
            return resolved;
        };
        shadow.vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int opened, int*) {
            if ((opened & SQLITE_OPEN_MAIN_DB) && name)
                named = { asked, (opened & SQLITE_OPEN_CREATE) != 0 };
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        };
    }
    // Each found first by its name; the default one registered last, at the head of the list.
    for (auto& shadow : made)
        if (shadow.real != system)
            sqlite3_vfs_register(&shadow.vfs, 0);
    for (auto& shadow : made)
        if (shadow.real == system)
            sqlite3_vfs_register(&shadow.vfs, 1);
    named = {};
    sqlite3* handle = nullptr;
    sqlite3_open_v2(target.c_str(), &handle, flags, nullptr);
    sqlite3_close(handle);
    for (auto& shadow : made)
        sqlite3_vfs_unregister(&shadow.vfs);
    return std::exchange(named, {});
}

// SQLite's unix file systems open every file through one system call that can be replaced: while a thread watches a
// name, the file SQLite opens by that name is looked at through its descriptor before SQLite reads a byte, so that
// what stands at the path a moment later cannot pass for it.
struct Watch {
    // As SQLite names the file (`full_name`).
    std::string name;
    // The file expected; another one is refused.
    std::optional<Identity> expected;
    // Handed to SQLite (a copy) in place of what stands at the name.
    int held = -1;
    // Whether a descriptor of the file opened is kept for the caller, in `kept`.
    bool keep = false;
    int kept = -1;
    bool seen = false;
    bool refused = false;
};

thread_local Watch* watching = nullptr;

// While a copy is written into a folder held open, SQLite's unix file systems reach each file of the copy (the copy
// and its journal, log and index beside it) and the folder through the folder's descriptor and not by name, and see
// the way to the folder as plain folders: a folder moved away meanwhile, and another (or a link) put at its name, draws
// nothing of the copy into what stands there now. A copy made in parts stays pinned between the parts too, where a
// commit through the connection it copies from writes into it.
struct Pin {
    int folder;
    // The folder's path, and the path of the copy, which begins the name of each of its files.
    std::string path;
    std::string copy;
};

thread_local std::vector<const Pin*> pins;

// The system's calls that the pin stands in for, as SQLite had them.
struct SystemCalls {
    sqlite3_syscall_ptr open = nullptr;
    sqlite3_syscall_ptr unlink = nullptr;
    sqlite3_syscall_ptr access = nullptr;
    sqlite3_syscall_ptr stat = nullptr;
    sqlite3_syscall_ptr lstat = nullptr;
} system_calls;

template <class F> F system_call(sqlite3_syscall_ptr call) {
    return reinterpret_cast<F>(call);
}

// A file of a pinned copy: its pin, and its name within the pinned folder.
struct Pinned {
    const Pin* pin = nullptr;
    const char* leaf = nullptr;
};

// The pinned copy that `name` is a file of; none for any other name.
Pinned pinned_name(const char* name) {
    for (const Pin* pin : pins)
        if (std::string_view(name).starts_with(pin->copy)) {
            const char* leaf = name + pin->copy.rfind('/') + 1;
            if (!std::strchr(leaf, '/'))
                return { pin, leaf };
        }
    return {};
}

// The pin whose folder `name` is, or, with `way`, a folder on the way to it; none for any other name.
const Pin* pinned_folder(const char* name, bool way) {
    const std::string_view path = name;
    for (const Pin* pin : pins) {
        const std::string_view folder = pin->path;
        if (path == folder
            || (way && !path.empty() && folder.starts_with(path)
                && (path.ends_with('/') || folder[path.size()] == '/')))
            return pin;
    }
    return nullptr;
}

// Opens `name` as SQLite asked, through the pinned folder where it names a file of a pinned copy or the folder.
int open_named(const char* name, int flags, int mode) {
    if (const auto file = pinned_name(name); file.pin)
        return ::openat(file.pin->folder, file.leaf, flags, mode);
    if (const Pin* pin = pinned_folder(name, false))
        return ::openat(pin->folder, ".", flags, mode);
    return system_call<int (*)(const char*, int, int)>(system_calls.open)(name, flags, mode);
}

int pinned_unlink(const char* name) {
    if (const auto file = pinned_name(name); file.pin)
        return ::unlinkat(file.pin->folder, file.leaf, 0);
    return system_call<int (*)(const char*)>(system_calls.unlink)(name);
}

int pinned_access(const char* name, int mode) {
    if (const auto file = pinned_name(name); file.pin)
        return ::faccessat(file.pin->folder, file.leaf, mode, 0);
    return system_call<int (*)(const char*, int)>(system_calls.access)(name, mode);
}

int pinned_stat(const char* name, struct stat* status) {
    if (const auto file = pinned_name(name); file.pin)
        return ::fstatat(file.pin->folder, file.leaf, status, 0);
    if (const Pin* pin = pinned_folder(name, true))
        return ::fstat(pin->folder, status);
    return system_call<int (*)(const char*, struct stat*)>(system_calls.stat)(name, status);
}

// SQLite follows each link on the way as it makes a file's full name: on the pinned way there is none to follow.
int pinned_lstat(const char* name, struct stat* status) {
    if (const auto file = pinned_name(name); file.pin)
        return ::fstatat(file.pin->folder, file.leaf, status, AT_SYMLINK_NOFOLLOW);
    if (const Pin* pin = pinned_folder(name, true))
        return ::fstat(pin->folder, status);
    return system_call<int (*)(const char*, struct stat*)>(system_calls.lstat)(name, status);
}

int watched_open(const char* name, int flags, int mode) {
    Watch* const watch = watching;
    if (!watch || watch->name != name)
        return open_named(name, flags, mode);
    // SQLite tries again read-only where read-write fails: that try is looked at as the first.
    if (watch->refused || (watch->seen && watch->held >= 0)) {
        errno = EEXIST;
        return -1;
    }
    watch->seen = true;
    if (watch->held >= 0)
        return ::fcntl(watch->held, F_DUPFD_CLOEXEC, 3);
    // A named pipe put at the name must not hold the opening.
    const int descriptor = open_named(name, flags | O_NONBLOCK, mode);
    if (descriptor < 0)
        return descriptor;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || (watch->expected && *watch->expected != Identity { status.st_dev, status.st_ino })) {
        ::close(descriptor);
        watch->refused = true;
        errno = EEXIST;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (watch->keep && watch->kept < 0)
        watch->kept = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    return descriptor;
}

// The name that SQLite's unix file systems open for `file`: absolute, links on the way followed.
std::string full_name(const std::string& file) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs)
        return file;
    std::string full(std::size_t(vfs->mxPathname) + 1, '\0');
    if ((vfs->xFullPathname(vfs, file.c_str(), vfs->mxPathname + 1, full.data()) & 0xff) != SQLITE_OK)
        return file;
    full.resize(std::strlen(full.c_str()));
    return full;
}

// Puts each of `calls` (a name, where the system's goes, and what takes its place) in the place of the system's call of
// that name in SQLite's unix file systems; false where one cannot be.
bool replace_calls(std::initializer_list<std::tuple<const char*, sqlite3_syscall_ptr*, sqlite3_syscall_ptr>> calls) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return false;
    for (const auto& [name, system, replaced] : calls)
        if (!(*system = vfs->xGetSystemCall(vfs, name)))
            return false;
    for (const auto& [name, system, replaced] : calls)
        if (vfs->xSetSystemCall(vfs, name, replaced) != SQLITE_OK)
            return false;
    return true;
}

// Puts `watched_open` in the place of the system call, once for the process; false where it cannot.
bool install_watch() {
    static const bool installed
        = replace_calls({ { "open", &system_calls.open, reinterpret_cast<sqlite3_syscall_ptr>(&watched_open) } });
    return installed;
}

// The same for the watch and every call of the pin.
bool install_pin() {
    static const bool installed = install_watch()
        && replace_calls({
            { "unlink", &system_calls.unlink, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_unlink) },
            { "access", &system_calls.access, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_access) },
            { "stat", &system_calls.stat, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_stat) },
            { "lstat", &system_calls.lstat, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_lstat) },
        });
    return installed;
}

// Runs `open` (which opens one connection) with `watch` on this thread.
template <class F> auto watched(Watch& watch, F&& open) {
    watching = install_watch() ? &watch : nullptr;
    auto result = open();
    watching = nullptr;
    return result;
}

} // namespace

Result<std::uint64_t> size(Connection& db) {
    static const Query pages { "page_count_pragma", "PRAGMA page_count" };
    static const Query page { "page_size_pragma", "PRAGMA page_size" };
    const auto count = db.number(pages);
    if (!count)
        return count.error();
    const auto bytes = db.number(page);
    if (!bytes)
        return bytes.error();
    return std::uint64_t(*count) * std::uint64_t(*bytes);
}

std::optional<std::uint64_t> free_space(const std::string& folder) {
    struct statvfs disk { };
    // A file system that tells no size (some over FUSE) says nothing of its free space either.
    if (::statvfs(folder.c_str(), &disk) != 0 || disk.f_blocks == 0)
        return std::nullopt;
    // Root may also use the blocks kept back for it.
    return std::uint64_t(::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * disk.f_frsize;
}

Result<void> set_cache(Connection& db, int kib) {
    return db.batch("PRAGMA cache_size = -" + std::to_string(kib));
}

ScopedCache::ScopedCache(Connection& db, int kib)
    : db(db) {
    static const Query query { "cache_size_pragma", "PRAGMA cache_size" };
    std::optional<std::int64_t> size;
    auto read = db.load(query, {}, [&](Row& row) -> Result<void> {
        if (auto value = row.bigint())
            size = *value;
        return {};
    });
    if (read && size && set_cache(db, kib))
        previous = size;
}

ScopedCache::~ScopedCache() {
    if (previous)
        (void)db.batch("PRAGMA cache_size = " + std::to_string(*previous));
}

Result<Watched> connect_watched(const std::string& path) {
    if (!valid_utf8(path))
        return Error { "Database path is not UTF-8" };
    std::string target = path;
    if (target.starts_with("sqlite://"))
        target.replace(0, 9, "file:");
    const auto refused
        = [&](const Error& error) { return Error { "Failed to open database " + path + ": " + error.message }; };
    constexpr int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    // Before anything is made or read there, on a way that no other user can change from then on.
    const auto named = file_named(target, flags);
    std::optional<Made> made;
    if (!named.name.empty()) {
        auto file = closed_way(named.name);
        // A folder on the way missing or closed to this user: said as SQLite says it.
        if (!file && file.error().system)
            return refused(Error { "unable to open database file (" + file.error().message + ")" });
        if (!file)
            return refused(file.error());
        // SQLite reads the file's first page as it opens it: a named pipe would hold the start for ever.
        if (auto own = owned(*file); !own)
            return refused(own.error());
        // Owner-only from its first byte, as the log and index that SQLite makes with its mode: an access list that
        // the folder gives new files would let another user open them before any later change of mode.
        if (named.creates) {
            const int descriptor = ::open(file->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (descriptor >= 0) {
                made = made_at(*file, descriptor);
                ::close(descriptor);
            }
        }
    }
    // The descriptor of the file SQLite opens, whatever stands at its name a moment later.
    Watch watch;
    watch.keep = true;
    if (!named.name.empty())
        watch.name = full_name(named.name);
    const mode_t mask = ::umask(077);
    auto connection = watched(watch, [&] { return Connection::open(target, flags); });
    ::umask(mask);
    if (!connection) {
        if (watch.kept >= 0)
            ::close(watch.kept);
        if (made)
            remove_made(*made);
        return refused(watch.refused ? Error { named.name + " is not a regular file" } : connection.error());
    }
    // Where SQLite opened another file than the one made (put there meanwhile), this start made nothing it uses.
    if (made && (watch.kept < 0 || identity_of(watch.kept) != made->file))
        made.reset();
    return Watched { std::move(*connection), watch.kept, std::move(made) };
}

Result<Connection> connect(const std::string& path) {
    auto connected = connect_watched(path);
    if (!connected)
        return connected.error();
    // SQLite holds no lock on the file before it reads it.
    if (connected->descriptor >= 0)
        ::close(connected->descriptor);
    return std::move(connected->connection);
}

std::string opened_file(const Connection& connection) {
    const char* name = sqlite3_db_filename(connection.handle(), "main");
    return name ? name : "";
}

Result<Connection> open(const std::string& path) {
    auto connection = connect(path);
    if (!connection)
        return connection;
    return open(std::move(*connection), path);
}

Result<Connection> open(Connection opened, const std::string& path) {
    if (auto readied = ready_opened(opened, path); !readied)
        return readied.error();
    return opened;
}

Result<void> ready_opened(Connection& connection, const std::string& path) {
    // A temporary or in-memory database has no file name, nothing to check and no log.
    if (const auto name = opened_file(connection); !name.empty()) {
        // Before SQLite makes a log and index beside the file with its mode.
        std::vector<std::string> named;
        restrict_files(name, named);
        if (auto writable = check_writable(connection, name); !writable)
            return Error { "Failed to open database " + path + ": " + writable.error().message };
        if (auto logged = use_write_ahead_log(connection); !logged)
            return Error { "Failed to open database " + path + ": " + logged.error().message };
        // Those made with the mode of a file that could not be restricted.
        restrict_files(name, named);
    }
    // The page cache holds what a refresh reads (about 4 MiB on ten years of rows: the year's entries and the
    // shown days); a larger one only keeps the pages of whole-table passes, such as a sync's search for dirty
    // rows, for the rest of the run. Refreshes measured alike from 1 to 64 MiB.
    if (auto cached = set_cache(connection, cache_kib); !cached)
        return Error { "Failed to open database " + path + ": " + cached.error().message };
    if (auto migrated = migrations::run(connection); !migrated)
        return Error { "Failed to run pending database migrations: " + migrated.error().message };
    return {};
}

namespace {

// The file `name` in `folder`, looked at without following a link; none where nothing stands there.
std::optional<Identity> identity_in(int folder, const std::string& name) {
    struct stat status { };
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Identity { status.st_dev, status.st_ino };
}

// Removes `name` from `folder` where the file that stands there is `file`: never another that took its place.
void remove_in(int folder, const std::string& name, Identity file) {
    if (identity_in(folder, name) == file)
        ::unlinkat(folder, name.c_str(), 0);
}

// A new owner-only file "{name}-XXXXXX" in the folder of `spot`, open at `descriptor` for it to be written through.
Result<Copied> made_in(Spot spot, int& descriptor) {
    const int folder = spot.folder.descriptor();
    auto name = spot.folder.make_new(spot.name + "-", [&](const std::string& made) {
        descriptor = ::openat(folder, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return descriptor >= 0;
    });
    if (!name)
        return name.error();
    const auto identity = identity_of(descriptor);
    if (!identity) {
        const int error = errno;
        ::unlinkat(folder, name->c_str(), 0);
        ::close(descriptor);
        return Error { std::strerror(error) };
    }
    return Copied { std::move(spot.folder), std::move(*name), std::move(spot.name), *identity };
}

// The end of a copy once `written`: where it failed, or its folder no longer stands at its path closed to other users
// (`Copied::closed`), nothing of it is left behind.
Result<Copied> ended(Copied made, Result<void> written) {
    if (written)
        written = made.closed();
    if (!written) {
        made.remove();
        return written.error();
    }
    return made;
}

// SQLite's unix file systems pinned to the folder of the copy `made` for as long as it lives (`Pin`).
class Pinning {
public:
    explicit Pinning(const Copied& made)
        : m_pin { made.folder.descriptor(), made.folder.path(), made.path() } {
        pins.push_back(&m_pin);
    }
    ~Pinning() { std::erase(pins, &m_pin); }
    Pinning(const Pinning&) = delete;
    Pinning& operator=(const Pinning&) = delete;

private:
    const Pin m_pin;
};

// SQLite's backup of the whole database of a connection into `to`, some pages at each step, all through the folder
// held: between the steps, a commit through that connection is written into the copy as well, and one through another
// begins it again.
class Backup final : public Copy::Work {
public:
    Backup(Copied made, Connection to, sqlite3_backup* backup, std::int64_t page)
        : m_made(std::move(made))
        , m_pinning(std::in_place, m_made)
        , m_to(std::move(to))
        , m_backup(backup)
        , m_page(std::max<std::int64_t>(page, 512)) { }

    ~Backup() override {
        if (!m_to)
            return;
        sqlite3_backup_finish(m_backup);
        m_to.reset();
        m_pinning.reset();
        m_made.remove();
    }

    std::optional<End> step(std::uint64_t bytes) override {
        const auto pages = bytes / std::uint64_t(m_page);
        const int stepped = sqlite3_backup_step(
            m_backup, pages >= std::uint64_t(std::numeric_limits<int>::max()) ? -1 : std::max(1, int(pages)));
        if (stepped == SQLITE_OK)
            return std::nullopt;
        // The error of any step is the backup's at its finish.
        auto written = sqlite3_backup_finish(m_backup) == SQLITE_OK
            ? use_write_ahead_log(*m_to)
            : Result<void>(Error { sqlite3_errmsg(m_to->handle()) });
        // Closed while pinned: its log and index go from the folder held.
        m_to.reset();
        m_pinning.reset();
        return ended(std::move(m_made), std::move(written));
    }

private:
    Copied m_made;
    // From the open of its connection to its close.
    std::optional<Pinning> m_pinning;
    // Open until the copy ends.
    std::optional<Connection> m_to;
    sqlite3_backup* m_backup;
    std::int64_t m_page;
};

// The whole database of `from` written into a new owner-only file beside `spot` (in a folder that the caller checked),
// created, opened and written through the folder held: complete in itself and in write-ahead mode, with no log or
// index beside it once its connection has closed.
Copy written_in(Connection& from, Spot spot) {
    if (auto room = room_for(from, spot.path()); !room)
        return Copy(room.error());
    if (!install_pin())
        return Copy(Error { "the copy cannot be kept to its folder" });
    int descriptor = -1;
    auto made = made_in(std::move(spot), descriptor);
    if (!made)
        return Copy(made.error());
    auto begun = [&]() -> Result<std::unique_ptr<Copy::Work>> {
        const Pinning pinning(*made);
        const std::string path = made->path();
        Watch watch { path };
        watch.held = descriptor;
        auto to = watched(watch, [&] { return Connection::open(path, SQLITE_OPEN_READWRITE); });
        if (!to)
            return to.error();
        if (!watch.seen)
            return Error { "the file SQLite opened cannot be told apart" };
        sqlite3_backup* backup = sqlite3_backup_init(to->handle(), "main", from.handle(), "main");
        if (!backup)
            return Error { sqlite3_errmsg(to->handle()) };
        static const Query page { "page_size_pragma", "PRAGMA page_size" };
        const auto bytes = from.number(page);
        return std::unique_ptr<Copy::Work>(
            std::make_unique<Backup>(std::move(*made), std::move(*to), backup, bytes ? *bytes : 4096));
    }();
    ::close(descriptor);
    if (!begun) {
        made->remove();
        return Copy(begun.error());
    }
    return Copy(std::move(*begun));
}

// The folder of `file`, held, for a copy written beside it (`closed_spot`). The folder may have gone: it is made
// again, owner-only, on a way where no other user can put theirs meanwhile.
Result<Spot> spot_beside(const std::string& file) {
    const auto slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (auto made = make_folders(file.substr(0, slash)); !made)
            return Error { "its folder cannot be made (" + made.error().message + ")" };
    return closed_spot(file);
}

// The place in the default folder `folder` for a copy of `file`, named after it.
std::string at_home(const std::string& folder, const std::string& file) {
    const auto slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    return folder + "/" + (name.empty() ? "brindlow.sqlite" : name);
}

constexpr const char* copy_suffixes[] = { "-journal", "-wal", "-shm" };

} // namespace

Result<void> Copied::closed() const {
    if (auto there = folder.at_path(); !there)
        return there;
    return folder.closed();
}

std::optional<std::string> Copied::kept() const {
    if (identity_in(folder.descriptor(), name) == identity && closed())
        return path();
    remove();
    return std::nullopt;
}

void Copied::remove() const {
    remove_in(folder.descriptor(), name, identity);
    // A journal that the copy's rollback could not play back on a full disk stays beside it, as its log would.
    for (const char* suffix : copy_suffixes)
        ::unlinkat(folder.descriptor(), (name + suffix).c_str(), 0);
}

Copy::Copy(Error failed)
    : m_end(Result<Copied>(std::move(failed))) { }

Copy::Copy(std::unique_ptr<Work> work)
    : m_work(std::move(work)) { }

Copy::Copy(Copy&&) noexcept = default;

Copy::~Copy() {
    // Dropped unfinished, its work leaves nothing behind; ended, its file goes where nobody took it.
    m_work.reset();
    if (m_end && *m_end)
        (*m_end)->remove();
}

bool Copy::step(std::optional<std::uint64_t> bytes) {
    while (!m_end) {
        auto ended = m_work->step(bytes.value_or(std::numeric_limits<std::uint64_t>::max()));
        if (ended) {
            m_work.reset();
            m_end.emplace(std::move(*ended));
        } else if (bytes) {
            return false;
        }
    }
    return true;
}

Result<Copied> Copy::take_copied() {
    // From here on the file is the caller's.
    auto end = std::exchange(*m_end, Result<Copied>(Error { "the copy was taken" }));
    if (!end && !m_failing_in.empty())
        return Error { m_failing_in + end.error().message };
    return end;
}

Result<std::string> Copy::take() {
    auto made = take_copied();
    if (!made)
        return made.error();
    return made->path();
}

Result<Copied> Copy::finish() {
    step();
    return take_copied();
}

Copy copy_beside(Connection& from, const std::string& file) {
    auto spot = spot_beside(file);
    if (!spot)
        return Copy(spot.error());
    return written_in(from, std::move(*spot));
}

Copy copy_home(Connection& from, const std::string& file) {
    auto folder = default_folder();
    if (!folder)
        return Copy(folder.error());
    auto copy = copy_beside(from, at_home(*folder, file));
    copy.failing_in("in " + *folder + ": ");
    return copy;
}

namespace {

// Copies what `from` holds into `to` from their starts and reads it back, a part at a time.
class Checked {
public:
    Checked(int from, int to)
        : m_from(from)
        , m_to(to) { }

    // Copies or reads back about `bytes` more; once done, whether `to` holds the same as `from` (else `error` says
    // why).
    std::optional<bool> step(std::uint64_t bytes) {
        for (std::uint64_t done = 0; done < bytes;) {
            if (!m_checking) {
                const ssize_t read = ::pread(m_from, m_buffer.data(), m_buffer.size(), m_at);
                if (read < 0)
                    return failed(errno);
                if (read == 0) {
                    if (::fsync(m_to) != 0 || ::fstat(m_to, &m_written) != 0)
                        return failed(errno);
                    m_checking = true;
                    continue;
                }
                for (ssize_t written = 0; written < read;) {
                    const ssize_t step
                        = ::pwrite(m_to, m_buffer.data() + written, std::size_t(read - written), m_at + written);
                    if (step < 0)
                        return failed(errno);
                    written += step;
                }
                m_at += read;
                done += std::uint64_t(read);
                continue;
            }
            if (m_checked >= m_at)
                return m_written.st_size == m_at ? std::optional(true) : failed(EIO);
            const auto size = std::size_t(std::min<off_t>(off_t(m_buffer.size()), m_at - m_checked));
            if (::pread(m_from, m_buffer.data(), size, m_checked) != ssize_t(size)
                || ::pread(m_to, m_again.data(), size, m_checked) != ssize_t(size)
                || std::memcmp(m_buffer.data(), m_again.data(), size) != 0)
                return failed(EIO);
            m_checked += off_t(size);
            done += size;
        }
        return std::nullopt;
    }

    int error() const { return m_error; }

private:
    std::optional<bool> failed(int error) {
        m_error = error;
        return false;
    }

    int m_from;
    int m_to;
    std::vector<char> m_buffer = std::vector<char>(1 << 20);
    std::vector<char> m_again = std::vector<char>(1 << 20);
    off_t m_at = 0;
    bool m_checking = false;
    off_t m_checked = 0;
    struct stat m_written { };
    int m_error = 0;
};

// As `Checked`, at once: false, with errno, where it is not the same.
bool copy_checked(int from, int to) {
    Checked checked(from, to);
    const bool same = *checked.step(std::numeric_limits<std::uint64_t>::max());
    errno = checked.error();
    return same;
}

// Makes `name` anew in `folder` (never through a link) and copies `source` into it: for a folder that takes neither a
// second link nor a rename that replaces nothing. Where the copy fails, what it made goes again.
Result<Identity> copied_to(int source, int folder, const std::string& name, const std::string& neither) {
    const int made = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made < 0) {
        if (errno == EEXIST)
            return Error { "another file stands there now", EEXIST };
        return Error { neither + ", nor a new file (" + std::strerror(errno) + ")" };
    }
    const auto identity = identity_of(made);
    if (!identity || !copy_checked(source, made)) {
        const int error = errno;
        if (identity)
            remove_in(folder, name, *identity);
        ::close(made);
        return Error { neither + ", and the copy made there failed (" + std::strerror(error) + ")" };
    }
    ::close(made);
    return *identity;
}

// `file` as the path of a URI.
std::string uri_path(const std::string& file) {
    std::string path;
    for (const char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            path += escaped;
        } else {
            path += c;
        }
    }
    return path;
}

} // namespace

namespace {

// The database file open at a descriptor copied byte for byte into a new file beside its path, else in the default
// folder, made and written through the folder held.
class Held final : public Copy::Work {
public:
    Held(int from, std::string file)
        : m_from(from)
        , m_file(std::move(file)) { }

    ~Held() override {
        if (!m_into)
            return;
        ::close(m_into->descriptor);
        m_into->made.remove();
    }

    std::optional<End> step(std::uint64_t bytes) override {
        while (!m_into)
            if (auto ended = begin())
                return ended;
        const auto copied = m_into->checked.step(bytes);
        if (!copied)
            return std::nullopt;
        auto into = std::move(*m_into);
        m_into.reset();
        ::close(into.descriptor);
        auto made = ended(std::move(into.made),
            *copied ? Result<void>() : Result<void>(Error { std::strerror(into.checked.error()) }));
        if (made)
            return made;
        return failed(made.error());
    }

private:
    struct Into {
        Copied made;
        int descriptor;
        Checked checked;
    };

    // Begins the copy in the next place; the end where there is none.
    std::optional<End> begin() {
        std::string path = m_file;
        if (m_home) {
            auto folder = default_folder();
            if (!folder)
                return End { Error { m_beside + "; " + folder.error().message } };
            m_folder = *folder;
            path = at_home(*folder, m_file);
        }
        auto spot = spot_beside(path);
        if (!spot)
            return failed(spot.error());
        int copy = -1;
        auto made = made_in(std::move(*spot), copy);
        if (!made)
            return failed(made.error());
        m_into.emplace(Into { std::move(*made), copy, Checked(m_from, copy) });
        return std::nullopt;
    }

    // The place tried failed with `error`: the next one is tried, else it ends with both errors.
    std::optional<End> failed(const Error& error) {
        if (m_home)
            return End { Error { m_beside + "; in " + m_folder + ": " + error.message } };
        m_beside = error.message;
        m_home = true;
        return std::nullopt;
    }

    int m_from;
    std::string m_file;
    // Beside the file failed, with `m_beside`: in the default folder `m_folder`.
    bool m_home = false;
    std::string m_beside;
    std::string m_folder;
    std::optional<Into> m_into;
};

} // namespace

Copy copy_held(int descriptor, const std::string& file) {
    return Copy(std::make_unique<Held>(descriptor, file));
}

Result<Identity> place(const Copied& made, const std::string& file) {
    // The way as it is now: where other users may write into a folder on it, what is put there is within their reach.
    if (auto way = closed_way(file); !way && !way.error().system)
        return way.error();
    // The file goes into the folder held, as it is now, whatever its name leads to by then.
    if (auto closed = made.folder.closed(); !closed)
        return closed.error();
    const int folder = made.folder.descriptor();
    const char* name = made.name.c_str();
    const char* to = made.beside.c_str();
    const int source = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return Error { std::strerror(errno) };
    const auto placed = [&]() -> Result<Identity> {
        const auto identity = identity_of(source);
        if (!identity)
            return Error { std::strerror(errno) };
        // A second link; where the file system keeps none, a rename that replaces nothing; where it has neither, a new
        // file that nothing else can stand for.
        // Only where the file system lacks them: a copy that went meanwhile is no reason to make the file anew.
        const auto lacks = [](int error) { return error == EPERM || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; };
        if (::linkat(folder, name, folder, to, 0) == 0)
            return *identity;
        if (errno == EEXIST)
            return Error { "another file stands there now", EEXIST };
        if (!lacks(errno))
            return Error { std::strerror(errno), errno };
        if (::renameat2(folder, name, folder, to, RENAME_NOREPLACE) == 0)
            return *identity;
        if (errno == EEXIST)
            return Error { "another file stands there now", EEXIST };
        if (!lacks(errno))
            return Error { std::strerror(errno), errno };
        return copied_to(source, folder, made.beside,
            "its folder takes neither a second link nor a rename that replaces nothing ("
                + std::string(std::strerror(errno)) + ")");
    }();
    ::close(source);
    // So that the new name survives a power cut. Best effort: a folder that cannot be synced (one this user may not
    // read) leaves the name in the page cache, as every other write.
    if (placed)
        ::fsync(folder);
    return placed;
}

namespace {

// Moves `from` in `from_folder` to `to` in `to_folder` where nothing stands there: a rename that replaces nothing,
// else a second link and the first name let go.
bool move_back(int from_folder, const char* from, int to_folder, const char* to) {
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST || ::linkat(from_folder, from, to_folder, to, 0) != 0)
        return false;
    ::unlinkat(from_folder, from, 0);
    return true;
}

} // namespace

Result<Identity> place_over(const Copied& made, const std::string& file, Identity own) {
    const auto taken = Error { "another file stands there now", EEXIST };
    const int folder = made.folder.descriptor();
    const char* name = made.beside.c_str();
    if (const auto there = identity_in(folder, made.beside); there && *there != own)
        return taken;
    // The file at the path goes into a folder of this program's own beside it, where nothing else can stand, and is
    // looked at there: another that took its place a moment before goes back.
    auto aside_name = made.folder.make_new(
        made.beside + "-", [&](const std::string& aside) { return ::mkdirat(folder, aside.c_str(), 0700) == 0; });
    if (!aside_name)
        return aside_name.error();
    const char* database = "database";
    const int aside = ::openat(folder, aside_name->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const auto drop_aside = [&] {
        if (aside >= 0) {
            ::unlinkat(aside, database, 0);
            ::close(aside);
        }
        ::unlinkat(folder, aside_name->c_str(), AT_REMOVEDIR);
    };
    if (aside < 0 || ::renameat2(folder, name, aside, database, 0) != 0) {
        const int error = errno;
        drop_aside();
        if (error != ENOENT)
            return Error { std::strerror(error), error };
        return place(made, file);
    }
    if (identity_in(aside, database) != own) {
        if (move_back(aside, database, folder, name)) {
            drop_aside();
            return taken;
        }
        ::close(aside);
        return Error { "another file stood there, which is now at " + made.folder.at(*aside_name) + "/" + database,
            EEXIST };
    }
    auto placed = place(made, file);
    // Where nothing was put there, the file stands where it stood: the copy holds what it lacks.
    if (!placed && placed.error().system != EEXIST)
        move_back(aside, database, folder, name);
    drop_aside();
    return placed;
}

Result<Watched> open_watched(const std::string& file, std::optional<Identity> expected, bool keep) {
    Watch watch { full_name(file), expected };
    watch.keep = keep;
    // Never through a link put at the path.
    auto connection
        = watched(watch, [&] { return Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW); });
    if (watch.refused)
        return Error { "another file stands there now", EEXIST };
    if (!connection) {
        if (watch.kept >= 0)
            ::close(watch.kept);
        return connection.error();
    }
    if (!watch.seen) {
        connection->leave_journal();
        return Error { "the file SQLite opened cannot be told apart" };
    }
    return Watched { std::move(*connection), watch.kept };
}

Result<Connection> open_held(const std::string& file, int descriptor) {
    Watch watch { full_name(file) };
    watch.held = descriptor;
    // Immutable: no lock, no log and no index by the name, where another file may stand by now.
    auto connection = watched(watch, [&] {
        return Connection::open("file:" + uri_path(file) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    });
    if (connection && !watch.seen)
        return Error { "the file SQLite opened cannot be told apart" };
    return connection;
}

Result<Watched> reopen(
    std::optional<Connection> lost, const std::string& file, std::optional<Identity> expected, bool keep) {
    // A connection opened beside it would share its index, which SQLite finds by the database file and not by the
    // path. It closes without a fold (the caller's is done) and without SQLite's removal of its log and index by
    // name: what stands at those paths now may be another file.
    if (lost) {
        lost->leave_journal();
        lost.reset();
    }
    auto opened = open_watched(file, expected, keep);
    if (!opened)
        return opened.error();
    if (auto readied = ready(opened->connection); !readied) {
        opened->connection.leave_journal();
        { auto closing = std::move(opened->connection); }
        if (opened->descriptor >= 0)
            ::close(opened->descriptor);
        return readied.error();
    }
    return opened;
}

namespace preferences {

Result<std::optional<std::string>> get(Connection& db, std::string_view key) {
    return statements::preference_query(db, key);
}

namespace {

// Decimal integer in the range of T: optional "+" or "-", then digits only. The reasons read as the usual
// integer parser's.
template <class T> Result<T> decimal(std::string_view text) {
    if (text.empty())
        return Error { "cannot parse integer from empty string" };
    const bool negative = text.front() == '-';
    std::string_view digits = text;
    if (text.front() == '+' || text.front() == '-')
        digits.remove_prefix(1);
    if (digits.empty())
        return Error { "invalid digit found in string" };
    for (const char c : digits)
        if (c < '0' || c > '9')
            return Error { "invalid digit found in string" };
    // Accumulate toward the sign so the most negative value fits.
    T value = 0;
    for (const char c : digits) {
        const T digit = c - '0';
        if (negative) {
            if (value < (std::numeric_limits<T>::min() + digit) / 10)
                return Error { "number too small to fit in target type" };
            value = static_cast<T>(value * 10 - digit);
        } else {
            if (value > (std::numeric_limits<T>::max() - digit) / 10)
                return Error { "number too large to fit in target type" };
            value = static_cast<T>(value * 10 + digit);
        }
    }
    return value;
}

} // namespace

Result<std::int32_t> number(std::string_view text) {
    auto value = decimal<std::int32_t>(text);
    if (!value)
        return Error { "Stored preference is a number: " + value.error().message };
    return *value;
}

bool flag(std::string_view text) {
    return text == "true";
}

Result<std::int64_t> cursor(std::string_view text) {
    auto value = decimal<std::int64_t>(text);
    if (!value)
        return Error { "Stored cursor is a number: " + value.error().message };
    return *value;
}

Result<shared::Timestamp> synced_at(std::string_view text) {
    if (auto time = shared::parse_rfc3339(text))
        return *time;
    return Error { "Stored sync time is RFC 3339" };
}

std::string synced_at_text(shared::Timestamp time) {
    std::string text = timestamp_text(time);
    text[10] = 'T';
    return text + "+00:00";
}

} // namespace preferences

namespace goals {

Result<void> pull(Connection& db, std::vector<models::Goal> goals, const Stored<models::Goal>& stored) {
    return each(
        std::move(goals), [&](const models::Goal& goal) { return statements::goal_upsert(db, goal); }, stored);
}

} // namespace goals

namespace tasks {

Result<void> save(Connection& db, models::Task task) {
    task.updated_at = shared::now();
    task.dirty = true;
    return done(statements::task_replace(db, task));
}

Result<void> save_description(Connection& db, std::string_view id, std::string& description) {
    return done(statements::task_description_update(db, id, description, shared::now(), true));
}

Result<void> pull(Connection& db, std::vector<models::Task> tasks, const Stored<models::Task>& stored) {
    return each(
        std::move(tasks), [&](const models::Task& task) { return statements::task_upsert(db, task); }, stored);
}

} // namespace tasks

namespace entries {

Result<void> save(Connection& db, models::Entry entry) {
    entry.updated_at = shared::now();
    entry.dirty = true;
    return done(statements::entry_replace(db, entry));
}

Result<void> pull(Connection& db, std::vector<models::Entry> entries, const Stored<models::Entry>& stored) {
    return each(
        std::move(entries), [&](const models::Entry& entry) { return statements::entry_upsert(db, entry); }, stored);
}

Result<std::vector<models::Entry>> since(Connection& db, shared::Timestamp time) {
    return statements::entries_since_query(db, time);
}

Result<std::optional<models::Entry>> running(Connection& db) {
    return statements::running_entry_query(db);
}

} // namespace entries

namespace routines {

Result<std::vector<models::Routine>> list(Connection& db) {
    return statements::routines_query(db);
}

Result<std::vector<models::Routine>> dirty(Connection& db) {
    return statements::dirty_routines_query(db);
}

Result<void> save(Connection& db, models::Routine routine) {
    routine.updated_at = shared::now();
    routine.dirty = true;
    return done(statements::routine_replace(db, routine));
}

Result<void> pull(Connection& db, std::vector<models::Routine> routines, const Stored<models::Routine>& stored) {
    return each(
        std::move(routines), [&](const models::Routine& routine) { return statements::routine_upsert(db, routine); },
        stored);
}

Result<void> mark_all_dirty(Connection& db) {
    return done(statements::routines_dirty_update(db));
}

} // namespace routines

} // namespace database::manager
