/*
 * Checks how a day is prepared, how its tasks are sorted and which day a due date counts for. Most
 * tests store goals, routines and tasks, run prepare for the fixed today_ and read back days,
 * positions and flags. Preparation carries over open tasks from earlier days, pulls forward later
 * ones that are due and makes the tasks of routines. The resulting list has the routines' new
 * tasks first, then tasks with a due day that has come, then other carried tasks, then the rest of
 * today's. The last two tests call the sorting and due day functions directly, without a database.
 */
#include "app/src/today.h"
#include "fixture.h"

using namespace actions_test;

namespace {

const shared::Day today_ = day(2024, 3, 13); // a Wednesday
// Weekdays are bits in a mask, with bit 2 for Wednesday. A weekly routine gets a task on today_
// only if this bit is set.
const std::int16_t wednesday = 1 << 2;

class Prepare : public Database {
protected:
    // The day is the same at each call, so calling it twice prepares the same day again.
    void prepare() {
        run([](database::Connection& c) { return today::prepare(c, today_); });
    }
};

// An open task of an earlier day moves to today however old it is. One on a later day moves only
// if its effective due day has come and it was not pulled before.
TEST_F(Prepare, CarriesOverAndPullsForwardOnlyWhatIsDue) {
    struct Case {
        const char* id;
        shared::Day day;
        std::optional<shared::Day> due;
        bool due_early = false;
        bool due_moved = false;
        bool completed = false;
        bool deleted = false;
        shared::Day expected;
    };
    // A due day of 14 March with the early flag counts as 13 March and pulls the task to today;
    // without the flag it stays on 20 March. With due_moved already set, a task stays where it is
    // even when due today.
    const Case cases[] = {
        { "old open", day(2023, 1, 1), {}, false, false, false, false, today_ },
        { "yesterday completed", day(2024, 3, 12), {}, false, false, true, false, day(2024, 3, 12) },
        { "yesterday deleted", day(2024, 3, 12), {}, false, false, false, true, day(2024, 3, 12) },
        { "later due today", day(2024, 3, 20), today_, false, false, false, false, today_ },
        { "later due tomorrow early", day(2024, 3, 20), day(2024, 3, 14), true, false, false, false, today_ },
        { "later due tomorrow", day(2024, 3, 20), day(2024, 3, 14), false, false, false, false, day(2024, 3, 20) },
        { "later already moved", day(2024, 3, 20), today_, false, true, false, false, day(2024, 3, 20) },
        { "later without due", day(2024, 3, 20), {}, false, false, false, false, day(2024, 3, 20) },
        { "later completed due", day(2024, 3, 20), today_, false, false, true, false, day(2024, 3, 20) },
    };
    // All cases share one database and are prepared together, told apart by their id.
    for (const auto& c : cases) {
        auto t = task(c.id, c.day);
        t.due = c.due;
        t.due_early = c.due_early;
        t.due_moved = c.due_moved;
        t.deleted = c.deleted;
        if (c.completed)
            t.completed_at = now - std::chrono::hours(30);
        put(t);
    }
    prepare();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(get_task(c.id).day, c.expected);
    }
    // The flag records a placement for a due day. Being carried over without one does not set it.
    EXPECT_TRUE(get_task("later due today").due_moved);
    EXPECT_FALSE(get_task("old open").due_moved);
}

// One routine is stored for each reason to make no task, next to two that should get one. Their
// last argument gives the order in which the new tasks are placed.
TEST_F(Prepare, MakesRoutineTasksAtTheTopOnlyWhereTheyBelong) {
    put(goal("g"));
    put(goal("archived", 0, true));
    auto run_routine = routine(uuid(1), models::weekly, wednesday, 0);
    run_routine.title = "Run";
    run_routine.variants = "Short\nLong";
    // The counter may exceed the number of variants and is reduced only when used: 3 modulo 2 is
    // 1, which picks "Long" and gives the title "Run: Long".
    run_routine.next_variant = 3;
    put(run_routine);
    put(routine(uuid(2), models::daily, 0, 1)); // daily, second in routine order
    // Bit 3 is another weekday than today_, so this routine gets no task.
    auto not_today = routine(uuid(3), models::weekly, 1 << 3, 2);
    put(not_today);
    auto of_archived = routine(uuid(4), models::daily, 0, 3);
    of_archived.goal_id = uuid_of("archived");
    put(of_archived);
    auto of_missing = routine(uuid(5), models::daily, 0, 4);
    of_missing.goal_id = uuid_of("no such goal");
    put(of_missing);
    auto removed_task = routine(uuid(6), models::daily, 0, 5);
    put(removed_task);
    // Uses the id the routine's task of today_ would get. The deleted row still holds that id, so
    // a task the user removed is not made again.
    auto deleted = task(*removed_task.task_id(today_), today_);
    deleted.deleted = true;
    put(deleted);
    auto open_elsewhere = routine(uuid(7), models::daily, 0, 6);
    put(open_elsewhere);
    // An open task of the same routine is carried over to today and takes the place of a new one,
    // so the routine does not pile up tasks.
    auto yesterdays = task("routine 7 yesterday", day(2024, 3, 12), 0);
    yesterdays.routine_id = open_elsewhere.id;
    put(yesterdays);
    auto not_a_uuid = routine("not-a-uuid", models::daily, 0, 7);
    not_a_uuid.id = "not-a-uuid";
    put(not_a_uuid);
    auto deleted_routine = routine(uuid(8), models::daily, 0, 8);
    deleted_routine.deleted = true;
    put(deleted_routine);

    put(task("today open", today_, 0));
    prepare();

    EXPECT_EQ(listed(today_), (std::vector<std::string> { "Run: Long", uuid(2), "routine 7 yesterday", "today open" }));
    EXPECT_EQ(positions(today_), (std::vector<std::int32_t> { 0, 1, 2, 3 }));
    const auto made = get_task(*run_routine.task_id(today_));
    EXPECT_EQ(made.routine_id, run_routine.id);
    EXPECT_EQ(made.goal_id, uuid_of("g"));
    EXPECT_TRUE(made.dirty);
    EXPECT_EQ(get_routine(run_routine.id).next_variant, 3) << "making a task does not advance the variant";
    // The five rows are the two made here, the deleted one, the carried one of routine 7 and
    // "today open".
    EXPECT_EQ(all_tasks().size(), 5U) << "no task for the other routines";

    // Restoring the goal lets its routine produce the task at the next preparation.
    auto restored = goal("archived");
    // Built without the archived flag under the same name, so it writes over the archived goal.
    put(restored);
    prepare();
    EXPECT_TRUE(ok(database::statements::task_exists_query(*db, *of_archived.task_id(today_))));
}

// Tasks whose due day has come are ordered by that day, whether they were carried over or already
// on today. "plain" has no due day and falls below them in spite of its position 1.
TEST_F(Prepare, PlacesDueTasksBelowRoutinesInDueOrder) {
    put(goal("g"));
    put(routine(uuid(1), models::daily, 0, 0));
    // Each task is saved with its description, which the preparation reads only to save.
    const auto task = [this](std::string name, shared::Day day, std::int32_t position) {
        // The lambda hides the fixture's function of the same name, so the call has to be
        // qualified.
        auto made = Database::task(name, day, position);
        made.description = "- [ ] " + name;
        return made;
    };
    // Already marked as moved and first on today, it still takes part in the ordering and lands
    // between the 8th and the 10th.
    auto placed = task("placed 9th", today_, 0);
    placed.due = day(2024, 3, 9);
    placed.due_moved = true;
    put(placed);
    put(task("plain", today_, 1));
    auto due_10 = task("due 10th", today_, 2);
    due_10.due = day(2024, 3, 10);
    put(due_10);
    auto due_8 = task("carried due 8th", day(2024, 3, 1), 0);
    due_8.due = day(2024, 3, 8);
    put(due_8);
    auto due_10_early = task("carried due 10th", day(2024, 3, 2), 0);
    due_10_early.due = day(2024, 3, 10);
    put(due_10_early);

    prepare();

    // Equal due days keep the walking order: carried tasks before today's.
    EXPECT_EQ(listed(today_),
        (std::vector<std::string> {
            uuid(1), "carried due 8th", "placed 9th", "carried due 10th", "due 10th", "plain" }));
    EXPECT_EQ(positions(today_), (std::vector<std::int32_t> { 0, 1, 2, 3, 4, 5 }));
    // The flag is also set on a task that was on today all along, not only on one that changed its
    // day.
    EXPECT_TRUE(get_task("due 10th").due_moved);
    EXPECT_TRUE(get_task("carried due 8th").due_moved);
    for (const std::string name : { "placed 9th", "plain", "due 10th", "carried due 8th", "carried due 10th" })
        EXPECT_EQ(get_task(name).description, "- [ ] " + name);
}

TEST_F(Prepare, TasksMadeMovedOrRenumberedGetTheirWholeTitles) {
    // The preparation reads no titles: each task it saves keeps its stored one, however long, and a routine's
    // new task takes the routine's whole title.
    put(goal("g"));
    // Longer than the prefix a view reads, so a save from a shortened title would lose the end.
    std::string long_title = "Call";
    while (long_title.size() < 20'000)
        long_title += " the supplier";
    auto daily = routine("daily", models::daily, 0, 0);
    daily.title = long_title;
    put(daily);
    auto carried = task("carried", day(2024, 3, 12), 0);
    auto due = task("due", day(2024, 3, 20), 0);
    due.due = today_;
    // The three tasks are saved for different reasons: one is carried over, one pulled forward,
    // and this one only renumbered, from 5 to 3.
    auto kept = task("listed", today_, 5);
    for (auto* made : { &carried, &due, &kept }) {
        // The name goes to the end of the title, the part a shortened copy would lose first.
        made->title = long_title + " " + made->title;
        put(*made);
    }

    prepare();

    EXPECT_EQ(positions(today_), (std::vector<std::int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(listed(today_).front(), long_title);
    for (const std::string name : { "carried", "due", "listed" })
        EXPECT_EQ(get_task(name).title, long_title + " " + name);
}

// After the first run the routine's task exists, the due task is marked as moved and the carried
// one lies on today, so a second run finds nothing left to do.
TEST_F(Prepare, SecondRunAndQuietDaysWriteNothing) {
    put(goal("g"));
    put(routine(uuid(1), models::daily, 0, 0));
    auto due = task("due", day(2024, 3, 20), 0);
    due.due = today_;
    put(due);
    put(task("carried", day(2024, 3, 1), 0));
    prepare();
    const auto first = all_tasks();
    prepare();
    EXPECT_EQ(all_tasks(), first);

    // Nothing to carry, pull or make: gaps in today's positions stay.
    TearDown();
    SetUp();
    // Gaps alone are no reason to renumber: the order is already clear, and writing would mark
    // tasks as changed for nothing.
    for (auto [id, position] : { std::pair { "x", 0 }, { "y", 5 }, { "z", 9 } })
        put(task(id, today_, position));
    prepare();
    EXPECT_EQ(positions(today_), (std::vector<std::int32_t> { 0, 5, 9 }));
}

// With equal positions the order in which the rows were stored decides, not their names or ids.
TEST_F(Prepare, EqualPositionsAreRenumberedInStorageOrder) {
    put(goal("g"));
    // Stored against id order, all at the same position.
    for (const char* name : { "zeta", "alpha", "mid", "beta" })
        put(task(name, today_, 0));
    // Something has to move to today for the list to be renumbered at all; on a quiet day the
    // equal positions would stay.
    put(task("carried", day(2024, 3, 12), 0));
    prepare();
    EXPECT_EQ(listed(today_), (std::vector<std::string> { "carried", "zeta", "alpha", "mid", "beta" }));
}

TEST(Today, SortListsCompletedFirstByCompletionThenOpenByPosition) {
    const auto t = shared::Timestamp {} + std::chrono::hours(1000);
    auto make = [](std::string id, std::int32_t position, std::optional<shared::Timestamp> completed) {
        return models::Task { .id = id, .position = position, .completed_at = completed };
    };
    // "done late" has position 0 but comes after both early ones, since the completion time counts
    // first. The early ones share a time, so positions 1 and 3 decide. The two open tasks at
    // position 2 keep their input order.
    std::vector<models::Task> tasks { make("open 2", 2, {}), make("done late", 0, t + std::chrono::minutes(5)),
        make("open 0", 0, {}), make("done early b", 3, t), make("done early a", 1, t), make("open 2 second", 2, {}) };
    today::sort(tasks);
    std::vector<std::string> ids;
    for (const auto& task : tasks)
        ids.push_back(task.id);
    EXPECT_EQ(ids,
        (std::vector<std::string> {
            "done early a", "done early b", "done late", "open 0", "open 2", "open 2 second" }));
}

TEST(Today, EffectiveDueDay) {
    // The smallest year the date library can represent; the day before its first of January would
    // fall outside the calendar, so the early flag has no effect there.
    const auto earliest = date::year::min() / date::January / 1;
    // Due early means one day before, across the month end too: 2024 is a leap year, so 1 March
    // becomes 29 February.
    EXPECT_EQ(today::effective_due(day(2024, 3, 1), true), day(2024, 2, 29));
    EXPECT_EQ(today::effective_due(day(2024, 3, 1), false), day(2024, 3, 1));
    EXPECT_EQ(today::effective_due(earliest, true), earliest) << "no day before the earliest: not due early";
}

} // namespace
