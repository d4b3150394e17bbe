/*
 * Checks that goals, tasks, entries and routines survive the trip between the stored records in
 * `models` and the wire structs in `shared::sync`. A round trip converts a stored record to its
 * wire form, which gives none when an id does not parse, then converts it back to a plain value
 * and compares whole structs. The wire does not carry the dirty flag, so the tests put it back by
 * hand where it was set. Routines need the most care: variants are stored as lines of text but
 * sent as a list, and a missing weekday mask is derived on receipt.
 */
#include "app/src/models/routine_sync.h"
#include "storage.h"

#include <chrono>

using namespace storage_test;
using namespace std::chrono_literals;

namespace {

const std::string id_a = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string id_b = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const std::string id_c = "e4eaaaf2-d142-11e1-b3e4-080027620cdd";
// Nine fraction digits, so that a conversion that lost even a nanosecond would fail the equality
// checks.
const auto t0 = at("2026-11-23 15:00:00.123456789");

// Dereferences the parse result unchecked, so the text must be a valid UUID; either letter case
// will do.
QUuid uuid(const std::string& text) {
    return *shared::parse_uuid(text);
}

TEST(Conversions, RecordsRoundTrip) {
    const models::Goal goal { .id = id_a,
        .name = "n",
        .description = "d",
        .color = "#abcdef",
        .position = 3,
        .archived = true,
        .updated_at = t0,
        .deleted = true,
        .dirty = true };
    auto wire_goal = shared::sync::from(goal);
    ASSERT_TRUE(wire_goal);
    EXPECT_EQ(wire_goal->id, uuid(id_a));
    auto back_goal = models::Goal::from(*wire_goal);
    // A record built from the wire is clean whatever it was before. Without setting the flag
    // again, the comparison would fail on this field alone.
    EXPECT_FALSE(back_goal.dirty);
    back_goal.dirty = true;
    EXPECT_EQ(back_goal, goal);

    // Values that could be mixed up differ: `day` from `due`, and `completed_at` from `updated_at`
    // by a second. The negative position shows that the sign survives.
    const models::Task task { .id = id_a,
        .goal_id = id_b,
        .routine_id = id_c,
        .title = "t",
        .description = "d",
        .day = day(2026, 11, 23),
        .due = day(2026, 11, 30),
        .due_early = true,
        .due_moved = true,
        .position = -4,
        .completed_at = t0 + 1s,
        .updated_at = t0,
        .deleted = false,
        .dirty = true };
    auto wire_task = shared::sync::from(task);
    ASSERT_TRUE(wire_task);
    EXPECT_EQ(wire_task->routine_id, uuid(id_c));
    auto back_task = models::Task::from(*wire_task);
    EXPECT_FALSE(back_task.dirty);
    back_task.dirty = true;
    EXPECT_EQ(back_task, task);

    // Already clean, so it compares without touching the flag; the open end must come back as
    // none.
    const models::Entry entry { .id = id_a,
        .task_id = id_b,
        .started_at = t0,
        .ended_at = std::nullopt,
        .updated_at = t0 + 1s,
        .deleted = false,
        .dirty = false };
    auto wire_entry = shared::sync::from(entry);
    ASSERT_TRUE(wire_entry);
    EXPECT_EQ(models::Entry::from(*wire_entry), entry);
}

TEST(Conversions, ReceivedIdsAreStoredLowerCase) {
    shared::sync::Goal goal;
    goal.id = uuid("0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(models::Goal::from(goal).id, id_a);

    // An upper-case stored id still converts for the push.
    models::Entry entry { .id = "0F8FAD5B-D9CB-469F-A165-70867728950E", .task_id = id_b };
    auto wire = shared::sync::from(entry);
    ASSERT_TRUE(wire);
    EXPECT_EQ(shared::uuid_text(wire->id), id_a);
}

// Nothing read from the database may end the process: a row with an unreadable id is left out of the push.
TEST(Conversions, StoredIdThatIsNoUuidGivesNone) {
    const std::string bad = "not-a-uuid";
    // Each line has one unreadable id and the other ids it sets are valid, so none points at that
    // column. The optional `routine_id` is checked too once it is set.
    EXPECT_FALSE(shared::sync::from(models::Goal { .id = bad }));
    EXPECT_FALSE(shared::sync::from(models::Task { .id = id_a, .goal_id = bad }));
    EXPECT_FALSE(shared::sync::from(models::Task { .id = id_a, .goal_id = id_b, .routine_id = bad }));
    EXPECT_FALSE(shared::sync::from(models::Entry { .id = id_a, .task_id = bad }));
    EXPECT_FALSE(shared::sync::from(models::Routine { .id = bad, .goal_id = id_b }));
    EXPECT_FALSE(shared::sync::from(models::Routine { .id = id_a, .goal_id = bad }));
}

TEST(Conversions, RoutineVariantsTravelAsLines) {
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> sent;
    };
    // A carriage return before the line feed is dropped and a final line end opens no further
    // line, but an empty line inside stays as an empty variant.
    const Case sending[] = {
        { "two lines", "a\nb", { "a", "b" } },
        { "none", "", {} },
        { "CRLF", "a\r\nb\r\n", { "a", "b" } },
        { "trailing line feed", "a\n", { "a" } },
        { "empty line inside", "a\n\nb", { "a", "", "b" } },
    };
    for (const auto& c : sending) {
        SCOPED_TRACE(c.name);
        auto wire = shared::sync::from(models::Routine { .id = id_a, .goal_id = id_b, .variants = c.stored });
        ASSERT_TRUE(wire);
        EXPECT_EQ(wire->variants, c.sent);
    }

    // Here `sent` is the input and `stored` the expected text. An empty list and a list of one
    // empty entry both become "", so that difference is lost in storage.
    const Case receiving[] = {
        { "kept as received", "a\n\nb", { "a", "", "b" } },
        { "empty list", "", {} },
        { "one empty entry", "", { "" } },
        { "not trimmed", " a \nb", { " a ", "b" } },
    };
    for (const auto& c : receiving) {
        SCOPED_TRACE(c.name);
        shared::sync::Routine wire;
        wire.variants = c.sent;
        EXPECT_EQ(models::from(wire).variants, c.stored);
    }
}

TEST(Conversions, ReceivedRoutineWithoutWeekdaysUsesItsWeekday) {
    struct Case {
        std::int16_t weekday;
        std::int16_t weekdays;
        std::int16_t stored;
    };
    // Bit n of the mask stands for weekday n, so weekday 3 gives 1 << 3 = 8. A mask that is not
    // zero wins: 17 (bits 0 and 4) stays, although weekday 2 is not in it.
    const Case cases[] = {
        { 3, 0, 8 },
        { 0, 0, 1 },
        { 6, 0, 64 },
        { 2, 17, 17 },
        // Out-of-range weekdays never become a shift amount; the routine falls on no day.
        { -1, 0, 0 },
        { 7, 0, 0 },
        { 32767, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weekday);
        shared::sync::Routine wire;
        wire.weekday = c.weekday;
        wire.weekdays = c.weekdays;
        auto routine = models::from(wire);
        EXPECT_EQ(routine.weekday, c.weekday);
        EXPECT_EQ(routine.weekdays, c.stored);
        EXPECT_FALSE(routine.dirty);
    }
}

TEST(Conversions, RoutineRoundTrip) {
    // The mask 21 must not be zero, or receiving would replace it with 4, from weekday 2. The
    // variants have no final line feed, since that would not come back.
    const models::Routine routine { .id = id_a,
        .goal_id = id_b,
        .title = "Read",
        .weekday = 2,
        .variants = "a\nb",
        .next_variant = 7,
        .position = 2,
        .updated_at = t0,
        .deleted = true,
        .dirty = true,
        .repeat = 2,
        .weekdays = 21,
        .day = day(2026, 12, 9) };
    auto wire = shared::sync::from(routine);
    ASSERT_TRUE(wire);
    auto back = models::from(*wire);
    EXPECT_FALSE(back.dirty);
    back.dirty = true;
    EXPECT_EQ(back, routine);
}

TEST(Records, NewRecords) {
    const auto goal = models::Goal::make("", "", 4);
    EXPECT_EQ(goal.id.size(), 36u);
    // Parsing and writing the id again changes nothing, so a new id already has the form that
    // received ids are stored in.
    EXPECT_EQ(goal.id, shared::uuid_text(uuid(goal.id)));
    EXPECT_NE(goal.id, models::Goal::make("", "", 4).id);
    EXPECT_TRUE(goal.dirty);
    EXPECT_FALSE(goal.archived || goal.deleted);
    EXPECT_EQ(goal.description, "");
    EXPECT_EQ(goal.position, 4);

    const auto task = models::Task::make("g", "t", day(2026, 11, 23));
    EXPECT_EQ(task.id.size(), 36u);
    EXPECT_TRUE(task.dirty);
    EXPECT_EQ(task.position, 0);
    EXPECT_FALSE(task.routine_id || task.due || task.completed_at);

    const auto entry = models::Entry::start("");
    EXPECT_EQ(entry.id.size(), 36u);
    EXPECT_EQ(entry.task_id, "");
    // Exact equality needs one clock reading for both fields; two readings could differ by
    // nanoseconds.
    EXPECT_EQ(entry.started_at, entry.updated_at);
    EXPECT_FALSE(entry.ended_at || entry.deleted);
    EXPECT_TRUE(entry.dirty);
}

} // namespace
