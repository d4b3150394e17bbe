/*
 * Brings a database's schema up to the newest known step and remembers in the database itself
 * which steps it has had. `run` reads the recorded versions from the bookkeeping table, picks the
 * entries of `all` whose `version` is not among them and applies their `up` scripts in ascending
 * version order. Each script shares a transaction with the row that records it, so a run that
 * fails midway keeps the steps already finished and a later run resumes at the failed one. The
 * `down` scripts are not used by `run`.
 */
#include "app/src/database/migrations.h"

#include <algorithm>
#include <set>
#include <vector>

namespace database::migrations {

// The digits in front of a name's first underscore identify a migration in every database that has
// run it: changing them makes it pending again, and its CREATE or ADD COLUMN then fails on what
// already exists. Editing the SQL of a recorded entry has no effect on such a database, so a
// schema change needs a new entry and a larger array size. Columns added as NOT NULL carry a
// DEFAULT because SQLite needs a value for the rows already there. The repeats step turns a
// weekday number into a bit mask: weekday 3 gives 1 << 3 = 8.
const std::array<Migration, 8>& all() {
    static const std::array<Migration, 8> migrations { {
        { "2026-11-18-120000-0000_create_tables",
            "CREATE TABLE goals (\n"
            "    id TEXT PRIMARY KEY NOT NULL,\n"
            "    name TEXT NOT NULL,\n"
            "    color TEXT NOT NULL,\n"
            "    position INTEGER NOT NULL,\n"
            "    archived BOOLEAN NOT NULL,\n"
            "    updated_at TIMESTAMP NOT NULL,\n"
            "    deleted BOOLEAN NOT NULL,\n"
            "    dirty BOOLEAN NOT NULL\n"
            ");\n"
            "CREATE TABLE tasks (\n"
            "    id TEXT PRIMARY KEY NOT NULL,\n"
            "    goal_id TEXT NOT NULL,\n"
            "    routine_id TEXT,\n"
            "    title TEXT NOT NULL,\n"
            "    day DATE NOT NULL,\n"
            "    position INTEGER NOT NULL,\n"
            "    completed_at TIMESTAMP,\n"
            "    updated_at TIMESTAMP NOT NULL,\n"
            "    deleted BOOLEAN NOT NULL,\n"
            "    dirty BOOLEAN NOT NULL\n"
            ");\n"
            "CREATE INDEX tasks_day ON tasks (day);\n"
            "CREATE TABLE entries (\n"
            "    id TEXT PRIMARY KEY NOT NULL,\n"
            "    task_id TEXT NOT NULL,\n"
            "    started_at TIMESTAMP NOT NULL,\n"
            "    ended_at TIMESTAMP,\n"
            "    updated_at TIMESTAMP NOT NULL,\n"
            "    deleted BOOLEAN NOT NULL,\n"
            "    dirty BOOLEAN NOT NULL\n"
            ");\n"
            "CREATE INDEX entries_started_at ON entries (started_at);\n"
            "CREATE TABLE routines (\n"
            "    id TEXT PRIMARY KEY NOT NULL,\n"
            "    goal_id TEXT NOT NULL,\n"
            "    title TEXT NOT NULL,\n"
            "    weekday SMALLINT NOT NULL,\n"
            "    variants TEXT NOT NULL,\n"
            "    next_variant INTEGER NOT NULL,\n"
            "    position INTEGER NOT NULL,\n"
            "    updated_at TIMESTAMP NOT NULL,\n"
            "    deleted BOOLEAN NOT NULL,\n"
            "    dirty BOOLEAN NOT NULL\n"
            ");\n"
            "CREATE TABLE preferences (\n"
            "    key TEXT PRIMARY KEY NOT NULL,\n"
            "    value TEXT NOT NULL\n"
            ");\n",
            "DROP TABLE preferences;\n"
            "DROP TABLE routines;\n"
            "DROP TABLE entries;\n"
            "DROP TABLE tasks;\n"
            "DROP TABLE goals;\n" },
        { "2026-11-20-130000-0000_add_goal_descriptions",
            "ALTER TABLE goals ADD COLUMN description TEXT NOT NULL DEFAULT '';\n",
            "ALTER TABLE goals DROP COLUMN description;\n" },
        { "2026-11-22-120000-0000_add_task_descriptions",
            "ALTER TABLE tasks ADD COLUMN description TEXT NOT NULL DEFAULT '';\n",
            "ALTER TABLE tasks DROP COLUMN description;\n" },
        { "2026-11-23-120000-0000_add_task_due_days",
            "ALTER TABLE tasks ADD COLUMN due DATE;\n"
            "ALTER TABLE tasks ADD COLUMN due_early BOOLEAN NOT NULL DEFAULT FALSE;\n",
            "ALTER TABLE tasks DROP COLUMN due_early;\n"
            "ALTER TABLE tasks DROP COLUMN due;\n" },
        { "2026-11-23-130000-0000_add_task_due_moved",
            "ALTER TABLE tasks ADD COLUMN due_moved BOOLEAN NOT NULL DEFAULT FALSE;\n",
            "ALTER TABLE tasks DROP COLUMN due_moved;\n" },
        { "2026-11-23-150000-0000_add_routine_repeats",
            "ALTER TABLE routines ADD COLUMN repeat SMALLINT NOT NULL DEFAULT 0;\n"
            "ALTER TABLE routines ADD COLUMN weekdays SMALLINT NOT NULL DEFAULT 0;\n"
            "ALTER TABLE routines ADD COLUMN day DATE;\n"
            "UPDATE routines SET weekdays = 1 << weekday;\n",
            "ALTER TABLE routines DROP COLUMN day;\n"
            "ALTER TABLE routines DROP COLUMN weekdays;\n"
            "ALTER TABLE routines DROP COLUMN repeat;\n" },
        // Years of rows: the open tasks (day preparation, variants) and a task's entries (the focus clock) are
        // read at every refresh and must not cost a pass over the whole table.
        { "2026-12-13-120000-0000_add_reading_indexes",
            "CREATE INDEX tasks_open_day ON tasks (day) WHERE completed_at IS NULL;\n"
            "CREATE INDEX entries_task_id ON entries (task_id);\n",
            "DROP INDEX entries_task_id;\n"
            "DROP INDEX tasks_open_day;\n" },
        // The running entry is looked for at every refresh; without an index of the entries that have no end,
        // finding that none runs read the whole table.
        { "2026-12-14-120000-0000_add_running_entries_index",
            "CREATE INDEX entries_running ON entries (started_at) WHERE ended_at IS NULL;\n",
            "DROP INDEX entries_running;\n" },
    } };
    return migrations;
}

// Cuts the name at its first underscore and drops the dashes:
// "2026-11-18-120000-0000_create_tables" gives "202611181200000000". The parts have fixed widths,
// so comparing these strings as text orders them by time. A name without an underscore is used
// whole, since `substr` accepts npos as its length.
std::string version(std::string_view name) {
    std::string result;
    for (const char c : name.substr(0, name.find('_')))
        if (c != '-')
            result += c;
    return result;
}

Result<void> run(Connection& connection) {
    const std::string bookkeeping = std::string(table);
    // Runs on every call, hence IF NOT EXISTS. The primary key refuses a second row for one
    // version, and `run_on` fills itself in, so the insert below gives the version alone.
    if (auto created = connection.batch("CREATE TABLE IF NOT EXISTS " + bookkeeping
            + " (version VARCHAR(50) PRIMARY KEY NOT NULL, run_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)");
        !created)
        return created.error();

    std::set<std::string> recorded;
    const Query applied { "migration_versions", "SELECT version FROM " + bookkeeping, Cache::none };
    if (auto read = connection.load(applied, {},
            [&](Row& row) -> Result<void> {
                auto text = row.text();
                if (!text)
                    return text.error();
                recorded.insert(std::move(*text));
                return {};
            });
        !read)
        return read.error();

    // Membership decides, not the highest recorded version: a migration older than one already
    // applied still runs. Recorded versions that `all` does not list are ignored. The pointers
    // stay valid because the array is static.
    std::vector<const Migration*> pending;
    for (const auto& migration : all())
        if (!recorded.contains(version(migration.name)))
            pending.push_back(&migration);
    // Makes the order independent of the entries' places in the array.
    std::sort(pending.begin(), pending.end(),
        [](const Migration* a, const Migration* b) { return version(a->name) < version(b->name); });

    const Query record { "migration_record", "INSERT INTO " + bookkeeping + " (version) VALUES (?)", Cache::none };
    for (const Migration* migration : pending) {
        // Without the shared transaction, a stop between script and record would leave the change
        // in place but unrecorded, and the next run would fail repeating it.
        auto applied_one = transaction(connection, [&](Connection& db) -> Result<void> {
            if (auto up = db.batch(std::string(migration->up)); !up)
                return up.error();
            if (auto inserted = db.execute(record, { value_of(version(migration->name)) }); !inserted)
                return inserted.error();
            return {};
        });
        // Stops here, as later migrations may build on this one. Only the message is carried over,
        // behind the migration's full name.
        if (!applied_one)
            return Error { std::string(migration->name) + ": " + applied_one.error().message };
    }
    return {};
}

} // namespace database::migrations
