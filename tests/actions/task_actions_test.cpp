/*
 * Runs the task actions against a database and checks the rows they leave behind. A test stores
 * tasks, routines or entries with put, calls an action through run, which hands it a connection,
 * and reads the state back with get_task, listed, positions or entries. Days are counted from the
 * fixed today_, and stamps are compared with the fixture's now, so results do not depend on the
 * real date. Loops whose cases must not see each other's rows call TearDown and then SetUp before
 * storing anything. The Range test needs no database: it checks how two minutes of a local day
 * become a pair of instants.
 */
#include "app/src/actions.h"
#include "app/src/today.h"
#include "fixture.h"

#include <functional>
#include <limits>

using namespace actions_test;

namespace {

// Draft and target offsets count from this day: 5 is 18 March, 2 is 15 March and -2 is 11 March.
const shared::Day today_ = day(2024, 3, 13);
// Converting -1 to std::size_t gives this largest value, so an action sees a negative row as one
// far past the end.
constexpr auto beyond = std::numeric_limits<std::size_t>::max(); // a negative row from a view

// Supplies today_ to the actions that need it, so that tests state only a draft and an offset, and
// builds the rows they start from.
class TaskActions : public Database {
protected:
    // Returns what the action gives back, the id of the new task, which a test passes to get_task.
    // The offset is the target day counted from today_.
    std::string add(actions::Draft draft, int offset, bool top) {
        return run([&](database::Connection& c) { return actions::add(c, draft, offset, top, today_); });
    }
    // The task is picked by draft.id, and the offset is the day it should be on, not a shift from
    // its present day: 0 asks for today_.
    void edit(actions::Draft draft, int offset) {
        run([&](database::Connection& c) { return actions::edit(c, draft, offset, today_); });
    }
    // A draft of a stored task as the editor would hand it back unchanged.
    actions::Draft draft_of(const models::Task& task) {
        // The task's day is not part of the draft, so a caller has to give it to edit as the
        // offset.
        actions::Draft draft { .id = task.id,
            .goal_id = task.goal_id,
            .title = task.title,
            .description = task.description,
            .due_early = task.due_early };
        // Without a due day the offset stays empty, which edit takes as no due day. A due day of
        // 15 March becomes 2.
        if (task.due)
            draft.due_offset = app_days(*task.due);
        return draft;
    }
    // Subtracting sys_days counts calendar days, so month ends and clock changes do not matter.
    // Days before today_ give a negative number.
    static int app_days(shared::Day day) { return (date::sys_days(day) - date::sys_days(today_)).count(); }
    // Stores t0, t1 and so on at positions 0 to count - 1, so names, positions and listed order
    // agree before the action runs.
    void put_open_day(shared::Day day, int count) {
        for (int i = 0; i < count; ++i)
            put(task("t" + std::to_string(i), day, i));
    }
    // An entry is running as long as it has no ended_at, so that field is left unset. The task
    // name must be the one the task was stored under, because uuid_of links the two.
    models::Entry running(std::string_view name, std::string_view task_name, shared::Timestamp started) {
        return { .id = uuid_of(name), .task_id = uuid_of(task_name), .started_at = started };
    }
};

// The completed task is listed before the open ones although its position is 7. A new task on top
// therefore comes after "done" and before t0, not at the very start of the list.
TEST_F(TaskActions, AddPlacesTopOrBottomOfTheTargetDay) {
    struct Case {
        const char* name;
        int offset;
        bool top;
        shared::Day day;
        std::vector<std::string> listed;
    };
    // An offset of -2 would mean 11 March, but the task goes to today instead. An offset of 5
    // reaches 18 March, where no other task is stored, so the new one is alone there.
    const Case cases[] = {
        { "top", 0, true, today_, { "done", "new", "t0", "t1", "t2" } },
        { "bottom", 0, false, today_, { "done", "t0", "t1", "t2", "new" } },
        { "past adds to today", -2, false, today_, { "done", "t0", "t1", "t2", "new" } },
        { "later day", 5, true, day(2024, 3, 18), { "new" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the previous case have to go first, or its "new" would be listed again in
        // this one.
        TearDown();
        SetUp();
        put_open_day(today_, 3);
        // Position 7 lies outside the open tasks' 0 to 2, so renumbering the completed task along
        // with them would show.
        auto done = task("done", today_, 7);
        done.completed_at = now;
        put(done);
        // Blanks and line breaks around the title and the description are there to be trimmed: "
        // new \n" is stored as "new".
        const auto id = add({ .goal_id = uuid_of("g"), .title = "  new \n", .description = " text " }, c.offset, c.top);
        const auto added = get_task(id);
        EXPECT_EQ(added.day, c.day);
        EXPECT_EQ(added.title, "new");
        EXPECT_EQ(added.description, "text");
        EXPECT_EQ(listed(c.day), c.listed);
        EXPECT_EQ(get_task("done").position, 7) << "completed tasks keep their place";
    }
}

TEST_F(TaskActions, TasksRenumberedAfterAChangeKeepTheirWholeTexts) {
    // The day's list is read without its texts: every task saved again for its new place keeps its stored ones,
    // longer than the prefix a view reads.
    std::string long_title = "Call";
    while (long_title.size() < 20'000)
        long_title += " the supplier";
    // Each change has to shift t2, which starts at position 2: a task on top pushes it to 3, t0
    // leaving pulls it to 1, and moving row 2 to row 0 puts it at 0.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        { "add on top", [&] { add({ .goal_id = uuid_of("g"), .title = "new" }, 0, true); } },
        { "edit moves a task away", [&] { edit(draft_of(get_task("t0")), 2); } },
        { "move within the day",
            [&] { run([](database::Connection& c) { return actions::move_task(c, today_, 2, 0); }); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int i = 0; i < 3; ++i) {
            // The title is replaced after task() has derived the id from the name, so get_task
            // still finds the row by "t0".
            auto made = task("t" + std::to_string(i), today_, i);
            made.title = long_title + " " + std::to_string(i);
            made.description = "- [ ] " + std::to_string(i);
            put(made);
        }
        // Read before the change to prove that t2 was saved again. Without that, unchanged texts
        // would say nothing about what a renumbering keeps.
        const auto before = get_task("t2").position;
        c.change();
        EXPECT_NE(get_task("t2").position, before) << "renumbered";
        for (int i = 0; i < 3; ++i) {
            const auto stored = get_task("t" + std::to_string(i));
            EXPECT_EQ(stored.title, long_title + " " + std::to_string(i));
            EXPECT_EQ(stored.description, "- [ ] " + std::to_string(i));
        }
    }
}

// Both offsets start from today_, independently of each other: due 3 is 16 March although the task
// lies on 18 March. Counted from the task's own day it would be 21 March.
TEST_F(TaskActions, AddCountsTheDueDayFromToday) {
    const auto id = add({ .goal_id = uuid_of("g"), .title = "x", .due_offset = 3, .due_early = true }, 5, false);
    const auto added = get_task(id);
    EXPECT_EQ(added.day, day(2024, 3, 18));
    EXPECT_EQ(added.due, day(2024, 3, 16));
    EXPECT_TRUE(added.due_early);
    EXPECT_FALSE(added.due_moved);

    // Offsets beyond the calendar are an error, not an overflow.
    const auto far = std::numeric_limits<int>::max();
    // The first pair puts only the day out of range and the second only the due day, so each
    // conversion has to report the error by itself.
    for (auto [offset, due] : { std::pair { far, std::optional<int> {} }, { 0, std::optional { far } } }) {
        // The transaction is called directly because the failed result itself is examined here.
        // The init-captures copy the structured bindings, which a lambda could not capture by name
        // before C++20.
        auto result = database::transaction(*db, [&, offset = offset, due = due](database::Connection& c) {
            return actions::add(c, { .goal_id = uuid_of("g"), .title = "x", .due_offset = due }, offset, false, today_);
        });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "Date out of range");
    }
    // Only the task from the start of the test exists: a refused add leaves no row.
    EXPECT_EQ(all_tasks().size(), 1U);
}

// due_moved marks a task already placed for its due day. It has to survive an edit of the text,
// but a new due day or early flag starts afresh and clears it.
TEST_F(TaskActions, EditClearsDueMovedOnlyWhenTheDueChanges) {
    struct Case {
        const char* name;
        std::optional<int> due_offset;
        bool due_early;
        bool due_moved;
    };
    // The stored task is due on 15 March, which is offset 2, and is not due early. Only the first
    // case repeats both values and so keeps the flag; each of the others changes one of them.
    const Case cases[] = {
        { "title only", 2, false, true },
        { "other due day", 3, false, false },
        { "due removed", std::nullopt, false, false },
        { "early flag", 2, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is the same in each round, so put writes over the row the previous case edited,
        // and no fresh fixture is needed.
        auto t = task("a", today_);
        t.due = day(2024, 3, 15);
        t.due_moved = true;
        put(t);
        auto draft = draft_of(t);
        // Renamed in each case, so the first one shows that a changed title alone does not touch
        // due_moved.
        draft.title = "renamed";
        draft.due_offset = c.due_offset;
        draft.due_early = c.due_early;
        edit(draft, 0);
        const auto edited = get_task("a");
        EXPECT_EQ(edited.title, "renamed");
        EXPECT_EQ(edited.due_moved, c.due_moved);
        EXPECT_EQ(edited.due_early, c.due_early);
        EXPECT_EQ(edited.due.has_value(), c.due_offset.has_value());
    }
}

TEST_F(TaskActions, EditMovesOnlyOpenTasksToCurrentOrLaterDays) {
    const auto later = day(2024, 3, 15);
    put_open_day(today_, 3);
    put(task("l0", later, 0));
    put(task("l1", later, 1));

    // Offset 2 is 15 March. The task is appended after l1 with position 2, and on the day it left
    // t1 and t2 move up from 1 and 2 to 0 and 1.
    edit(draft_of(get_task("t0")), 2);
    EXPECT_EQ(listed(later), (std::vector<std::string> { "l0", "l1", "t0" }));
    EXPECT_EQ(positions(later), (std::vector<std::int32_t> { 0, 1, 2 }));
    EXPECT_EQ(positions(today_), (std::vector<std::int32_t> { 0, 1 })) << "the day it left is renumbered";

    edit(draft_of(get_task("t1")), -2);
    EXPECT_EQ(get_task("t1").day, today_) << "a past day keeps the task's day";

    // Of an edit that asks for both a new title and another day, a completed task takes only the
    // title.
    auto completed = get_task("t2");
    completed.completed_at = now;
    put(completed);
    auto draft = draft_of(completed);
    draft.title = "changed";
    edit(draft, 1);
    EXPECT_EQ(get_task("t2").day, today_) << "a completed task stays on its day";
    EXPECT_EQ(get_task("t2").title, "changed");
}

// An id without a row is no error for these actions: they finish without creating a task or an
// entry.
TEST_F(TaskActions, UnknownIdsChangeNothing) {
    put(task("a", today_));
    const auto before = all_tasks();
    auto draft = draft_of(get_task("a"));
    draft.id = uuid_of("gone");
    // Offset 1 asks for another day as well, so an edit that hit the wrong task would also show in
    // its day.
    edit(draft, 1);
    run([](database::Connection& c) { return actions::check(c, uuid_of("gone"), 0); });
    run([](database::Connection& c) { return actions::remove(c, uuid_of("gone")); });
    run([](database::Connection& c) { return actions::done(c, uuid_of("gone")); });
    run([&](database::Connection& c) {
        return actions::complete_range(c, uuid_of("gone"), now - std::chrono::hours(1), now);
    });
    EXPECT_EQ(all_tasks(), before);
    EXPECT_TRUE(entries("gone").empty());
}

// A row that does not decode is as good as gone to every action, and no action writes over it.
TEST_F(TaskActions, AnUnreadableRowIsLeftAsItIs) {
    auto routine_of_today = routine(uuid(1), models::daily, 0);
    put(goal("g"));
    put(routine_of_today);
    auto broken = task("broken", today_);
    // This is the id today::prepare gives the routine's task for today_. The prepare call below
    // therefore meets a taken id and must not write a new task over the damaged row.
    broken.id = *routine_of_today.task_id(today_);
    broken.description = "- [ ] box";
    put(broken);
    // The damage is done in SQL because a Task holds updated_at as a timestamp and cannot carry
    // such a text.
    ok(db->batch("UPDATE tasks SET updated_at = 'garbage' WHERE id = '" + broken.id + "'"));
    // Reads the columns as raw text, since the row cannot be decoded into a Task. quote() turns
    // NULL into the word NULL; a plain NULL would make the whole concatenation NULL. There is no
    // WHERE, so an additional task would change the text too.
    const auto row = [&] {
        std::string text;
        ok(db->load(database::Query { "row",
                        "SELECT quote(title) || quote(updated_at) || quote(completed_at) ||"
                        " quote(deleted) FROM tasks",
                        database::Cache::none },
            {}, [&](database::Row& r) -> database::Result<void> {
                text += *r.text();
                return {};
            }));
        return text;
    };
    const auto before = row();

    auto draft = draft_of(broken);
    draft.title = "edited";
    edit(draft, 1);
    run([&](database::Connection& c) { return actions::check(c, broken.id, 0); });
    run([&](database::Connection& c) { return actions::remove(c, broken.id); });
    run([&](database::Connection& c) { return actions::done(c, broken.id); });
    // The range would both add a finished entry and complete the task. Neither may happen, which
    // the quoted completed_at and the empty entries below confirm.
    run([&](database::Connection& c) {
        return actions::complete_range(c, broken.id, now - std::chrono::hours(1), now);
    });
    run([](database::Connection& c) { return today::prepare(c, today_); });
    EXPECT_EQ(row(), before);
    EXPECT_TRUE(entries(broken.id).empty());
}

// Boxes are counted from 0 in the order of the text, so 1 ticks the second. The action returns the
// new description, or nullopt when it wrote nothing.
TEST_F(TaskActions, CheckTogglesOneBoxOrWritesNothing) {
    auto t = task("a", today_, 3);
    t.description = "- [ ] one\n- [ ] two";
    t.routine_id = uuid_of("r");
    t.due = today_;
    t.due_early = true;
    // Both stamps lie before now and differ from each other, so the comparison with saved shows
    // that updated_at was set to now and completed_at was left alone.
    t.completed_at = now - std::chrono::hours(2);
    t.updated_at = now - std::chrono::hours(1);
    // Starts out as synced, so that the dirty flag found afterwards must come from the tick.
    t.dirty = false;
    put(t);
    EXPECT_EQ(run([](database::Connection& c) { return actions::check(c, uuid_of("a"), 1); }),
        "- [ ] one\n- [x] two");
    // The row as a save leaves it: new text, stamped and dirty for sync, every other column as it was.
    auto saved = t;
    saved.description = "- [ ] one\n- [x] two";
    saved.updated_at = now;
    saved.dirty = true;
    EXPECT_EQ(get_task("a"), saved);
    // With two boxes, 2 is the first index past the end, and beyond stands for a negative one.
    for (std::size_t n : { std::size_t { 2 }, beyond }) {
        EXPECT_EQ(run([&](database::Connection& c) { return actions::check(c, uuid_of("a"), n); }), std::nullopt);
        EXPECT_EQ(get_task("a"), saved);
    }

    // A row that does not decode is not shown, and a tick leaves it as it is.
    ok(db->execute({ "test_damage", "UPDATE tasks SET goal_id = 'not a uuid'", database::Cache::none }, {}));
    EXPECT_EQ(run([](database::Connection& c) { return actions::check(c, uuid_of("a"), 0); }), std::nullopt);
    // Reads only the texts, because the whole row with its damaged goal_id no longer decodes.
    EXPECT_EQ(ok(database::statements::task_texts_query(*db, uuid_of("a"))).description, saved.description);
}

// The running entry belongs to b. Removing a must leave it running, while removing b ends it at
// now.
TEST_F(TaskActions, RemoveEndsOnlyItsOwnEntry) {
    put(task("a", today_, 0));
    put(task("b", today_, 1));
    put(task("c", today_, 2));
    put(running("e", "b", now - std::chrono::hours(1)));
    run([](database::Connection& c) { return actions::remove(c, uuid_of("a")); });
    // Removal sets a flag and keeps the row, which is why get_task still finds it. The gap at
    // position 0 stays.
    EXPECT_TRUE(get_task("a").deleted);
    EXPECT_FALSE(entries("b").front().ended_at);
    EXPECT_EQ(get_task("c").position, 2) << "other positions stay";

    run([](database::Connection& c) { return actions::remove(c, uuid_of("b")); });
    EXPECT_EQ(entries("b").front().ended_at, now);
}

// Rows count in the listed order with completed tasks first, and the target is the row the task
// has afterwards. Moving row 1 to row 3 takes A out and puts it after C, which gives done, B, C,
// A, D.
TEST_F(TaskActions, MoveTaskReordersOpenRowsOnly) {
    struct Case {
        const char* name;
        std::size_t from;
        std::size_t to;
        std::vector<std::string> listed;
    };
    // Row 0 is the completed task; the open ones are rows 1 to 4.
    const Case cases[] = {
        { "down", 1, 3, { "done", "B", "C", "A", "D" } },
        { "up", 4, 1, { "done", "D", "A", "B", "C" } },
        { "past the end goes last", 1, 99, { "done", "B", "C", "D", "A" } },
        { "negative target goes last", 2, beyond, { "done", "A", "C", "D", "B" } },
        { "from the completed row", 0, 2, { "done", "A", "B", "C", "D" } },
        { "to the completed row", 2, 0, { "done", "A", "B", "C", "D" } },
        { "from past the end", 5, 1, { "done", "A", "B", "C", "D" } },
        { "negative source", beyond, 1, { "done", "A", "B", "C", "D" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (auto [id, position] : { std::pair { "A", 0 }, { "B", 1 }, { "C", 2 }, { "D", 3 } })
            put(task(id, today_, position));
        // Listed first because it is completed, in spite of position 4, so row numbers and stored
        // positions differ by one for the open tasks.
        auto done = task("done", today_, 4);
        done.completed_at = now;
        put(done);
        run([&](database::Connection& conn) { return actions::move_task(conn, today_, c.from, c.to); });
        EXPECT_EQ(listed(today_), c.listed);
        // Positions come in listed order: "done" keeps 4, and the open tasks read 0 to 3 in their
        // new order. A refused move leaves the same numbers, so the names above tell the two
        // apart.
        EXPECT_EQ(positions(today_), (std::vector<std::int32_t> { 4, 0, 1, 2, 3 }));
    }
}

// The id passed in matters only when nothing is running. The first call ends the entry of "other"
// although it names "focus"; the second finds nothing running and starts one for "focus".
TEST_F(TaskActions, TogglePausesAnyRunningEntryOrStartsTheFocusTask) {
    put(task("focus", today_, 0));
    put(task("other", today_, 1));
    put(running("e", "other", now - std::chrono::hours(1)));
    run([](database::Connection& c) { return actions::toggle(c, uuid_of("focus")); });
    EXPECT_EQ(entries("other").front().ended_at, now);
    EXPECT_TRUE(entries("focus").empty()) << "a pause starts nothing";

    run([](database::Connection& c) { return actions::toggle(c, uuid_of("focus")); });
    const auto started = entries("focus");
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started.front().started_at, now);
    EXPECT_FALSE(started.front().ended_at);
}

// Completing a routine's task raises the routine's next_variant, whether or not it has variants,
// and ends the task's running entry if there is one.
TEST_F(TaskActions, DoneAndCompleteAdvanceTheRoutine) {
    struct Case {
        const char* name;
        std::string variants;
        bool with_entry;
    };
    const Case cases[] = { { "variants, no entry", "a\nb", false }, { "no variants, running", "", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto r = routine(uuid(1), models::daily, 0);
        r.variants = c.variants;
        // The counter goes up without wrapping at the number of variants: with two of them, 4
        // becomes 5 and not 1.
        r.next_variant = 4;
        put(r);
        auto t = task("focus", today_);
        t.routine_id = r.id;
        put(t);
        if (c.with_entry)
            put(running("e", "focus", now - std::chrono::hours(1)));
        run([](database::Connection& conn) { return actions::done(conn, uuid_of("focus")); });
        EXPECT_EQ(get_task("focus").completed_at, now);
        EXPECT_EQ(get_routine(r.id).next_variant, 5);
        const auto tracked = entries("focus");
        EXPECT_EQ(tracked.size(), c.with_entry ? 1U : 0U) << "done creates no entry";
        if (c.with_entry) {
            EXPECT_EQ(tracked.front().ended_at, now);
        }
    }
}

TEST_F(TaskActions, CompleteOfATaskWhoseRoutineIsGoneStillCompletes) {
    auto t = task("a", today_);
    // No routine is stored under this id, so there is no variant to advance, and that must not
    // keep the task from being completed.
    t.routine_id = uuid(9);
    put(t);
    // Takes the completion time as an argument, so a caller can set one other than the present.
    run([&](database::Connection& c) { return actions::complete(c, uuid_of("a"), now); });
    EXPECT_EQ(get_task("a").completed_at, now);
}

// Minutes count on the local clock from midnight: 600 is 10:00 and 660 is 11:00. A range is
// accepted when both lie in 0 to 1439, the start is before the end, both local times exist on that
// day, and the end is not after now.
TEST(Range, ChecksMinutesZoneAndNow) {
    const auto tz = date::locate_zone("Europe/Berlin");
    const auto march = day(2024, 3, 13);
    const auto spring = day(2024, 3, 31); // 02:00 to 03:00 does not exist
    const auto autumn = day(2024, 10, 27); // 02:00 to 03:00 occurs twice
    struct Case {
        const char* name;
        shared::Day day;
        int from;
        int to;
        shared::Timestamp now;
        bool accepted;
    };
    // In the spring cases 150 is 02:30, which the clock skips, so it can be neither start nor end.
    // From 60 to 180 is 01:00 to 03:00: both exist, so the range is accepted although only one
    // hour passes.
    const Case cases[] = {
        { "before the end", march, 600, 660, local(march, 10, 30), false },
        { "at the end", march, 600, 660, local(march, 11, 0), true },
        { "whole day early", march, 0, 1439, local(march, 23, 58), false },
        { "whole day", march, 0, 1439, local(march, 23, 59), true },
        { "minute 1440", march, 600, 1440, local(march, 23, 59), false },
        { "negative minute", march, -1, 660, local(march, 23, 59), false },
        { "empty", march, 600, 600, local(march, 23, 59), false },
        { "reversed", march, 660, 600, local(march, 23, 59), false },
        { "start in the gap", spring, 150, 240, local(spring, 23, 0), false },
        { "end in the gap", spring, 60, 150, local(spring, 23, 0), false },
        { "around the gap", spring, 60, 180, local(spring, 23, 0), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(actions::range(c.day, c.from, c.to, c.now, tz).has_value(), c.accepted);
    }
    const auto accepted = actions::range(march, 600, 660, local(march, 11, 0), tz);
    EXPECT_EQ(accepted->first, local(march, 10, 0));
    EXPECT_EQ(accepted->second, local(march, 11, 0));

    // Twice 02:30: the earlier instant, still in summer time.
    const auto twice = actions::range(autumn, 150, 200, local(autumn, 23, 0), tz);
    ASSERT_TRUE(twice);
    // Summer time in Berlin is two hours ahead of UTC, so the first 02:30 is 00:30 UTC, thirty
    // minutes after the UTC midnight of that date. The second one would be 01:30 UTC.
    EXPECT_EQ(twice->first, shared::Timestamp { date::sys_days(autumn).time_since_epoch() + std::chrono::minutes(30) });
}

// The entry running since 09:00 is neither cut to the range nor merged with it: it ends at now,
// and 10:00 to 11:00 is stored as a second entry. The task counts as completed at 11:00, the end
// of the range, and not at now.
TEST_F(TaskActions, CompleteRangeStoresTheEntryAndCompletesAtItsEnd) {
    put(task("a", today_));
    put(running("e", "a", local(today_, 9, 0)));
    const auto start = local(today_, 10, 0);
    const auto end = local(today_, 11, 0);
    run([&](database::Connection& c) { return actions::complete_range(c, uuid_of("a"), start, end); });
    const auto tracked = entries("a");
    ASSERT_EQ(tracked.size(), 2U);
    EXPECT_EQ(tracked[0].ended_at, now) << "the running entry ends now";
    EXPECT_EQ(tracked[1].started_at, start);
    EXPECT_EQ(tracked[1].ended_at, end);
    EXPECT_EQ(get_task("a").completed_at, end);
}

} // namespace
