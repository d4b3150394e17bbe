/*
 * Runs the schema migrations against real SQLite files and checks what they leave behind. One test
 * opens a new file and compares the finished schema, one upgrades a file rebuilt as it stood after
 * the third migration, and one makes a later migration fail on such a file. The bookkeeping table
 * __brindlow_migrations is the common yardstick: its versions, read in order, tell how far a file
 * got. The list of versions and the expected columns have to follow every migration added to the
 * program.
 */
#include "app/src/database/migrations.h"
#include "app/src/database/statements.h"
#include "storage.h"

#include <sqlite3.h>

using namespace storage_test;

namespace {

// In ascending order, each the digits of a migration's name:
// 2026-11-23-130000-0000_add_task_due_moved gives 202611231300000000. All have the same length, so
// ORDER BY version, which compares text, also sorts them by time.
const char* const versions[] = { "202611181200000000", "202611201300000000", "202611221200000000", "202611231200000000",
    "202611231300000000", "202611231500000000", "202612131200000000", "202612141200000000" };

// Each version is followed by a space, the last one too, so the result compares directly with
// all_versions() and a test can append one more version to the expected text.
std::string recorded(Database& d) {
    std::string list;
    database::Query query { "versions", "SELECT version FROM __brindlow_migrations ORDER BY version",
        database::Cache::none };
    ok(d.db.load(query, {}, [&](database::Row& row) -> database::Result<void> {
        list += ok(row.text()) + " ";
        return {};
    }));
    return list;
}

// What recorded() gives for a file that has every migration and nothing else.
std::string all_versions() {
    std::string list;
    for (const char* v : versions)
        list += std::string(v) + " ";
    return list;
}

// The schema as a file had it after the first three migrations, with the bookkeeping of that time.
const char* const through_third = R"(
CREATE TABLE __brindlow_migrations (version VARCHAR(50) PRIMARY KEY NOT NULL,
    run_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE goals (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, color TEXT NOT NULL, position INTEGER NOT NULL,
    archived BOOLEAN NOT NULL, updated_at TIMESTAMP NOT NULL, deleted BOOLEAN NOT NULL, dirty BOOLEAN NOT NULL);
CREATE TABLE tasks (id TEXT PRIMARY KEY NOT NULL, goal_id TEXT NOT NULL, routine_id TEXT, title TEXT NOT NULL,
    day DATE NOT NULL, position INTEGER NOT NULL, completed_at TIMESTAMP, updated_at TIMESTAMP NOT NULL,
    deleted BOOLEAN NOT NULL, dirty BOOLEAN NOT NULL);
CREATE INDEX tasks_day ON tasks (day);
CREATE TABLE entries (id TEXT PRIMARY KEY NOT NULL, task_id TEXT NOT NULL, started_at TIMESTAMP NOT NULL,
    ended_at TIMESTAMP, updated_at TIMESTAMP NOT NULL, deleted BOOLEAN NOT NULL, dirty BOOLEAN NOT NULL);
CREATE INDEX entries_started_at ON entries (started_at);
CREATE TABLE routines (id TEXT PRIMARY KEY NOT NULL, goal_id TEXT NOT NULL, title TEXT NOT NULL,
    weekday SMALLINT NOT NULL, variants TEXT NOT NULL, next_variant INTEGER NOT NULL, position INTEGER NOT NULL,
    updated_at TIMESTAMP NOT NULL, deleted BOOLEAN NOT NULL, dirty BOOLEAN NOT NULL);
CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);
ALTER TABLE goals ADD COLUMN description TEXT NOT NULL DEFAULT '';
ALTER TABLE tasks ADD COLUMN description TEXT NOT NULL DEFAULT '';
INSERT INTO __brindlow_migrations (version) VALUES
    ('202611181200000000'), ('202611201300000000'), ('202611221200000000'), ('209912310000000000');
INSERT INTO goals VALUES ('11111111-1111-4111-8111-111111111111', 'Study', '#3366ff', 0, 0, '2026-11-21 09:00:00', 0, 1,
    'Goal text');
INSERT INTO tasks VALUES ('22222222-2222-4222-8222-222222222222', '11111111-1111-4111-8111-111111111111', NULL, 'Read',
    '2026-11-22', 0, NULL, '2026-11-22 08:00:00.250', 0, 1, 'Task text');
INSERT INTO entries VALUES ('33333333-3333-4333-8333-333333333333', '22222222-2222-4222-8222-222222222222',
    '2026-11-22 08:00:00', '2026-11-22 09:00:00', '2026-11-22 09:00:00', 0, 0);
INSERT INTO routines VALUES ('44444444-4444-4444-8444-444444444440', '11111111-1111-4111-8111-111111111111', 'Mon',
    0, 'a' || char(10) || 'b', 3, 0, '2026-11-22 08:00:00', 0, 0);
INSERT INTO routines VALUES ('44444444-4444-4444-8444-444444444443', '11111111-1111-4111-8111-111111111111', 'Thu',
    3, '', 0, 1, '2026-11-22 08:00:00', 0, 0);
INSERT INTO routines VALUES ('44444444-4444-4444-8444-444444444446', '11111111-1111-4111-8111-111111111111', 'Sun',
    6, '', 0, 2, '2026-11-22 08:00:00', 0, 0);
INSERT INTO preferences VALUES ('theme', '2');
)";

// Pairs the program's migrations with the list above by position, so one that is inserted, dropped
// or reordered shows here. The sizes are asserted first because the loop indexes all() by the
// length of versions.
TEST(Migrations, VersionsComeFromTheNames) {
    ASSERT_EQ(database::migrations::all().size(), std::size(versions));
    for (std::size_t i = 0; i < std::size(versions); ++i)
        EXPECT_EQ(database::migrations::version(database::migrations::all()[i].name), versions[i]);
}

// Constructing a Database already opens and so migrates a new file; the test only reads the
// result.
TEST(Migrations, NewFileGetsTheWholeSchema) {
    Database d;
    // An underscore is a wildcard in LIKE, so both are escaped: only names that really begin with
    // two of them, like the bookkeeping table, are left out.
    EXPECT_EQ(d.scalar("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table'"
                       " AND name NOT LIKE '\\_\\_%' ESCAPE '\\' ORDER BY name)"),
        "entries goals preferences routines tasks");
    // The indexes SQLite makes by itself for a PRIMARY KEY have no SQL text, so sql IS NOT NULL
    // leaves those made by CREATE INDEX.
    EXPECT_EQ(
        d.scalar("SELECT group_concat(name || ':' || tbl_name, ' ') FROM (SELECT name, tbl_name FROM sqlite_master"
                 " WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"),
        "entries_running:entries entries_started_at:entries entries_task_id:entries tasks_day:tasks"
        " tasks_open_day:tasks");
    EXPECT_EQ(recorded(d), all_versions());
    // Columns in their physical order, with the nullable ones marked.
    const std::pair<const char*, const char*> tables[] = {
        { "goals", "id name color position archived updated_at deleted dirty description" },
        { "tasks",
            "id goal_id routine_id? title day position completed_at? updated_at deleted dirty description due? "
            "due_early due_moved" },
        { "entries", "id task_id started_at ended_at? updated_at deleted dirty" },
        { "routines",
            "id goal_id title weekday variants next_variant position updated_at deleted dirty repeat weekdays day?" },
        { "preferences", "key value" },
    };
    for (const auto& [table, columns] : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(d.scalar(std::string("SELECT group_concat(name || CASE WHEN \"notnull\" THEN '' ELSE '?' END, ' ')"
                                       " FROM pragma_table_info('")
                      + table + "')"),
            columns);
    }

    // Opening again applies nothing.
    d.db = d.open();
    // A failing second run would already have thrown in Database::open; the equal list shows that
    // no version was added or lost.
    EXPECT_EQ(recorded(d), all_versions());
}

// Rows written under the old schema must read back through the current statements, with the newer
// columns filled in. The file also records 209912310000000000, which is none of the program's
// versions: it must neither stop the upgrade nor vanish.
TEST(Migrations, OldFileUpgradesInPlace) {
    Database d;
    {
        // Start over with a file from the time of the third migration.
        d.db = ok(database::Connection::open(d.folder.file("old.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        // The script creates its tables without IF NOT EXISTS and so needs an empty file. That is
        // why the file is opened through Connection here: manager::open would have made the schema
        // already.
        d.run(through_third);
        auto upgraded = database::manager::open(d.folder.file("old.sqlite"));
        ASSERT_TRUE(upgraded) << upgraded.error().message;
        // Until this move d.db still holds the first connection, so the upgrade runs while another
        // connection to the same file is open.
        d.db = std::move(*upgraded);
    }
    EXPECT_EQ(recorded(d), all_versions() + "209912310000000000 ");

    // required() turns a missing row into an error, so ok() throws instead of the test reading an
    // empty optional.
    auto goal = ok(database::required(database::statements::goal_query(d.db, "11111111-1111-4111-8111-111111111111")));
    EXPECT_EQ(goal.description, "Goal text");
    EXPECT_TRUE(goal.dirty);

    auto task = ok(database::required(database::statements::task_query(d.db, "22222222-2222-4222-8222-222222222222")));
    EXPECT_EQ(task.description, "Task text");
    // The stored row is older than these columns, so the values come from the migrations: no due
    // day and both flags false.
    EXPECT_EQ(task.due, std::nullopt);
    EXPECT_FALSE(task.due_early);
    EXPECT_FALSE(task.due_moved);
    EXPECT_EQ(task.updated_at, at("2026-11-22 08:00:00.250"));

    EXPECT_EQ(ok(database::statements::task_entries_query(d.db, task.id)).size(), 1u);
    EXPECT_EQ(ok(database::statements::preference_query(d.db, "theme")), "2");

    auto routines = ok(database::manager::routines::list(d.db));
    ASSERT_EQ(routines.size(), 3u);
    // The old weekday number n becomes the bit 1 << n, counted from Monday: 0 gives 1, 3 gives 8
    // and 6 gives 64. The rows have positions 0, 1 and 2, so the list comes in the order of bits.
    const std::int16_t bits[] = { 1, 8, 64 };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(routines[i].title);
        EXPECT_EQ(routines[i].weekdays, bits[i]);
        EXPECT_EQ(routines[i].repeat, 0);
        EXPECT_EQ(routines[i].day, std::nullopt);
    }
    // The line break, written as char(10) in the script, is kept, and so is the counter 3,
    // although the text holds just two lines.
    EXPECT_EQ(routines[0].variants, "a\nb");
    EXPECT_EQ(routines[0].next_variant, 3);
}

// Every migration stands or falls by itself. The script records three versions; opening applies
// the fourth, which stays, then fails in the fifth because its column is already there.
TEST(Migrations, FailureKeepsEarlierMigrationsAndRollsBackItsOwn) {
    Folder folder;
    const auto path = folder.file("broken.sqlite");
    {
        auto db = ok(database::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        // Recorded through the fourth, but the fifth one's column already exists.
        ok(db.batch(
            std::string(through_third) + "ALTER TABLE tasks ADD COLUMN due_moved BOOLEAN NOT NULL DEFAULT FALSE;"));
    }
    auto opened = database::manager::open(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message,
        "Failed to run pending database migrations: 2026-11-23-130000-0000_add_task_due_moved: "
        "duplicate column name: due_moved");

    // Opened through Connection again, since manager::open would run into the same failing
    // migration. recorded() is no help either: it needs a Database, which migrates a file of its
    // own.
    auto db = ok(database::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    std::string list;
    ok(db.load({ "versions", "SELECT version FROM __brindlow_migrations ORDER BY version", database::Cache::none },
        {}, [&](database::Row& row) -> database::Result<void> {
            list += ok(row.text()) + " ";
            return {};
        }));
    // 202611231200000000 was not in the script, so the fourth migration was committed.
    // 202611231300000000 and the later ones are absent, so the failed one left no record.
    EXPECT_EQ(list, "202611181200000000 202611201300000000 202611221200000000 202611231200000000 209912310000000000 ");
}

} // namespace
