#include "app/src/database/manager.h"

#include "app/src/database/encoding.h"
#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "app/src/database/migrations.h"
#include "app/src/database/removal.h"
#include "app/src/database/statements.h"
#include "app/src/database/system_calls.h"
#include "shared/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace database::manager {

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

// Whether the file SQLite opened for `connection` is a database, or one still to be written (empty): only then is it
// the program's to change. Another file at the path fails to open as a database and is left as it was. The header is
// read through SQLite's own handle of the file: closing a descriptor opened here would let go of every lock this
// process holds on the file, SQLite's too.
bool database_or_empty(const Connection& connection) {
    static constexpr char header[] = "SQLite format 3";
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return false;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return false;
    char start[sizeof header] = {};
    return size == 0
        || (size >= sqlite3_int64 { sizeof start } && file->pMethods->xRead(file, start, sizeof start, 0) == SQLITE_OK
            && std::equal(start, start + sizeof start, header));
}

// The file holds the refresh token: it and the journal files beside it are made owner-only where they are open to
// others, as a file that another tool made. The owner's own bits stay: a file made read-only stays so. A failure is
// named on standard error once (in `named`) and the start goes on. A file that is no database is not touched; once
// `database` is known, its header is not read again.
void restrict_files(const Connection& connection, const std::string& file, int opened, bool& database,
    std::vector<std::string>& named) {
    // In the folder held for the connection, where it has one.
    const Holding* held = connection.held().get();
    const int folder = held ? held->folder().descriptor() : AT_FDCWD;
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        const std::string name = file + suffix;
        const std::string at = held ? held->name() + suffix : name;
        // Looked at and changed through one descriptor that opens nothing: a link at the name is not followed, a file
        // put there in between is not the one changed, and no lock of SQLite's is let go. Closing a descriptor that
        // opened the file drops every lock this process holds on it, the index's lock of use too: another program
        // would then take the index for unused and cut it short under this one.
        const Descriptor place(::openat(folder, at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!place) {
            if (!*suffix)
                return;
            continue;
        }
        struct stat status { };
        // A file beside it with another name as well is another file's: its mode is not this program's to change.
        const bool regular = ::fstat(place.get(), &status) == 0 && S_ISREG(status.st_mode)
            && (!*suffix || status.st_nlink == 1);
        // Only the file that SQLite opened, where the caller keeps a descriptor of it (`opened`), at each look: another
        // file moved onto the name meanwhile is not the program's to change.
        if (!*suffix
            && !(regular && (opened < 0 || identity_of(opened) == Identity { status.st_dev, status.st_ino })
                && (database || (database = database_or_empty(connection)))))
            return;
        const bool changed = !regular || (status.st_mode & 077) == 0
            || ::chmod(through_descriptor_path(place.get()).c_str(), status.st_mode & 0700) == 0;
        if (changed || std::find(named.begin(), named.end(), name) != named.end())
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

} // namespace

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
    std::shared_ptr<const Holding> held;
    // A folder on the way missing or closed to this user: said as SQLite says it.
    const auto unreachable = [&](const Error& error) {
        return refused(error.system ? Error { "unable to open database file (" + error.message + ")" } : error);
    };
    if (!named.name.empty()) {
        auto file = closed_way(named.name);
        if (!file)
            return unreachable(file.error());
        // SQLite reads the file's first page as it opens it: a named pipe would hold the start for ever.
        if (auto own = owned(*file); !own)
            return refused(own.error());
        // The folder looked at is where the file, its journal, log and index are made, opened and removed for as
        // long as the connection lives: another folder put at its name from now on gets nothing.
        auto spot = closed_spot(*file);
        if (!spot)
            return unreachable(spot.error());
        testing::holding(spot->folder.path());
        // Owner-only from its first byte, as the log and index that SQLite makes with its mode: an access list that
        // the folder gives new files would let another user open them before any later change of mode.
        std::optional<Identity> made_file;
        if (named.creates)
            if (const Descriptor descriptor(::openat(spot->folder.descriptor(), spot->name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                descriptor)
                made_file = identity_of(descriptor.get());
        held = hold(spot->folder.again(), spot->name, made_file);
        if (!held) {
            if (made_file)
                (void)spot->folder.remove(spot->name, Removal { *made_file });
            return refused(Error { "its folder cannot be held open" });
        }
        if (made_file)
            made = Made { *file, *made_file, held };
    }
    // A start that fails removes the file it made; where that file no longer stands at its name, that is why, whatever
    // else met the start there.
    const auto undone = [&](const Error& error) {
        const auto stands = made ? held->made_stands() : Result<void>();
        if (made)
            remove_made(*made);
        return refused(stands ? error : stands.error());
    };
    // The descriptor of the file SQLite opens, whatever stands at its name a moment later.
    Watch watch;
    watch.keep = true;
    if (!named.name.empty()) {
        watch.name = full_name(named.name);
        // SQLite names the file on the way that was looked at, or a link on it changed since and the name leads
        // elsewhere, past the folder held.
        if (watch.name != held->path())
            return undone(Error { "the way to it changed meanwhile" });
    }
    // Where the start made the file, SQLite opens only that very file (and makes none in its place): whatever another
    // program put at the name since (its own database, moved there the moment the file was made) is never read,
    // written, or given a log, index or mode of this program's.
    if (made)
        watch.expected = made->file;
    const mode_t mask = ::umask(077);
    (void)take_beside_refused();
    auto connection = watched(watch, [&] { return Connection::open(target, flags, held); });
    ::umask(mask);
    if (connection && made && !watch.seen) {
        connection->leave_journal();
        connection = Error { "the file SQLite opened cannot be told apart" };
    }
    if (!connection) {
        if (watch.kept >= 0)
            ::close(watch.kept);
        if (auto beside = take_beside_refused(); !beside.empty())
            return undone(Error { beside });
        return undone(watch.refused ? Error { named.name + " is not a regular file" } : connection.error());
    }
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

Result<void> ready_opened(Connection& connection, const std::string& path, int opened) {
    // SQLite's generic text where it was refused a log or index put at its name since the start looked: the line says
    // what stands there.
    (void)take_beside_refused();
    const auto said = [](const Error& error) {
        const auto beside = take_beside_refused();
        return beside.empty() ? error.message : beside;
    };
    const auto failed = [&](const Error& error) {
        const auto line = said(error);
        // Where the file that the start made no longer stands at its name, that is why, whatever SQLite met there.
        if (const auto& held = connection.held(); held && held->made())
            if (auto stands = held->made_stands(); !stands)
                return Error { "Failed to open database " + path + ": " + stands.error().message };
        return Error { "Failed to open database " + path + ": " + line };
    };
    // A temporary or in-memory database has no file name, nothing to check and no log.
    if (const auto name = opened_file(connection); !name.empty()) {
        // Before SQLite makes a log and index beside the file with its mode.
        std::vector<std::string> named;
        bool database = false;
        restrict_files(connection, name, opened, database, named);
        if (auto writable = check_writable(connection, name); !writable)
            return failed(writable.error());
        if (auto logged = use_write_ahead_log(connection); !logged)
            return failed(logged.error());
        // The first read in write-ahead mode opens the log and index: where they cannot be had, the file cannot be
        // opened.
        if (auto read = connection.batch("PRAGMA schema_version"); !read)
            return failed(read.error());
        // Those made with the mode of a file that could not be restricted.
        restrict_files(connection, name, opened, database, named);
    }
    // The page cache holds what a refresh reads (about 4 MiB on ten years of rows: the year's entries and the
    // shown days); a larger one only keeps the pages of whole-table passes, such as a sync's search for dirty
    // rows, for the rest of the run. Refreshes measured alike from 1 to 64 MiB.
    if (auto cached = set_cache(connection, cache_kib); !cached)
        return failed(cached.error());
    if (auto migrated = migrations::run(connection); !migrated)
        return Error { "Failed to run pending database migrations: " + said(migrated.error()) };
    return {};
}

namespace {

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

Result<Watched> open_watched(
    const std::string& file, std::optional<Identity> expected, bool keep, std::shared_ptr<const Holding> held) {
    if (!held) {
        auto spot = closed_spot(file);
        if (!spot)
            return spot.error();
        held = hold(std::move(spot->folder), spot->name);
        if (!held)
            return Error { "its folder cannot be held open" };
    }
    testing::holding(held->folder().path());
    Watch watch { full_name(file), expected };
    watch.keep = keep;
    // SQLite reaches the file only through the folder held.
    if (watch.name != held->path())
        return Error { "the way to it changed meanwhile" };
    // Never through a link put at the path.
    auto connection = watched(
        watch, [&] { return Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, std::move(held)); });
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

Result<Watched> reopen(std::optional<Connection> lost, const std::string& file, std::optional<Identity> expected,
    bool keep, std::shared_ptr<const Holding> held) {
    // In the folder where the lost connection made its files, unless another is given.
    if (!held && lost)
        held = lost->held();
    // A connection opened beside it would share its index, which SQLite finds by the database file and not by the
    // path. It closes without a fold (the caller's is done) and without SQLite's removal of its log and index by
    // name: what stands at those paths now may be another file.
    if (lost) {
        lost->leave_journal();
        lost.reset();
    }
    auto opened = open_watched(file, expected, keep, std::move(held));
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
