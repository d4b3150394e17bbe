#pragma once

// Opening the database and the operations over its tables; the copies of the database and their placement are in
// copy.h. Apart from `open`, nothing here opens a transaction: every function runs inside its caller's and returns
// storage errors as values.

#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/routine.h"
#include "app/src/models/task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace database::manager {

// The page cache of the connection, in KiB (`open` sets it; the storage benchmarks give their floors the same).
inline constexpr int cache_kib = 4096;

// Sets the connection's page cache to `kib` KiB: it grows to that as pages are read, and beyond it the least
// recently used pages are reused.
Result<void> set_cache(Connection& db, int kib);

// Sets the page cache to `kib` KiB for as long as it lives, then sets back the size it had. Only speed and memory
// depend on the size, so a pragma that fails leaves the cache as it is and is not an error.
class ScopedCache {
public:
    ScopedCache(Connection& db, int kib);
    ~ScopedCache();
    ScopedCache(const ScopedCache&) = delete;
    ScopedCache& operator=(const ScopedCache&) = delete;

private:
    Connection& db;
    // PRAGMA cache_size as it was: pages, or KiB when negative.
    std::optional<std::int64_t> previous;
};

// How a commit waits for the disk (the write-ahead log's PRAGMA synchronous).
inline constexpr const char* synchronous = "NORMAL";

// Opens the file (read-write, created when missing, URI names; "sqlite://" read as "file:") and writes nothing, so
// that the file SQLite opened can be claimed before anything is written to it. A file whose way another user could
// change (`closed_way`), or that is not a regular file of this user's own (`owned`), is refused before anything is
// made or read there; a new file is made owner-only. The error is the fatal message: "Database path is not UTF-8" or
// "Failed to open database {}: {}".
Result<Connection> connect(const std::string& path);

// A connection, and a descriptor of the very file that SQLite opened for it, taken from SQLite's own open call (the
// caller closes it, after the connection).
struct Watched {
    Connection connection;
    int descriptor = -1;
    // Where the start made that file: a start that fails removes it again (`remove_made`).
    std::optional<Made> made;
};

// As `connect`, keeping a descriptor of the file that SQLite opened (-1 for an in-memory or temporary database).
Result<Watched> connect_watched(const std::string& path);

// The file that SQLite opened for the connection, absolute; empty for an in-memory or temporary database. SQLite's
// own reading of the name decides ("file:PATH#mode=memory" is the file PATH).
std::string opened_file(const Connection& connection);

// Readies a connection from `connect` on `path`: makes the file and its journal files owner-only before SQLite makes
// another beside it, makes sure that the file and a journal beside it can be written (waiting out another program's
// short lock), keeps it in write-ahead mode and applies the pending migrations. The error is the fatal message:
// "Failed to open database {}: {}" (naming why it cannot be written) or "Failed to run pending database migrations:
// {}".
Result<Connection> open(Connection connection, const std::string& path);

// As `open`, on the connection in place: where it fails, the connection stays open as it is. `opened`: a descriptor of
// the file SQLite opened that the caller keeps until the connection has closed (-1 for none); another file standing at
// the name by then is not changed.
Result<void> ready_opened(Connection& connection, const std::string& path, int opened = -1);

// `connect`, then `open` on the connection.
Result<Connection> open(const std::string& path);

// Opens `file` read-write without making it, keeping a descriptor of the file SQLite opened where `keep` (else the
// `descriptor` is -1: closing one would drop SQLite's locks on a file that the caller already holds). Anything but a
// regular file, and with `expected` any other file than that one, is refused before SQLite reads a byte of it: the
// error then has `system` EEXIST, and what stands there is left as it is.
// The file is opened, and its journal, log and index made, opened and removed, in `held` (where none, in the folder of
// `file`, held from the look on) for as long as the connection lives.
Result<Watched> open_watched(const std::string& file, std::optional<Identity> expected, bool keep = true,
    std::shared_ptr<const Holding> held = {});

// A read-only connection on the file open at `descriptor`, whose name was `file`, whatever stands at that name now:
// for the database that this program still holds after the path no longer leads to it. Nothing is opened by the name
// and nothing is written beside it.
Result<Connection> open_held(const std::string& file, int descriptor);

// Opens `file` again: after the log or index beside it was removed and `lost` has folded its whole log into the file
// (`Connection::fold`), or after `place` put it at its path. `lost`, where given, is closed first, leaving the
// paths of its log and index as they are; the new connection, which opens the log and index standing there
// (`File::prepare_journal`), is readied as `open` readies one. With `expected`, it opens only that file, as
// `open_watched` does (and keeps a descriptor as it does). The error says why the file cannot be opened.
// `held`: the folder it is opened in, as `open_watched` takes it; where none, the lost connection's.
Result<Watched> reopen(std::optional<Connection> lost, const std::string& file, std::optional<Identity> expected = {},
    bool keep = true, std::shared_ptr<const Holding> held = {});

namespace preferences {

// The value of a key, or none when it is not set.
Result<std::optional<std::string>> get(Connection& db, std::string_view key);

// A device setting stored as a decimal 32-bit integer (optional sign, digits only); the error is
// "Stored preference is a number: {reason}".
Result<std::int32_t> number(std::string_view text);

// Exactly "true" is true; any other text is false.
bool flag(std::string_view text);

// The sync cursor, a decimal 64-bit integer; the error is "Stored cursor is a number: {reason}".
Result<std::int64_t> cursor(std::string_view text);

// The time of the last sync in RFC 3339; the error is "Stored sync time is RFC 3339".
Result<shared::Timestamp> synced_at(std::string_view text);

// The value of a key as `parse` reads it; none when the key is not set, and none when its text does not read:
// that row is then named once on standard error and left as it is, so a damaged file cannot end the program.
template <class T>
Result<std::optional<T>> read(Connection& db, std::string_view key, Result<T> (*parse)(std::string_view)) {
    auto text = get(db, key);
    if (!text)
        return text.error();
    if (!*text)
        return std::optional<T>();
    auto value = parse(**text);
    if (!value) {
        db.skipped("preferences", key, value.error());
        return std::optional<T>();
    }
    return std::optional<T>(std::move(*value));
}

// The stored form of the time of the last sync: RFC 3339 with "+00:00" and as many fraction digits as needed.
std::string synced_at_text(shared::Timestamp time);

} // namespace preferences

// Told of each received row that a pull stored: one new here, or newer than the stored row.
template <class T> using Stored = std::function<void(const T&)>;

namespace goals {

// Stores each received goal (insert, or overwrite an older stored row); stops at the first error.
Result<void> pull(Connection& db, std::vector<models::Goal> goals, const Stored<models::Goal>& stored = {});

} // namespace goals

namespace tasks {

// Stamps `updated_at` with now, marks the task dirty and writes the whole row.
Result<void> save(Connection& db, models::Task task);
// As `save` for a task whose description alone changed: the stored row ends as `save` would leave it, but only
// the description and the bookkeeping are written. `description` is handed back unchanged.
Result<void> save_description(Connection& db, std::string_view id, std::string& description);
// Stores each received task (insert, or overwrite an older stored row); stops at the first error.
Result<void> pull(Connection& db, std::vector<models::Task> tasks, const Stored<models::Task>& stored = {});

} // namespace tasks

namespace entries {

// Stamps `updated_at` with now, marks the entry dirty and writes the whole row.
Result<void> save(Connection& db, models::Entry entry);
// Stores each received entry (insert, or overwrite an older stored row); stops at the first error.
Result<void> pull(Connection& db, std::vector<models::Entry> entries, const Stored<models::Entry>& stored = {});
// Entries that are not deleted and started at or after `time`, by ascending start.
Result<std::vector<models::Entry>> since(Connection& db, shared::Timestamp time);
// The running entry that started last, or none.
Result<std::optional<models::Entry>> running(Connection& db);

} // namespace entries

namespace routines {

// Routines that are not deleted, by position, then id.
Result<std::vector<models::Routine>> list(Connection& db);
// Dirty routines, deleted ones included.
Result<std::vector<models::Routine>> dirty(Connection& db);
// Stamps `updated_at` with now, marks the routine dirty and writes the whole row.
Result<void> save(Connection& db, models::Routine routine);
// Stores each received routine (insert, or overwrite an older stored row); stops at the first error.
Result<void> pull(Connection& db, std::vector<models::Routine> routines, const Stored<models::Routine>& stored = {});
// Marks every routine dirty, deleted ones included.
Result<void> mark_all_dirty(Connection& db);

} // namespace routines

} // namespace database::manager
