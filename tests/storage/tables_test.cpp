/*
 * Tests the statements and manager functions for goals, tasks, entries and routines against a
 * migrated database. Four adapter structs give the tables one set of static functions, through
 * which the typed tests check the sync rules for each table: a received row wins if it is newer,
 * and a pushed row turns clean only if it was not saved again since. The plain tests cover what
 * differs between tables, such as order, filters, optional values, stamping on save and the
 * statement cache. Each test makes its own Database, so no rows carry over; t0 is the common base
 * for times, and uuid_of turns short names into ids.
 */
#include "app/src/database/statements.h"
#include "shared/clock.h"
#include "storage.h"

#include <chrono>
#include <map>
#include <tuple>

using namespace storage_test;
using namespace std::chrono_literals;
namespace statements = database::statements;
namespace manager = database::manager;

namespace {

// Parsed while the program starts, before any test runs. It has whole seconds, so a test can step
// off it by as little as a nanosecond in either direction.
const auto t0 = at("2026-11-23 15:00:00");

// The four synced tables behind one interface, so their sync bookkeeping is tested alike.
struct Goals {
    using Record = models::Goal;
    // The id is derived from the name, so the same name reaches the same row in make, find and
    // clean. Fields not set here keep the model's defaults.
    static Record make(std::string name, shared::Timestamp updated_at, std::string mark, bool dirty) {
        return {
            .id = uuid_of(name), .name = std::move(mark), .color = "#000000", .updated_at = updated_at, .dirty = dirty
        };
    }
    // The field that tells which version of a row is stored: the tests write different marks under
    // one id and look at which one is left.
    static std::string mark(const Record& r) { return r.name; }
    // Writes the record as given, with its own updated_at and dirty flag. The managers' save
    // functions overwrite both, so the sync tests cannot set up their rows with those.
    static void store(database::Connection& db, const Record& r) { ok(statements::goal_replace(db, r)); }
    static database::Result<void> pull(database::Connection& db, std::vector<Record> r) {
        return manager::goals::pull(db, std::move(r));
    }
    static std::optional<Record> find(database::Connection& db, const std::string& name) {
        return ok(statements::goal_query(db, uuid_of(name)));
    }
    // Takes the updated_at that was pushed and returns the number of rows made clean, 0 or 1 for a
    // single id.
    static std::int64_t clean(database::Connection& db, const std::string& name, shared::Timestamp at) {
        return ok(statements::goal_clean_update(db, uuid_of(name), at));
    }
    static void all_dirty(database::Connection& db) { ok(statements::goals_dirty_update(db)); }
};

// Every task names the goal "g", which need not be in the database: the tests store tasks without
// it.
struct Tasks {
    using Record = models::Task;
    static Record make(std::string name, shared::Timestamp updated_at, std::string mark, bool dirty) {
        return { .id = uuid_of(name),
            .goal_id = uuid_of("g"),
            .title = std::move(mark),
            .day = day(2026, 11, 23),
            .updated_at = updated_at,
            .dirty = dirty };
    }
    static std::string mark(const Record& r) { return r.title; }
    static void store(database::Connection& db, const Record& r) { ok(statements::task_replace(db, r)); }
    static database::Result<void> pull(database::Connection& db, std::vector<Record> r) {
        return manager::tasks::pull(db, std::move(r));
    }
    static std::optional<Record> find(database::Connection& db, const std::string& name) {
        return ok(statements::task_query(db, uuid_of(name)));
    }
    static std::int64_t clean(database::Connection& db, const std::string& name, shared::Timestamp at) {
        return ok(statements::task_clean_update(db, uuid_of(name), at));
    }
    static void all_dirty(database::Connection& db) { ok(statements::tasks_dirty_update(db)); }
};

struct Entries {
    using Record = models::Entry;
    // The mark names the entry's task.
    static Record make(std::string name, shared::Timestamp updated_at, std::string mark, bool dirty) {
        // Without ended_at the entry counts as running until a test gives it an end.
        return {
            .id = uuid_of(name), .task_id = uuid_of(mark), .started_at = t0, .updated_at = updated_at, .dirty = dirty
        };
    }
    // Gives the UUID made from the mark and not the word itself, which is why the tests compare
    // through marked().
    static std::string mark(const Record& r) { return r.task_id; }
    static void store(database::Connection& db, const Record& r) { ok(statements::entry_replace(db, r)); }
    static database::Result<void> pull(database::Connection& db, std::vector<Record> r) {
        return manager::entries::pull(db, std::move(r));
    }
    // Searches the dirty entries first and then all those started since the epoch. The second list
    // leaves deleted entries out, so an entry that is both deleted and clean is not found.
    static std::optional<Record> find(database::Connection& db, const std::string& name) {
        for (auto& entry : ok(statements::dirty_entries_query(db)))
            if (entry.id == uuid_of(name))
                return entry;
        for (auto& entry : ok(manager::entries::since(db, shared::Timestamp {})))
            if (entry.id == uuid_of(name))
                return entry;
        return std::nullopt;
    }
    static std::int64_t clean(database::Connection& db, const std::string& name, shared::Timestamp at) {
        return ok(statements::entry_clean_update(db, uuid_of(name), at));
    }
    static void all_dirty(database::Connection& db) { ok(statements::entries_dirty_update(db)); }
};

struct Routines {
    using Record = models::Routine;
    // The weekdays value 1 is the bit for Monday, the same one the migration gives to weekday 0.
    static Record make(std::string name, shared::Timestamp updated_at, std::string mark, bool dirty) {
        return { .id = uuid_of(name),
            .goal_id = uuid_of("g"),
            .title = std::move(mark),
            .updated_at = updated_at,
            .dirty = dirty,
            .weekdays = 1 };
    }
    static std::string mark(const Record& r) { return r.title; }
    static void store(database::Connection& db, const Record& r) { ok(statements::routine_replace(db, r)); }
    static database::Result<void> pull(database::Connection& db, std::vector<Record> r) {
        return manager::routines::pull(db, std::move(r));
    }
    static std::optional<Record> find(database::Connection& db, const std::string& name) {
        return ok(statements::routine_query(db, uuid_of(name)));
    }
    static std::int64_t clean(database::Connection& db, const std::string& name, shared::Timestamp at) {
        return ok(statements::routine_clean_update(db, uuid_of(name), at));
    }
    static void all_dirty(database::Connection& db) { ok(manager::routines::mark_all_dirty(db)); }
};

// Holds nothing itself; each typed test opens its own Database and reaches its table through
// TypeParam.
template <class Table> class SyncedTable : public testing::Test { };

// The mark a row made with `mark` reads back with.
template <class T> std::string marked(const std::string& mark) {
    // Sends the mark through make and mark and so gives what a stored row will show: "local" stays
    // "local" for a goal, but becomes uuid_of("local") for an entry. The name, time and flag do
    // not affect the result.
    return T::mark(T::make("any", t0, mark, false));
}
using AllTables = testing::Types<Goals, Tasks, Entries, Routines>;
// Runs each TYPED_TEST once per adapter. Another synced table joins by an adapter with the same
// static functions, added to AllTables.
TYPED_TEST_SUITE(SyncedTable, AllTables);

// The received row is clean and has the time t0; each case places the stored row before, at or
// after it. Only a strictly older row is replaced, and then even an unsent local change is lost.
// At equal times the local row stays with its dirty flag, so receiving the same row twice changes
// nothing.
TYPED_TEST(SyncedTable, PullKeepsTheLastWriter) {
    using T = TypeParam;
    struct Case {
        const char* name;
        std::optional<std::chrono::nanoseconds> stored; // updated_at of the stored row relative to the received
        bool stored_dirty;
        bool replaced;
        bool dirty_after;
    };
    // For example, a dirty row at t0 - 1us becomes "received" at t0 and clean, while a dirty row
    // at t0 + 1ns stays "local" and dirty. The last case also needs the file to keep single
    // nanoseconds, since the time read back must be exactly t0 + 1ns.
    const Case cases[] = {
        { "new row", std::nullopt, false, true, false },
        { "older clean row", -1s, false, true, false },
        { "older dirty row loses its change", -1us, true, true, false },
        { "equal dirty row", 0ns, true, false, true },
        { "equal clean row", 0ns, false, false, false },
        { "newer dirty row", 1ns, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Database d;
        if (c.stored)
            T::store(d.db, T::make("x", t0 + *c.stored, "local", c.stored_dirty));
        ok(T::pull(d.db, { T::make("x", t0, "received", false) }));
        auto row = T::find(d.db, "x");
        ASSERT_TRUE(row);
        EXPECT_EQ(T::mark(*row), marked<T>(c.replaced ? "received" : "local"));
        // The stored offset is read only where replaced is false, so a case without a stored row
        // has to be marked as replaced.
        EXPECT_EQ(row->updated_at, c.replaced ? t0 : t0 + *c.stored);
        EXPECT_EQ(row->dirty, c.dirty_after);
    }
}

// A pull is not undone as a whole: the row before the refused one stays, and the one after it is
// not written.
TYPED_TEST(SyncedTable, PullStopsAtTheFirstError) {
    using T = TypeParam;
    Database d;
    // One script sets a trigger on all four tables, so it serves every adapter. The trigger on
    // entries compares with uuid_of("bad"), because that is what the mark becomes in task_id.
    d.run(
        "CREATE TRIGGER refuse BEFORE INSERT ON goals WHEN NEW.name = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_tasks BEFORE INSERT ON tasks WHEN NEW.title = 'bad' BEGIN SELECT RAISE(ABORT, "
        "'refused'); END;"
        "CREATE TRIGGER refuse_entries BEFORE INSERT ON entries WHEN NEW.task_id = '"
        + uuid_of("bad")
        + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
          "CREATE TRIGGER refuse_routines BEFORE INSERT ON routines WHEN NEW.title = 'bad' BEGIN SELECT RAISE(ABORT, "
          "'refused'); END;");
    auto pulled = T::pull(
        d.db, { T::make("a", t0, "first", false), T::make("b", t0, "bad", false), T::make("c", t0, "third", false) });
    ASSERT_FALSE(pulled);
    // The trigger's own text arrives with nothing put before it.
    EXPECT_EQ(pulled.error().message, "refused");
    EXPECT_TRUE(T::find(d.db, "a"));
    EXPECT_FALSE(T::find(d.db, "c"));
}

// Clearing the flag depends on the time that was pushed. The row has t0, so a push of t0 - 1ns
// changes 0 rows and a push of t0 changes 1. Without that condition, a change saved while a push
// was under way would be marked as sent and not go out.
TYPED_TEST(SyncedTable, CleanUpdateNeedsThePushedTime) {
    using T = TypeParam;
    Database d;
    T::store(d.db, T::make("x", t0, "local", true));
    EXPECT_EQ(T::clean(d.db, "x", t0 - 1ns), 0); // saved again after the push: stays dirty
    EXPECT_TRUE(T::find(d.db, "x")->dirty);
    EXPECT_EQ(T::clean(d.db, "x", t0), 1);
    EXPECT_FALSE(T::find(d.db, "x")->dirty);

    // A deleted row must be marked dirty as well, since a deletion has to reach the other side
    // like any other change.
    auto gone = T::make("y", t0, "deleted", false);
    gone.deleted = true;
    T::store(d.db, gone);
    T::all_dirty(d.db);
    EXPECT_TRUE(T::find(d.db, "x")->dirty);
    // Counts x and y; the three tables not under test are empty. UNION ALL matters here: a plain
    // UNION would fold the two equal values into one and give 1.
    EXPECT_EQ(d.scalar("SELECT SUM(dirty) FROM (SELECT dirty FROM goals UNION ALL SELECT dirty FROM tasks UNION ALL"
                       " SELECT dirty FROM entries UNION ALL SELECT dirty FROM routines)"),
        "2");
}

// Times reach the file in the one canonical form, so text comparison in the statements is time comparison.
TEST(Tables, TimesAreStoredCanonically) {
    Database d;
    ok(manager::tasks::pull(d.db, { Tasks::make("x", t0 + 500ms, "received", false) }));
    // Half a second is written with three digits, while a whole second, as below, has no fraction
    // at all.
    EXPECT_EQ(d.scalar("SELECT updated_at FROM tasks"), "2026-11-23 15:00:00.500");
    // A newer time with fewer digits still wins.
    ok(manager::tasks::pull(d.db, { Tasks::make("x", t0 + 1s, "newer", false) }));
    // Compared as text, 15:00:01 and 15:00:00.500 already differ in the last digit of the seconds,
    // before the fraction is reached, so the shorter text still counts as later.
    EXPECT_EQ(d.scalar("SELECT updated_at || ' ' || title FROM tasks"), "2026-11-23 15:00:01 newer");
}

// Clears the optional fields once through save and once through pull. Either way an absent value
// must overwrite the one in the file and not leave it standing.
TEST(Tables, AbsentOptionalsAreNull) {
    Database d;
    auto task = Tasks::make("t", t0, "task", true);
    task.routine_id = uuid_of("r");
    task.due = day(2026, 11, 30);
    task.completed_at = t0;
    ok(manager::tasks::save(d.db, task));
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this text appears only if
    // all three columns are set.
    EXPECT_EQ(d.scalar("SELECT routine_id || due || completed_at FROM tasks"),
        uuid_of("r") + "2026-11-302026-11-23 15:00:00");
    task.routine_id.reset();
    task.due.reset();
    task.completed_at.reset();
    ok(manager::tasks::save(d.db, task));
    // quote() turns NULL into the word NULL; without it the joined result would be a single NULL
    // that does not tell which columns are empty.
    EXPECT_EQ(d.scalar("SELECT quote(routine_id) || quote(due) || quote(completed_at) FROM tasks"), "NULLNULLNULL");
    auto stored = *Tasks::find(d.db, "t");
    EXPECT_EQ(stored.routine_id, std::nullopt);
    EXPECT_EQ(stored.due, std::nullopt);
    EXPECT_EQ(stored.completed_at, std::nullopt);

    // A newer received row without the optional values clears them too.
    auto routine = Routines::make("r", t0, "routine", false);
    routine.day = day(2026, 12, 9);
    auto entry = Entries::make("e", t0, "task", false);
    entry.ended_at = t0 + 1h;
    task.due = day(2026, 12, 1);
    ok(manager::routines::save(d.db, routine));
    ok(manager::entries::save(d.db, entry));
    ok(manager::tasks::save(d.db, task));
    routine.day.reset();
    entry.ended_at.reset();
    task.due.reset();
    // save has just stamped the rows with the clock's time, so the received ones need a later time
    // to win. With t0 they could lose, and the old values would stay.
    routine.updated_at = entry.updated_at = task.updated_at = at("2100-01-01 00:00:00");
    ok(manager::routines::pull(d.db, { routine }));
    ok(manager::entries::pull(d.db, { entry }));
    ok(manager::tasks::pull(d.db, { task }));
    EXPECT_EQ(d.scalar("SELECT quote(day) FROM routines"), "NULL");
    EXPECT_EQ(d.scalar("SELECT quote(ended_at) FROM entries"), "NULL");
    EXPECT_EQ(d.scalar("SELECT quote(due) FROM tasks"), "NULL");
    EXPECT_EQ(ok(manager::entries::running(d.db))->id, uuid_of("e")); // a finished entry runs again
}

// The records are handed over clean and with t0, and must come back dirty with the clock's time:
// save goes by neither of the caller's two values.
TEST(Tables, SaveStampsAndMarksDirty) {
    Database d;
    const auto now = at("2026-12-01 08:30:00.5");
    shared::set_clock([&] { return now; });
    ok(manager::tasks::save(d.db, Tasks::make("t", t0, "task", false)));
    ok(manager::entries::save(d.db, Entries::make("e", t0, "task", false)));
    ok(manager::routines::save(d.db, Routines::make("r", t0, "routine", false)));
    // The clock function refers to the local variable now, so it has to be taken out before the
    // test ends; otherwise a later save would call it after now is gone.
    shared::set_clock({});
    const auto task = *Tasks::find(d.db, "t");
    const auto entry = *Entries::find(d.db, "e");
    const auto routine = *Routines::find(d.db, "r");
    EXPECT_TRUE(task.dirty && entry.dirty && routine.dirty);
    EXPECT_EQ(task.updated_at, now);
    EXPECT_EQ(entry.updated_at, now);
    EXPECT_EQ(routine.updated_at, now);
}

TEST(Tables, GoalOrderAndFilters) {
    Database d;
    // The short id serves as the name too, so the lists below can be read as letters.
    auto goal = [&](const char* id, bool archived, std::int32_t position, bool deleted, bool dirty) {
        auto g = Goals::make(id, t0, id, dirty);
        g.archived = archived;
        g.position = position;
        g.deleted = deleted;
        Goals::store(d.db, g);
    };
    goal("A", false, 1, false, false);
    goal("B", true, 0, false, true);
    goal("C", false, 0, false, false);
    goal("D", false, 2, true, true);
    std::string order;
    for (const auto& g : ok(statements::goals_query(d.db)))
        order += g.name;
    // C and A come by their positions 0 and 1. B also has position 0 but is archived, and archived
    // goals follow the others. D is deleted and left out.
    EXPECT_EQ(order, "CAB");
    std::string dirty;
    for (const auto& g : ok(statements::dirty_goals_query(d.db)))
        dirty += g.name;
    // The order of the dirty list is not under test, so the letters are sorted before they are
    // compared.
    std::sort(dirty.begin(), dirty.end());
    // The deleted D is in the list, unlike in goals_query, so that its deletion can be sent.
    EXPECT_EQ(dirty, "BD");
    EXPECT_TRUE(ok(statements::goal_query(d.db, uuid_of("D"))));
    EXPECT_EQ(ok(statements::goal_query(d.db, uuid_of("Z"))), std::nullopt);
    // An unknown id is no error for the query itself, which gives an empty optional; required()
    // makes it one.
    auto missing = database::required(statements::goal_query(d.db, uuid_of("Z")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Record not found");
}

TEST(Tables, RoutineOrderAndFilters) {
    Database d;
    // Equal positions go by id: these ids sort as their letters.
    for (const auto& [name, position, deleted] : { std::tuple { "b", 0, false }, std::tuple { "a", 1, false },
             std::tuple { "c", 0, false }, std::tuple { "d", 0, true } }) {
        // The letter is the last hexadecimal digit of a complete UUID, so uuid_of keeps the text
        // as it is. An id derived from a short name would sort in no foreseeable place.
        auto r = Routines::make(std::string("00000000-0000-4000-8000-00000000000") + name, t0, name, true);
        r.position = position;
        r.deleted = deleted;
        Routines::store(d.db, r);
    }
    std::string order;
    for (const auto& r : ok(manager::routines::list(d.db)))
        order += r.title;
    // b and c share position 0 and go by id, then a follows with position 1. The deleted d is left
    // out here but counts among the four dirty rows below.
    EXPECT_EQ(order, "bca");
    EXPECT_EQ(ok(manager::routines::dirty(d.db)).size(), 4u);
}

// Stores tasks around 2026-11-23, the day taken as today, and later adds four with due days to the
// same table, so the checks after that see both groups.
TEST(Tables, TaskQueries) {
    Database d;
    struct Row {
        const char* id;
        shared::Day day;
        std::int32_t position;
        bool completed;
        bool deleted;
        // Null for a task that belongs to no routine.
        const char* routine;
    };
    const Row rows[] = {
        { "early", day(2026, 11, 20), 1, false, false, "r" },
        { "earlier", day(2026, 11, 19), 5, false, false, nullptr },
        { "early-done", day(2026, 11, 20), 0, true, false, "r" },
        { "early-gone", day(2026, 11, 20), 0, false, true, "r" },
        { "today-2", day(2026, 11, 23), 2, false, false, "r" },
        { "today-1", day(2026, 11, 23), 1, true, false, nullptr },
        { "today-gone", day(2026, 11, 23), 0, false, true, nullptr },
        { "late", day(2026, 11, 25), 0, false, false, "r" },
        { "late-done", day(2026, 11, 24), 0, true, false, nullptr },
    };
    for (const auto& r : rows) {
        auto task = Tasks::make(r.id, t0, r.id, false);
        task.day = r.day;
        task.position = r.position;
        task.deleted = r.deleted;
        if (r.completed)
            task.completed_at = t0;
        if (r.routine)
            task.routine_id = uuid_of(r.routine);
        Tasks::store(d.db, task);
    }
    // Named by their ids: the open-task queries read no titles.
    auto ids = [](const std::vector<models::Task>& tasks) {
        std::string list;
        // An id cannot be turned back into its name, so each known name is hashed and compared. A
        // task whose name is not in this list adds nothing to the text, so a new row has to be
        // named here before an expectation can show it.
        for (const auto& t : tasks)
            for (const auto* name : { "earlier", "early", "today-1", "today-2", "early-done", "due-today", "due-early",
                     "due-tomorrow" })
                if (t.id == uuid_of(name))
                    list.append(name).append(" ");
        return list;
    };
    const auto today = day(2026, 11, 23);
    const auto before = ok(statements::open_tasks_before_query(d.db, today));
    // The day decides before the position: "earlier" on the 19th has position 5 and still precedes
    // "early" on the 20th with position 1. The done task of the 20th is left out, and so is
    // today's open one.
    EXPECT_EQ(ids(before), "earlier early ");
    EXPECT_EQ(before.front().title, "") << "the open-task queries read no titles";
    // Of the open tasks after today, those whose due day may have come (a day early, when so marked).
    std::int32_t position = 0;
    // All four stand on the 26th, after today, so it is their due values that matter to the query.
    for (const auto& [id, due, early, moved] : { std::tuple("due-today", day(2026, 11, 23), false, false),
             std::tuple("due-early", day(2026, 11, 24), true, false), std::tuple("due-tomorrow", day(2026, 11, 24), false, false),
             std::tuple("due-moved", day(2026, 11, 20), false, true) }) {
        auto task = Tasks::make(id, t0, id, false);
        task.day = day(2026, 11, 26);
        task.due = due;
        task.due_early = early;
        task.due_moved = moved;
        task.position = position++;
        Tasks::store(d.db, task);
    }
    // The task due on the 24th comes back with the early mark and without it, so being in this
    // list does not by itself mean that a task is due today.
    EXPECT_EQ(ids(ok(statements::due_tasks_after_query(d.db, today))), "due-today due-early due-tomorrow ");
    // Both ends belong to the range, so today to today gives one day. Done tasks are included:
    // today-1 is completed.
    EXPECT_EQ(ids(ok(statements::tasks_between_query(d.db, today, today))), "today-1 today-2 ");
    EXPECT_EQ(ids(ok(statements::tasks_between_query(d.db, day(2026, 11, 19), day(2026, 11, 20)))),
        "earlier early-done early ");
    // Five stored tasks belong to "r"; the done one and the deleted one do not count, which leaves
    // early, today-2 and late.
    EXPECT_EQ(ok(statements::open_routine_tasks_count_query(d.db, uuid_of("r"))), 3);
    EXPECT_EQ(ok(statements::open_routine_tasks_count_query(d.db, uuid_of("none"))), 0);
    // A deleted task still exists for this query, and task_query finds it too; only an id that was
    // not stored gives false.
    EXPECT_TRUE(ok(statements::task_exists_query(d.db, uuid_of("today-gone"))));
    EXPECT_FALSE(ok(statements::task_exists_query(d.db, uuid_of("nothing"))));
    EXPECT_TRUE(ok(statements::task_query(d.db, uuid_of("today-gone"))));
    // Nine tasks from the table above and the four with due days, deleted ones included.
    EXPECT_EQ(ok(statements::all_tasks_query(d.db)).size(), std::size(rows) + 4);
    EXPECT_TRUE(ok(statements::dirty_tasks_query(d.db)).empty());
}

TEST(Tables, EntryQueries) {
    Database d;
    auto entry = [&](const char* id, const char* task, shared::Timestamp start, std::optional<shared::Timestamp> end,
                     bool deleted) {
        auto e = Entries::make(id, t0, task, false);
        e.started_at = start;
        e.ended_at = end;
        e.deleted = deleted;
        Entries::store(d.db, e);
    };
    EXPECT_EQ(ok(manager::entries::running(d.db)), std::nullopt);
    // Starts one nanosecond before t0 so that the lower bound of since() is tested exactly: this
    // entry is left out and the one at t0 is in.
    entry("before", "t", t0 - 1ns, t0 + 1h, false);
    entry("exact", "t", t0, t0 + 1h, false);
    EXPECT_EQ(ok(manager::entries::running(d.db)), std::nullopt);
    entry("running-early", "t", t0 + 2h, std::nullopt, false);
    entry("running-late", "u", t0 + 3h, std::nullopt, false);
    entry("running-gone", "t", t0 + 4h, std::nullopt, true);
    entry("done-gone", "t", t0 + 1h, t0 + 2h, true);

    // Holds just the entries the queries below may return. at() throws for any other id, so a
    // deleted entry in a result fails the test.
    const std::map<std::string, std::string> names { { uuid_of("before"), "before" }, { uuid_of("exact"), "exact" },
        { uuid_of("running-early"), "running-early" }, { uuid_of("running-late"), "running-late" } };
    // With two entries running, the one that started last is taken. running-gone started later
    // still, but it is deleted.
    EXPECT_EQ(ok(manager::entries::running(d.db))->id, uuid_of("running-late"));
    std::string since;
    for (const auto& e : ok(manager::entries::since(d.db, t0)))
        since += names.at(e.id) + " ";
    EXPECT_EQ(since, "exact running-early running-late ");
    std::string of_task;
    for (const auto& e : ok(statements::task_entries_query(d.db, uuid_of("t"))))
        of_task += names.at(e.id) + " ";
    // Compares the length only, so the three names may come in any order.
    EXPECT_EQ(of_task.size(), std::string("before exact running-early ").size());
    EXPECT_NE(of_task.find("running-early"), std::string::npos);
    EXPECT_EQ(of_task.find("gone"), std::string::npos);
}

TEST(Tables, StatementsAreCachedAsIntended) {
    Database d;
    // Opening the database may have cached statements already, so the counts are taken relative to
    // this one.
    const auto start = d.db.cached();
    // The second and third rounds use the same four texts again and so add nothing to the cache.
    for (int i = 0; i < 3; ++i) {
        ok(statements::goals_query(d.db));
        ok(statements::preference_query(d.db, "theme"));
        ok(statements::goal_upsert(d.db, Goals::make("g", t0, "g", false)));
        ok(statements::goal_clean_update(d.db, uuid_of("g"), t0));
    }
    EXPECT_EQ(d.db.cached(), start + 4); // the list, the preference, the upsert and the clean update
    auto task = Tasks::make("t", t0, "t", false);
    ok(statements::task_replace(d.db, task));
    ok(statements::task_replace(d.db, task));
    // With due set, the replace has a different SQL text than with due absent. The second call
    // reused the first statement and the third adds another, so 4 + 2 = 6.
    task.due = day(2026, 12, 1);
    ok(statements::task_replace(d.db, task));
    EXPECT_EQ(d.db.cached(), start + 6); // one per text of the replace
}

} // namespace
