#include "app/src/database/statements.h"
#include "app/src/models/routine_sync.h"
#include "app/src/sync/cycle.h"
#include "tests/storage/storage.h"
#include "tests/sync/server.h"

#include <gtest/gtest.h>

namespace {

namespace sync = app::sync;
namespace statements = database::statements;
using storage_test::at;
using storage_test::ok;

const std::string goal_a = "00000000-0000-4000-8000-00000000000a";
const std::string goal_b = "00000000-0000-4000-8000-00000000000b";
const std::string task_a = "00000000-0000-4000-8000-0000000000a1";
const std::string t0 = "2024-03-01 10:00:00";
const std::string t1 = "2024-03-01 11:00:00";
const std::string t2 = "2024-03-01 12:00:00";

models::Goal goal(const std::string& id, const std::string& name, const std::string& updated, bool dirty) {
    models::Goal row;
    row.id = id;
    row.name = name;
    row.color = "#336699";
    row.updated_at = at(updated);
    row.dirty = dirty;
    return row;
}

models::Task task(const std::string& id, const std::string& title, const std::string& updated, bool dirty) {
    models::Task row;
    row.id = id;
    row.goal_id = goal_a;
    row.title = title;
    row.day = storage_test::day(2024, 3, 1);
    row.updated_at = at(updated);
    row.dirty = dirty;
    return row;
}

// One cycle as the engine runs it: collect, exchange, and merge only a decoded answer.
sync::Outcome<sync::Nothing> cycle(database::Connection& db, sync::Client& client, shared::Timestamp now) {
    std::int64_t cursor = 0;
    if (auto stored = ok(statements::preference_query(db, "cursor")))
        cursor = ok(database::manager::preferences::cursor(*stored));
    auto collected = ok(database::transaction(db, [&](auto& c) { return sync::collect(c, cursor); }));
    auto response = sync::exchange(client, collected.request);
    if (!response)
        return response.error();
    ok(database::transaction(db, [&](auto& c) { return sync::merge(c, collected.pushed, response.value(), now); }));
    return sync::Nothing {};
}

class Cycle : public ::testing::Test {
protected:
    storage_test::Database local;
    database::Connection& db = local.db;

    models::Goal stored_goal(const std::string& id) { return *ok(statements::goal_query(db, id)); }
};

TEST_F(Cycle, CollectsEveryDirtyRowWithTheCursor) {
    ok(statements::goal_replace(db, goal(goal_a, "dirty", t0, true)));
    ok(statements::goal_replace(db, goal(goal_b, "clean", t0, false)));
    auto removed = task(task_a, "removed", t0, true);
    removed.deleted = true;
    ok(statements::task_replace(db, removed));
    // A row whose id is not a UUID cannot be read, so it cannot travel.
    ok(statements::goal_replace(db, goal("not-a-uuid", "broken", t0, true)));

    auto collected = ok(sync::collect(db, 41));
    EXPECT_EQ(collected.request.cursor, 41);
    ASSERT_EQ(collected.request.changes.goals.size(), 1u);
    EXPECT_EQ(collected.request.changes.goals[0].name, "dirty");
    ASSERT_EQ(collected.request.changes.tasks.size(), 1u);
    EXPECT_TRUE(collected.request.changes.tasks[0].deleted);
    ASSERT_EQ(collected.pushed.goals.size(), 1u);
    EXPECT_EQ(collected.pushed.goals[0].id, goal_a);

    ok(sync::merge(db, collected.pushed, {}, at(t2)));
    EXPECT_FALSE(stored_goal(goal_a).dirty);
    EXPECT_EQ(local.scalar("SELECT dirty FROM goals WHERE id = 'not-a-uuid'"), "1");
}

TEST_F(Cycle, MergeKeepsTheNewerRow) {
    struct Case {
        std::string name;
        std::string local_time;
        bool local_dirty;
        std::string received_time;
        std::string expected_name;
        bool expected_dirty;
    };
    for (const auto& c : std::vector<Case> {
             { "older received, clean", t1, false, t0, "local", false },
             { "older received, dirty", t1, true, t0, "local", true },
             { "equal received, clean", t1, false, t1, "local", false },
             { "equal received, dirty", t1, true, t1, "local", true },
             { "newer received, clean", t1, false, t2, "received", false },
             { "newer received, dirty", t1, true, t2, "received", false },
         }) {
        SCOPED_TRACE(c.name);
        ok(statements::goal_replace(db, goal(goal_a, "local", c.local_time, c.local_dirty)));
        shared::sync::SyncResponse response;
        response.cursor = 7;
        response.changes.goals.push_back(*shared::sync::from(goal(goal_a, "received", c.received_time, false)));
        ok(sync::merge(db, {}, response, at(t2)));
        auto row = stored_goal(goal_a);
        EXPECT_EQ(row.name, c.expected_name);
        EXPECT_EQ(row.dirty, c.expected_dirty);
    }
    // A row that is new here is stored, not dirty.
    shared::sync::SyncResponse response;
    response.changes.tasks.push_back(*shared::sync::from(task(task_a, "new", t0, true)));
    ok(sync::merge(db, {}, response, at(t2)));
    auto row = ok(statements::task_query(db, task_a));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->dirty);
}

TEST_F(Cycle, ARowEditedDuringTheExchangeStaysDirty) {
    ok(statements::goal_replace(db, goal(goal_a, "first", t0, true)));
    ok(statements::goal_replace(db, goal(goal_b, "second", t0, true)));
    auto collected = ok(sync::collect(db, 0));
    ok(statements::goal_replace(db, goal(goal_b, "edited", t1, true)));
    ok(sync::merge(db, collected.pushed, {}, at(t2)));
    EXPECT_FALSE(stored_goal(goal_a).dirty);
    EXPECT_TRUE(stored_goal(goal_b).dirty);
    EXPECT_EQ(ok(sync::collect(db, 0)).request.changes.goals.size(), 1u);
}

// A routine whose weekday lies outside 0..6, which the server may send as any int16, is a value: the rest of the
// reply is stored and the cursor moves; the routine is stored, falls on no day and is pushed back as it came.
TEST_F(Cycle, ARoutineWithAWeekdayOutOfRangeIsStoredAndSentBackUnchanged) {
    sync_test::Server server;
    server.add_user("ada@example.org", "correct horse");
    sync::Client client(server.base(), server.session_for("ada@example.org").refresh_token);
    for (const std::int16_t weekday : { 9, 7, -1, 32767, -32768 }) {
        SCOPED_TRACE(weekday);
        local.run("DELETE FROM tasks; DELETE FROM routines; DELETE FROM preferences");
        shared::sync::SyncResponse reply;
        reply.cursor = 30 + weekday;
        reply.changes.tasks.push_back(*shared::sync::from(task(task_a, "received", t1, false)));
        shared::sync::Routine routine { .id = *shared::parse_uuid("00000000-0000-4000-8000-0000000000f2"),
            .goal_id = *shared::parse_uuid(goal_a),
            .title = "r",
            .weekday = weekday,
            .variants = { "a", "b" },
            .updated_at = at(t1) };
        reply.changes.routines.push_back(routine);
        server.script("POST", "/sync", { 200, shared::to_json(reply) });

        auto done = cycle(db, client, at(t2));
        ASSERT_TRUE(done) << sync::debug_text(done.error());
        EXPECT_EQ(ok(statements::preference_query(db, "cursor")), std::to_string(reply.cursor));
        EXPECT_EQ(ok(statements::task_query(db, task_a))->title, "received");
        const auto stored = ok(statements::routine_query(db, shared::uuid_text(routine.id)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->weekday, weekday);
        EXPECT_EQ(stored->weekdays, 0);
        for (int day = 14; day <= 20; ++day)
            EXPECT_FALSE(stored->on(storage_test::day(2026, 12, day)));

        ok(statements::routines_dirty_update(db));
        const auto pushed = ok(sync::collect(db, reply.cursor)).request.changes.routines;
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0], routine);
    }
}

TEST_F(Cycle, StoresTheCursorAndTheTimeOfTheSync) {
    struct Case {
        std::int64_t cursor;
        std::string now, cursor_text, synced_at;
    };
    for (const auto& c : std::vector<Case> {
             { 42, "2024-03-01 10:00:00", "42", "2024-03-01T10:00:00+00:00" },
             { -5, "2024-03-01 10:00:00.5", "-5", "2024-03-01T10:00:00.500+00:00" },
             { 0, "2024-03-01 10:00:00.000123", "0", "2024-03-01T10:00:00.000123+00:00" },
         }) {
        SCOPED_TRACE(c.cursor_text);
        ok(sync::merge(db, {}, { c.cursor, {} }, at(c.now)));
        EXPECT_EQ(ok(statements::preference_query(db, "cursor")), c.cursor_text);
        EXPECT_EQ(ok(statements::preference_query(db, "synced_at")), c.synced_at);
    }
}

// A pushed row that comes back ends as the clean update and then the received row leave it, whichever of the two
// changes it: the received row where it is newer than the stored one, else the stored row, clean where it was not
// saved again meanwhile.
TEST_F(Cycle, APushedRowThatComesBack) {
    struct Case {
        std::string name;
        std::string edited; // the time of a save during the exchange, or none
        std::string received;
        std::string expected_title;
        bool expected_dirty;
        bool dirty_flag_unreadable = false;
    };
    for (const auto& c : std::vector<Case> {
             { "newer", "", t1, "received", false },
             { "as new", "", t0, "pushed", false },
             { "saved again, received newer", t1, t2, "received", false },
             { "saved again, received older", t2, t1, "edited", true },
             // The clean update makes such a row decode, and the received row then replaces it.
             { "dirty flag unreadable", "", t1, "received", false, true },
         }) {
        SCOPED_TRACE(c.name);
        local.run("DELETE FROM tasks");
        ok(statements::task_replace(db, task(task_a, "pushed", t0, true)));
        auto collected = ok(sync::collect(db, 0));
        if (!c.edited.empty())
            ok(statements::task_replace(db, task(task_a, "edited", c.edited, true)));
        if (c.dirty_flag_unreadable)
            local.run("UPDATE tasks SET dirty = 'x'");
        shared::sync::SyncResponse response;
        response.changes.tasks.push_back(*shared::sync::from(task(task_a, "received", c.received, false)));
        testing::internal::CaptureStderr();
        ok(sync::merge(db, collected.pushed, response, at(t2)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(local.scalar("SELECT title || ' ' || dirty FROM tasks"),
            c.expected_title + " " + (c.expected_dirty ? "1" : "0"));
    }
}

// A merge reads through a larger page cache; the connection keeps its own size afterwards.
TEST_F(Cycle, MergeLeavesThePageCacheAsItWas) {
    ok(database::manager::set_cache(db, 128));
    shared::sync::SyncResponse response;
    response.changes.goals.push_back(*shared::sync::from(goal(goal_a, "received", t1, false)));
    ok(database::transaction(db, [&](auto& c) { return sync::merge(c, {}, response, at(t2)); }));
    EXPECT_EQ(local.scalar("PRAGMA cache_size"), "-128");
    EXPECT_EQ(stored_goal(goal_a).name, "received");
}

TEST_F(Cycle, AnAnswerThatDoesNotDecodeChangesNothing) {
    sync_test::Server server;
    server.add_user("ada@example.org", "correct horse");
    sync::Client client(server.base(), server.session_for("ada@example.org").refresh_token);
    ok(statements::goal_replace(db, goal(goal_a, "dirty", t0, true)));
    ok(statements::preference_replace(db, "cursor", "3"));
    for (std::string body : { R"({"cursor":"x","changes":{}})", "[]", R"({"cursor":9})" }) {
        SCOPED_TRACE(body);
        server.script("POST", "/sync", { 200, body });
        auto done = cycle(db, client, at(t2));
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), sync::Error::status(200));
        EXPECT_TRUE(stored_goal(goal_a).dirty);
        EXPECT_EQ(ok(statements::preference_query(db, "cursor")), "3");
        EXPECT_EQ(ok(statements::preference_query(db, "synced_at")), std::nullopt);
    }
}

// A stored row that does not decode is neither pushed nor replaced by a received row with its id: it stays as
// it is in the file, dirty, and is named once.
TEST_F(Cycle, UnreadableRowsStayOutOfThePushAndAreNeverOverwritten) {
    const std::string broken = "00000000-0000-4000-8000-0000000000b1";
    const std::string broken_entry = "00000000-0000-4000-8000-0000000000b2";
    ok(statements::task_replace(db, task(task_a, "fine", t0, true)));
    ok(statements::task_replace(db, task(broken, "broken", t0, true)));
    local.run("UPDATE tasks SET day = 'not-a-date' WHERE id = '" + broken + "'");
    local.run(
        "INSERT INTO entries VALUES ('" + broken_entry + "', '" + task_a + "', 'garbage', NULL, '" + t0 + "', 0, 1)");
    const auto stored_task
        = local.scalar("SELECT title || day || updated_at || dirty FROM tasks WHERE id = '" + broken + "'");
    const auto stored_entry
        = local.scalar("SELECT started_at || updated_at || dirty FROM entries WHERE id = '" + broken_entry + "'");

    testing::internal::CaptureStderr();
    auto collected = ok(sync::collect(db, 0));
    ASSERT_EQ(collected.request.changes.tasks.size(), 1u);
    EXPECT_EQ(shared::uuid_text(collected.request.changes.tasks[0].id), task_a);
    EXPECT_TRUE(collected.request.changes.entries.empty());

    // The server sends newer versions of both; neither replaces what is stored.
    shared::sync::SyncResponse response;
    response.cursor = 5;
    auto newer = task(broken, "received", t2, false);
    response.changes.tasks.push_back(*shared::sync::from(newer));
    models::Entry entry { .id = broken_entry, .task_id = task_a, .started_at = at(t1), .updated_at = at(t2) };
    response.changes.entries.push_back(*shared::sync::from(entry));
    ok(sync::merge(db, collected.pushed, response, at(t2)));
    ok(sync::collect(db, 5));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Skipped unreadable tasks row " + broken
            + ": Invalid date not-a-date\n"
              "Skipped unreadable entries row "
            + broken_entry + ": Invalid datetime garbage\n");

    EXPECT_EQ(
        local.scalar("SELECT title || day || updated_at || dirty FROM tasks WHERE id = '" + broken + "'"), stored_task);
    EXPECT_EQ(local.scalar("SELECT started_at || updated_at || dirty FROM entries WHERE id = '" + broken_entry + "'"),
        stored_entry);
    EXPECT_FALSE(ok(statements::task_query(db, task_a))->dirty);
    EXPECT_EQ(ok(statements::preference_query(db, "cursor")), "5");
}

// Every day and time of a reply at and just past the edges of the representable years, and in forms that name none,
// in every row of every table: a row holding one value beyond them (a four-digit year that its offset takes out of
// 0000..9999), or one that is not a day or time in the four-digit form (24:00, a second of 61, a signed or five-digit
// year, an offset of 24 hours, none or one of another form, month 00, February 30), is left out alone and named in
// one line on standard error, and the rest of the reply is merged and the cursor moves, cycle after cycle; one at the
// edge is merged, reads back unchanged and is sent back as the same instant in UTC.
TEST_F(Cycle, RepliesAtAndPastTheEdgesOfTheRepresentableYears) {
    sync_test::Server server;
    server.add_user("ada@example.org", "correct horse");
    sync::Client client(server.base(), server.session_for("ada@example.org").refresh_token);

    // One row of each table; every day and time field holds a marker that a case replaces.
    const std::string task_id = "00000000-0000-4000-8000-0000000000a2";
    shared::sync::SyncResponse reply;
    reply.cursor = 9;
    reply.changes.goals.push_back(*shared::sync::from(goal(goal_b, "received", "2001-01-01 00:00:01", false)));
    auto received_task = task(task_id, "received", "2001-01-01 00:00:02", false);
    received_task.day = storage_test::day(2001, 1, 2);
    received_task.due = storage_test::day(2001, 1, 3);
    received_task.completed_at = at("2001-01-01 00:00:03");
    reply.changes.tasks.push_back(*shared::sync::from(received_task));
    models::Entry entry { .id = "00000000-0000-4000-8000-0000000000e1",
        .task_id = task_id,
        .started_at = at("2001-01-01 00:00:04"),
        .ended_at = at("2001-01-01 00:00:05"),
        .updated_at = at("2001-01-01 00:00:06") };
    reply.changes.entries.push_back(*shared::sync::from(entry));
    models::Routine routine { .id = "00000000-0000-4000-8000-0000000000f1",
        .goal_id = goal_b,
        .title = "r",
        .updated_at = at("2001-01-01 00:00:07"),
        .weekdays = 1,
        .day = storage_test::day(2001, 1, 4) };
    reply.changes.routines.push_back(*shared::sync::from(routine));
    const std::string body = shared::to_json(reply);

    // Each marker with the row and the key that hold it.
    struct Marker {
        std::string text, list, id, key;
    };
    const std::string entry_id = "00000000-0000-4000-8000-0000000000e1";
    const std::string routine_id = "00000000-0000-4000-8000-0000000000f1";
    const std::vector<Marker> times {
        { "2001-01-01T00:00:01Z", "goals", goal_b, "updated_at" },
        { "2001-01-01T00:00:02Z", "tasks", task_id, "updated_at" },
        { "2001-01-01T00:00:03Z", "tasks", task_id, "completed_at" },
        { "2001-01-01T00:00:04Z", "entries", entry_id, "started_at" },
        { "2001-01-01T00:00:05Z", "entries", entry_id, "ended_at" },
        { "2001-01-01T00:00:06Z", "entries", entry_id, "updated_at" },
        { "2001-01-01T00:00:07Z", "routines", routine_id, "updated_at" },
    };
    const std::vector<Marker> days { { "2001-01-02", "tasks", task_id, "day" },
        { "2001-01-03", "tasks", task_id, "due" }, { "2001-01-04", "routines", routine_id, "day" } };
    struct Value {
        std::string text;
        bool accepted;
        std::string sent; // as an accepted value is sent back
        std::string why = "lies beyond the years 0000 to 9999"; // as a row left out is named
    };
    const std::vector<Value> time_values {
        { "0000-01-01T00:00:00Z", true, "0000-01-01T00:00:00Z" },
        { "9999-12-31T23:59:59.999999999Z", true, "9999-12-31T23:59:59.999999999Z" },
        { "9999-12-31T23:59:59Z", true, "9999-12-31T23:59:59Z" },
        { "0000-01-01T01:00:00+01:00", true, "0000-01-01T00:00:00Z" },
        { "0000-01-01T00:30:00+00:30", true, "0000-01-01T00:00:00Z" },
        { "9999-12-31T22:30:00-01:00", true, "9999-12-31T23:30:00Z" },
        { "1677-09-21T00:12:43.145224191Z", true, "1677-09-21T00:12:43.145224191Z" }, // beyond 64-bit nanoseconds
        { "2262-04-11T23:47:16.854775808Z", true, "2262-04-11T23:47:16.854775808Z" },
        // In year -1 or 10000 once the offset is taken off.
        { "0000-01-01T00:30:00+01:00", false, "" },
        { "0000-01-01T00:59:59+01:00", false, "" },
        { "9999-12-31T23:30:00-01:00", false, "" },
        { "9999-12-31T23:00:00-01:00", false, "" },
        // Not in the four-digit form, or naming no time at all.
        { "2026-01-05T24:00:00Z", false, "", "is not a valid time" },
        { "2026-01-05T10:00:61Z", false, "", "is not a valid time" },
        { "+2026-01-05T10:00:00Z", false, "", "is not a valid time" },
        { "-0001-12-31T10:00:00Z", false, "", "is not a valid time" },
        { "12026-01-05T10:00:00Z", false, "", "is not a valid time" },
        { "2026-01-05T10:00:00+24:00", false, "", "is not a valid time" },
        { "2026-01-05T10:00:00 GMT", false, "", "is not a valid time" },
        { "2026-01-05T10:00:00+01", false, "", "is not a valid time" },
        { "2026-01-05T10:00:00+1:00", false, "", "is not a valid time" },
        { "2026-01-05T10:00:00", false, "", "is not a valid time" },
        { "2026-01-05T10:00:00+01:00:00", false, "", "is not a valid time" },
        { "2026-00-05T10:00:00Z", false, "", "is not a valid time" },
        { "2026-02-30T10:00:00Z", false, "", "is not a valid time" },
        { "", false, "", "is not a valid time" },
    };
    const std::vector<Value> day_values {
        { "0000-01-01", true, "0000-01-01" },
        { "9999-12-31", true, "9999-12-31" },
        { "1677-12-31", true, "1677-12-31" },
        { "2262-01-01", true, "2262-01-01" },
        { "10000-01-01", false, "", "is not a valid day" },
        { "+2026-01-05", false, "", "is not a valid day" },
        { "2026-00-05", false, "", "is not a valid day" },
        { "2026-02-30", false, "", "is not a valid day" },
        { "2026-1-5", false, "", "is not a valid day" },
        { "2026-01-05T00:00:00Z", false, "", "is not a valid day" },
    };

    local.run("PRAGMA synchronous = OFF");
    int cursor = 3;
    const auto run = [&](const Marker& marker, const Value& value) {
        SCOPED_TRACE(marker.text + " := " + value.text);
        std::string hostile = body;
        const auto at_marker = hostile.find(marker.text);
        ASSERT_NE(at_marker, std::string::npos);
        hostile.replace(at_marker, marker.text.size(), value.text);

        local.run("DELETE FROM goals; DELETE FROM tasks; DELETE FROM entries; DELETE FROM routines");
        auto& c = db;
        ok(statements::goal_replace(c, goal(goal_a, "dirty", t0, true)));
        const auto stored_cursor = std::to_string(++cursor);
        ok(statements::preference_replace(c, "cursor", stored_cursor));
        server.script("POST", "/sync", { 200, hostile });
        testing::internal::CaptureStderr();
        auto done = cycle(c, client, at(t2));
        const auto said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(done);
        EXPECT_FALSE(ok(statements::goal_query(c, goal_a))->dirty);
        EXPECT_EQ(ok(statements::preference_query(c, "cursor")), "9");
        // A row left out is named, once.
        EXPECT_EQ(said,
            value.accepted ? std::string()
                           : "Sync left out the received row " + marker.id + " of " + marker.list + ": its "
                    + marker.key + " \"" + value.text + "\" " + value.why + "\n");
        // What the wire reader took is what storage gives back: every row, or all but the one beyond the years.
        const auto expected = *shared::from_json<shared::sync::SyncResponse>(hostile);
        const auto& changes = expected.changes;
        EXPECT_EQ(changes.goals.size() + changes.tasks.size() + changes.entries.size() + changes.routines.size(),
            value.accepted ? 4u : 3u);
        const auto goal = ok(statements::goal_query(c, goal_b));
        ASSERT_EQ(bool(goal), !changes.goals.empty());
        if (goal) {
            EXPECT_EQ(*shared::sync::from(*goal), changes.goals[0]);
        }
        const auto task = ok(statements::task_query(c, task_id));
        ASSERT_EQ(bool(task), !changes.tasks.empty());
        if (task) {
            EXPECT_EQ(*shared::sync::from(*task), changes.tasks[0]);
        }
        EXPECT_EQ(local.scalar("SELECT count(*) FROM entries"), std::to_string(changes.entries.size()));
        if (!changes.entries.empty() && task) {
            const auto entries = ok(statements::task_entries_query(c, task_id));
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(*shared::sync::from(entries[0]), changes.entries[0]);
        }
        const auto stored_routine = ok(statements::routine_query(c, routine.id));
        ASSERT_EQ(bool(stored_routine), !changes.routines.empty());
        if (stored_routine) {
            EXPECT_EQ(*shared::sync::from(*stored_routine), changes.routines[0]);
        }
        if (!value.accepted)
            return;
        // Every row stored goes up again as it came, the value in its UTC form.
        ok(statements::goals_dirty_update(c));
        ok(statements::tasks_dirty_update(c));
        ok(statements::entries_dirty_update(c));
        ASSERT_TRUE(database::manager::routines::mark_all_dirty(c));
        auto pushed = ok(sync::collect(c, 9)).request.changes;
        std::erase_if(pushed.goals, [&](const auto& row) { return shared::uuid_text(row.id) == goal_a; });
        EXPECT_EQ(pushed, changes);
        const auto sent = shared::to_json(pushed);
        EXPECT_NE(sent.find("\"" + marker.key + "\":\"" + value.sent + "\""), std::string::npos) << sent;
    };
    for (const auto& marker : times)
        for (const auto& value : time_values)
            run(marker, value);
    for (const auto& marker : days)
        for (const auto& value : day_values)
            run(marker, value);
}

TEST(SyncConvergence, TwoDevicesEndWithTheSameRows) {
    sync_test::Server server;
    server.add_user("ada@example.org", "correct horse");
    storage_test::Database one, two;
    sync::Client first(server.base(), server.session_for("ada@example.org").refresh_token);
    sync::Client second(server.base(), server.session_for("ada@example.org").refresh_token);

    ok(statements::goal_replace(one.db, goal(goal_a, "from one", t0, true)));
    ok(statements::goal_replace(two.db, goal(goal_b, "from two", t0, true)));
    ASSERT_TRUE(cycle(one.db, first, at(t1)));
    ASSERT_TRUE(cycle(two.db, second, at(t1)));
    ASSERT_TRUE(cycle(one.db, first, at(t1)));

    // The same goal edited on both: the later edit wins on both devices.
    ok(statements::goal_replace(one.db, goal(goal_b, "older edit", t1, true)));
    ok(statements::goal_replace(two.db, goal(goal_b, "later edit", t2, true)));
    ASSERT_TRUE(cycle(two.db, second, at(t2)));
    ASSERT_TRUE(cycle(one.db, first, at(t2)));
    ASSERT_TRUE(cycle(two.db, second, at(t2)));

    for (auto* device : { &one, &two }) {
        auto goals = ok(statements::goals_query(device->db));
        ASSERT_EQ(goals.size(), 2u);
        EXPECT_EQ(ok(statements::goal_query(device->db, goal_a))->name, "from one");
        EXPECT_EQ(ok(statements::goal_query(device->db, goal_b))->name, "later edit");
        EXPECT_TRUE(ok(statements::dirty_goals_query(device->db)).empty());
        EXPECT_EQ(ok(statements::preference_query(device->db, "cursor")), std::to_string(server.cursor()));
    }
}

} // namespace
