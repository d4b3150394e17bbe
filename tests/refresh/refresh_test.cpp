/*
 * Stores goals, tasks, routines and time entries in a test database and checks the view that is
 * built from them: task lists, focus, clock bars, plan rows, month grid, statistics and widget
 * rows. A test saves its rows through the fixture helpers, calls view(), with inputs() where the
 * shown day, week start, month or hidden goals matter, and compares the records it gets back. The
 * expectations rest on a fixed clock: today is Wednesday 10 February 2027 and now is 14:00 local
 * time. Ids come from uuid(name), so a row can be found again, or saved again, by the name it was
 * made with.
 */
#include "app/src/color.h"
#include "app/src/dates.h"
#include "app/src/shown_text.h"
#include "tests/refresh/fixture.h"

#include <algorithm>
#include <vector>

namespace refresh_test {
namespace {

// Fully clear but a valid RGB colour, so it does not compare equal to a default-constructed
// QColor, which is invalid.
const QColor transparent(0, 0, 0, 0);

// Goes through a day count because a calendar date has no day arithmetic of its own, so month and
// year ends carry: 41 days before 10 February 2027 gives 31 December 2026.
Day plus(Day day, int days) {
    return Day { date::sys_days(day) + date::days(days) };
}

// Returns a pointer into the list, or null when no task has the id. The pointer lasts only as long
// as the list is alive and unchanged, so callers keep the view in a local and assert the pointer
// before reading through it.
const ui::Task* find(const QList<ui::Task>& tasks, const std::string& id) {
    const auto found = std::find_if(
        tasks.begin(), tasks.end(), [&](const ui::Task& task) { return task.id == QString::fromStdString(id); });
    return found == tasks.end() ? nullptr : &*found;
}

// Plain strings in list order, so one comparison checks both the content and the order, and a
// failure prints readable text.
std::vector<std::string> titles(const QList<ui::Task>& tasks) {
    std::vector<std::string> list;
    for (const auto& task : tasks)
        list.push_back(task.title.toStdString());
    return list;
}

using Refresh = Database;

// The same kinds of rows are stored for yesterday, today and tomorrow, so differences in the
// results come from where the shown day lies relative to today.
TEST_F(Refresh, CountsOfTheShownDayFollowItsPlaceInTime) {
    const auto g = goal("Work");
    save(routine("Stretch", g));
    for (const int offset : { -1, 0, 1 }) {
        const auto suffix = std::to_string(offset);
        auto done = task("done " + suffix, g, plus(today, offset), 0);
        // Completed today whichever day the task belongs to, so tomorrow's list also has a
        // finished task.
        done.completed_at = at(today, 8, 0);
        save(done);
        save(task("open " + suffix, g, plus(today, offset), 1));
        // Tomorrow gets one stored task fewer, which keeps its count of 2 distinct from the 3 of
        // the other days.
        if (offset != 1)
            save(task("other " + suffix, g, plus(today, offset), 2));
        // A deleted row must appear in none of the counts or lists below; if it did, the counts of
        // 3 and 2 would be 4 and 3.
        auto gone = task("deleted " + suffix, g, plus(today, offset), 3);
        gone.deleted = true;
        save(gone);
    }

    struct Case {
        int offset;
        int task_count;
        int done_count;
        int previews;
        int planned;
    };
    // For today, planned has 7 days: tomorrow with its stored tasks and the routine's preview,
    // then days 2 to 7 with the preview alone. Yesterday and tomorrow as the shown day have no
    // planned list, and yesterday has no previews either.
    const Case cases[] = {
        { -1, 3, 3, 0, 0 }, // every task of a past day counts as done
        { 0, 3, 1, 0, 7 }, // tomorrow's stored tasks, then six days of previews only
        { 1, 2, 1, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto v = view(inputs(c.offset));
        EXPECT_EQ(v.task_count, c.task_count);
        EXPECT_EQ(v.done_count, c.done_count);
        // The list holds stored tasks and previews, while task_count covers stored ones only:
        // tomorrow has 2 + 1 = 3 rows but a count of 2.
        EXPECT_EQ(v.tasks.size(), c.task_count + c.previews);
        EXPECT_EQ(std::count_if(v.tasks.begin(), v.tasks.end(), [](const auto& t) { return t.preview; }), c.previews);
        EXPECT_EQ(v.planned.size(), c.planned);
        EXPECT_EQ(v.shown_day.offset, c.offset);
        EXPECT_EQ(v.clock.today, c.offset == 0);
    }
    // Stored tasks come before the previews, completed ones first.
    const auto future = view(inputs(1));
    EXPECT_EQ(titles(future.tasks), (std::vector<std::string> { "done 1", "open 1", "Stretch" }));
}

// The positions contradict the expected order on purpose. Finished tasks come first by completion
// time, so the one at position 5 done at 8:00 precedes the one at position 0 done at 9:00; open
// tasks then follow by position, 1 before 2.
TEST_F(Refresh, TodayListFeedsWidgetAndFocus) {
    const auto g = goal("Work", "#112233");
    auto second = task("second done", g, today, 0);
    second.completed_at = at(today, 9, 0);
    save(second);
    auto first = task("first done", g, today, 5);
    first.completed_at = at(today, 8, 0);
    save(first);
    save(task("open late", g, today, 2));
    save(task("open early", g, today, 1));

    const auto v = view();
    // An assertion that stops the test, since the loop below indexes four rows.
    ASSERT_EQ(v.widget.size(), 4u);
    const char* expected[] = { "first done", "second done", "open early", "open late" };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.widget[i].title, expected[i]);
        EXPECT_EQ(v.widget[i].color, std::optional<std::string>("#112233"));
        EXPECT_EQ(v.widget[i].done, i < 2);
    }
    // With no clock running, the focus falls to the first open task of today, not to the first row
    // of the list, which is a finished one. The clock names the same task but has no start.
    EXPECT_TRUE(v.has_focus);
    EXPECT_FALSE(v.running);
    ASSERT_TRUE(v.focus);
    EXPECT_EQ(v.focus->title, "open early");
    EXPECT_EQ(v.clock.task, uuid("open early"));
    EXPECT_FALSE(v.clock.started);
}

// A running entry normally decides the focus, but not when its task is deleted: the view then
// reports nothing running and takes today's open task. The tracked time itself is not hidden, so
// the bar keeps the deleted task's title and its goal's colour.
TEST_F(Refresh, RunningEntryOfDeletedTaskLeavesTheFocusToToday) {
    const auto g = goal("Work", "#ff0000");
    save(task("open", g, today, 0));
    auto gone = task("gone", g, today, 1);
    gone.deleted = true;
    save(gone);
    // An entry without an end is a running one; its bar is drawn up to now, hence 13 to 14 below.
    entry("run", gone, at(today, 13, 0), std::nullopt);

    const auto v = view();
    EXPECT_FALSE(v.running);
    EXPECT_EQ(v.running_title, "");
    EXPECT_FALSE(v.clock.started);
    EXPECT_EQ(v.clock.task, uuid("open"));
    ASSERT_EQ(v.clock.blocks.size(), 1);
    EXPECT_EQ(v.clock.blocks[0].label, "gone");
    EXPECT_EQ(v.clock.blocks[0].color, QColor(0xff, 0, 0));
    EXPECT_FLOAT_EQ(v.clock.blocks[0].start, 13.0f);
    EXPECT_FLOAT_EQ(v.clock.blocks[0].end, 14.0f);
    EXPECT_EQ(v.clock.worked, 0); // the running entry is the tick's to add
}

// The running task is 400 days old and already completed, and today has an open task that would
// otherwise be the focus. The running entry must win over both, with the task looked up outside
// the shown day's list.
TEST_F(Refresh, RunningTaskIsTheFocusWhateverItsDayOrState) {
    const auto g = goal("Work");
    save(task("open", g, today, 0));
    auto old = task("old", g, plus(today, -400), 0);
    old.completed_at = at(plus(today, -400), 9, 0);
    save(old);
    // A finished entry of the same task, far from today, which must not add a second bar.
    entry("ended", old, at(plus(today, -400), 8, 0), at(plus(today, -400), 9, 0));
    const auto started = at(plus(today, -300), 10, 0);
    entry("run", old, started, std::nullopt);

    const auto v = view();
    EXPECT_TRUE(v.running);
    EXPECT_EQ(v.running_title, "old");
    // The clock keeps the true start from 300 days ago, although the bar is cut to begin at
    // midnight today.
    EXPECT_EQ(v.clock.started, started);
    EXPECT_EQ(v.clock.task, old.id);
    ASSERT_TRUE(v.focus);
    EXPECT_TRUE(v.focus->done);
    // Still running today: its bar covers today up to now.
    ASSERT_EQ(v.clock.blocks.size(), 1);
    EXPECT_FLOAT_EQ(v.clock.blocks[0].start, 0.0f);
    EXPECT_FLOAT_EQ(v.clock.blocks[0].end, 14.0f);
    EXPECT_EQ(v.clock.running_block, 0);
}

// A finished task is not a fallback for the focus: with no open task, the focus record and the
// clock's task both stay empty.
TEST_F(Refresh, NothingOpenAndNothingRunningLeavesNoFocus) {
    const auto g = goal("Work");
    auto done = task("done", g, today, 0);
    done.completed_at = at(today, 9, 0);
    save(done);

    const auto v = view();
    EXPECT_FALSE(v.has_focus);
    EXPECT_FALSE(v.focus);
    EXPECT_FALSE(v.clock.task);
}

// The task stays listed and keeps the goal's id, but name and colour are not taken from the
// deleted row. The two outputs express the missing colour differently: a clear QColor in the task
// record, an empty optional in the widget row.
TEST_F(Refresh, TaskOfDeletedGoalHasNoNameNoColourAndNullWidgetColour) {
    const auto gone = goal("Gone", "#abcdef", false, true);
    save(task("orphan", gone, today, 0));

    const auto v = view();
    ASSERT_EQ(v.tasks.size(), 1);
    EXPECT_EQ(v.tasks[0].goal_id, QString::fromStdString(gone.id));
    EXPECT_EQ(v.tasks[0].goal_name, "");
    EXPECT_EQ(v.tasks[0].color, transparent);
    ASSERT_EQ(v.widget.size(), 1u);
    EXPECT_FALSE(v.widget[0].color);
}

TEST_F(Refresh, TaskRecordFields) {
    const auto g = goal("Work", "#010203");
    auto t = task("record", g, today, 0);
    // The due date is Tuesday 9 February 2027, so the record must give offset -1, day 9, month 1
    // and weekday 1: months count from 0 and weekdays from Monday as 0.
    t.due = plus(today, -1);
    t.due_early = true;
    // No routine with this id is stored. The recurring flag depends on the task having a routine
    // id, not on the routine being found.
    t.routine_id = uuid("a routine that was deleted");
    save(t);
    save(task("plain", g, today, 1));

    const auto v = view();
    const auto* record = find(v.tasks, t.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->goal_name, "Work");
    EXPECT_EQ(record->color, QColor(1, 2, 3));
    EXPECT_EQ(record->description, "About record");
    EXPECT_TRUE(record->has_due);
    EXPECT_EQ(record->due.offset, -1);
    EXPECT_EQ(record->due.day, 9);
    EXPECT_EQ(record->due.month, 1);
    EXPECT_EQ(record->due.weekday, 1);
    EXPECT_TRUE(record->due_early);
    EXPECT_TRUE(record->recurring);
    EXPECT_EQ(record->routine_id, QString::fromStdString(*t.routine_id));
    const auto* plain = find(v.tasks, uuid("plain"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->has_due);
    // Without a due date the record holds a default date, so has_due is what tells the two apart.
    EXPECT_TRUE(plain->due == ui::Date {});
    EXPECT_FALSE(plain->recurring);
    EXPECT_EQ(plain->routine_id, "");

    // 1 January 2024 was a Monday, which pins the zero base of both weekday and month, while the
    // day of the month starts at 1.
    const auto first = refresh::date(ymd(2024, 1, 1), today);
    EXPECT_EQ(first.weekday, 0);
    EXPECT_EQ(first.month, 0);
    EXPECT_EQ(first.day, 1);
}

// Tracked time is cut down to whole minutes, never rounded up: 119 seconds give 1 and 59 seconds
// give 0. An entry that ends before it starts adds nothing instead of a negative amount, and a
// running one counts to now, 13:30 to 14:00 being 30.
TEST_F(Refresh, MinutesCountTrackedSecondsSinceTheLoadStart) {
    const auto g = goal("Work");
    struct Case {
        const char* name;
        Timestamp start;
        std::optional<Timestamp> end;
        int minutes;
    };
    const Case cases[] = {
        { "119 seconds", at(today, 9, 0, 0), at(today, 9, 1, 59), 1 },
        { "59 seconds", at(today, 9, 0, 0), at(today, 9, 0, 59), 0 },
        { "ends before it starts", at(today, 10, 0), at(today, 9, 0), 0 },
        { "running for half an hour", at(today, 13, 30), std::nullopt, 30 },
        // The load starts on 1 January (the year of the statistics): earlier time does not show.
        { "before the load", at(ymd(2026, 12, 31), 9, 0), at(ymd(2026, 12, 31), 11, 0), 0 },
    };
    // All entries are stored before the single view, one task per case. The case name makes the
    // task's id, so names must differ for the lookup below to find the right record.
    for (const auto& c : cases) {
        const auto t = save(task(c.name, g, today, 0));
        entry(c.name, t, c.start, c.end);
    }
    const auto v = view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* record = find(v.tasks, uuid(c.name));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->minutes, c.minutes);
    }
}

// Previews take the variants in turn, wrapping after the last: days 1 to 4 give A, B, C, A. A
// stored task that is still open uses up one turn first, so the same days then give B, C, A, B.
TEST_F(Refresh, PreviewsRotateThroughTheVariants) {
    const auto g = goal("Home", "#445566");
    auto read = routine("Read", g);
    read.variants = "A\nB\nC";
    read = save(read);

    struct Case {
        const char* name;
        bool open_task;
        std::vector<std::string> titles; // days +1 .. +4
    };
    const Case cases[] = {
        { "no open task", false, { "Read: A", "Read: B", "Read: C", "Read: A" } },
        { "one open task", true, { "Read: B", "Read: C", "Read: A", "Read: B" } },
    };
    // The cases share one database and run in order: the first needs the open task to be absent,
    // and the second adds it for the rest of the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open_task) {
            auto open = task("open read", g, plus(today, -3));
            // The id is the one the routine gives to its task of that day, so the row stands for a
            // task the routine really made three days ago, not for an unrelated one.
            open.id = *read.task_id(plus(today, -3));
            open.routine_id = read.id;
            save(open);
        }
        const auto v = view();
        ASSERT_EQ(v.planned.size(), 7);
        for (int k = 1; k <= 4; ++k) {
            const auto& day = v.planned[k - 1];
            EXPECT_EQ(day.date.offset, k);
            ASSERT_EQ(day.tasks.size(), 1);
            EXPECT_EQ(day.tasks[0].title.toStdString(), c.titles[std::size_t(k - 1)]);
        }
        // The shown third day carries the same title as its planned row.
        const auto third = view(inputs(3));
        ASSERT_EQ(third.tasks.size(), 1);
        EXPECT_EQ(third.tasks[0].title.toStdString(), c.titles[2]);
    }

    // A preview is a complete task record that was never stored. It already carries the id its
    // stored task would get on that day, its goal's name and colour and the routine's id; the
    // fields that only a stored task can fill stay empty, and task_count stays 0.
    const auto v = view(inputs(2));
    const auto& preview = v.tasks.at(0);
    EXPECT_EQ(preview.id, QString::fromStdString(*read.task_id(plus(today, 2))));
    EXPECT_EQ(preview.goal_id, QString::fromStdString(g.id));
    EXPECT_EQ(preview.goal_name, "Home");
    EXPECT_EQ(preview.color, QColor(0x44, 0x55, 0x66));
    EXPECT_EQ(preview.routine_id, QString::fromStdString(read.id));
    EXPECT_EQ(preview.description, "");
    EXPECT_TRUE(preview.due == ui::Date {});
    EXPECT_FALSE(preview.has_due || preview.due_early || preview.done);
    EXPECT_EQ(preview.minutes, 0);
    EXPECT_TRUE(preview.preview && preview.recurring);
    EXPECT_EQ(v.task_count, 0);
}

// Four routines could give previews, and only the one with a live, unarchived goal and a readable
// id does. A day is also skipped when a row with that day's task id exists, whatever became of the
// row.
TEST_F(Refresh, PreviewsNeedAnActiveGoalAUuidAndNoStoredTask) {
    const auto active = goal("Active", "#102030");
    const auto archived = goal("Archived", "#405060", true);
    const auto deleted = goal("Deleted", "#708090", false, true);
    const auto plain = save(routine("Plain", active));
    save(routine("On archived", archived));
    save(routine("On deleted", deleted));
    auto bad = routine("Bad id", active);
    bad.id = "not-a-uuid";
    save(bad);
    // Tomorrow's task was made and deleted; the one of two days ahead was made and moved back to an earlier day.
    auto removed = task("removed", active, plus(today, 1));
    // Takes the id for tomorrow and is then deleted. If deleted rows were ignored here, the task a
    // user removed would come back as a preview.
    removed.id = *plain.task_id(plus(today, 1));
    removed.routine_id = plain.id;
    removed.deleted = true;
    save(removed);
    auto moved = task("moved", active, plus(today, -5));
    // Takes the id for the day after tomorrow but lies five days back, so the check has to go by
    // id: looking only at the tasks of that day would miss it. With both ids taken, previews start
    // on day 3.
    moved.id = *plain.task_id(plus(today, 2));
    moved.routine_id = plain.id;
    moved.completed_at = at(today, 9, 0);
    save(moved);

    const auto v = view();
    // Collects the offsets of the previewed days while checking that no other routine produced
    // one, so both a missing day and an extra one fail the comparison.
    std::vector<int> plain_days;
    for (const auto& day : v.planned)
        for (const auto& t : day.tasks) {
            EXPECT_EQ(t.routine_id, QString::fromStdString(plain.id)) << t.title.toStdString();
            plain_days.push_back(day.date.offset);
        }
    EXPECT_EQ(plain_days, (std::vector<int> { 3, 4, 5, 6, 7 }));

    // The others are still listed in the plan rows, the deleted goal's without colour; the row whose id is no
    // UUID cannot be read and is left out.
    ASSERT_EQ(v.days.size(), 9);
    const auto& monday = v.days[0].routines;
    ASSERT_EQ(monday.size(), 3);
    EXPECT_EQ(monday[0].color, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(monday[1].color, QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(monday[2].color, transparent);
}

// A two-weekly routine's reference day is shown as a day relative to today: 0 if this week is one
// of its weeks, 7 if the next one is. Only the parity of whole weeks counts, not the stored
// weekday. Other kinds keep their stored day.
TEST_F(Refresh, TwoWeeklyReferenceDay) {
    const auto g = goal("Work");
    const Day monday = ymd(2027, 2, 8); // the Monday of today's week
    struct Case {
        const char* name;
        std::int16_t repeat;
        std::optional<Day> day;
        int offset;
    };
    // The stored days avoid an easy match on multiples of 7: Monday - 1 is the Sunday of the week
    // before, an odd distance, so 7; Monday + 34 is the Sunday of the fourth week after, an even
    // distance, so 0. The monthly day of 31 December stays as it is, 41 days before today.
    const Case cases[] = {
        { "this week", models::every_two_weeks, plus(monday, 4), 0 },
        { "two weeks before", models::every_two_weeks, plus(monday, -14), 0 },
        { "one week before", models::every_two_weeks, plus(monday, -1), 7 },
        { "one week after", models::every_two_weeks, plus(monday, 7), 7 },
        { "four weeks after", models::every_two_weeks, plus(monday, 34), 0 },
        { "no stored day", models::every_two_weeks, std::nullopt, 0 },
        { "monthly anchor", models::monthly, ymd(2026, 12, 31), -41 },
        { "weekly without day", models::weekly, std::nullopt, 0 },
    };
    for (const auto& c : cases)
        save(routine(c.name, g, c.repeat, 0x7f, c.day));

    const auto v = view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this flag a routine missing from the rows would pass unnoticed, as the inner
        // check would not run. A weekly routine with all seven weekdays set is found in several
        // rows and checked in each.
        bool seen = false;
        for (const auto& day : v.days)
            for (const auto& r : day.routines)
                if (r.title == c.name) {
                    EXPECT_EQ(r.day.offset, c.offset);
                    seen = true;
                }
        EXPECT_TRUE(seen);
    }
}

// The grid is padded with blank cells to whole weeks. The cases vary the month and the first
// weekday, since together they decide the number of leading blanks and of weeks.
TEST_F(Refresh, MonthGrid) {
    const auto g = goal("Work");
    save(task("busy", g, ymd(2027, 2, 12)));
    auto completed = task("completed", g, ymd(2027, 2, 14));
    completed.completed_at = at(today, 8, 0);
    save(completed);
    auto gone = task("gone", g, ymd(2027, 2, 13));
    gone.deleted = true;
    save(gone);

    struct Case {
        int month_offset;
        bool sunday;
        int blanks;
        int cells;
        int month;
        int year;
    };
    // Months count from 0. For November 2026 with weeks from Monday, 6 blanks + 30 days = 36,
    // filled up to 42 cells; with weeks from Sunday there are no blanks and 30 days fill up to 35.
    // February 2027 from Monday fits exactly, 28 cells.
    const Case cases[] = {
        { 0, false, 0, 28, 1, 2027 }, // February 2027 starts on a Monday
        { 0, true, 1, 35, 1, 2027 }, { -3, false, 6, 42, 10, 2026 }, // November 2026 starts on a Sunday
        { -3, true, 0, 35, 10, 2026 }, { 11, false, 5, 42, 0, 2028 }, // January 2028 starts on a Saturday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month_offset << (c.sunday ? " sunday" : " monday"));
        auto in = inputs(0, c.sunday);
        in.month_offset = c.month_offset;
        const auto grid = view(in).calendar;
        EXPECT_EQ(grid.days.size(), c.cells);
        EXPECT_EQ(grid.month, c.month);
        EXPECT_EQ(grid.year, c.year);
        // A blank cell has day 0, so the first other cell marks how many blanks lead the month.
        // The loop below also requires those blanks to be default records, without a stray offset
        // or task mark.
        const auto first = std::find_if(grid.days.begin(), grid.days.end(), [](const auto& d) { return d.day != 0; });
        EXPECT_EQ(first - grid.days.begin(), c.blanks);
        for (auto blank = grid.days.begin(); blank != first; ++blank)
            EXPECT_TRUE(*blank == ui::MonthDay {});
    }

    const auto grid = view().calendar;
    // Indexing by day - 1 works only because February 2027 starts on a Monday and the default view
    // here has no leading blanks.
    const auto cell = [&](int day) { return grid.days.at(day - 1); };
    EXPECT_EQ(cell(1).offset, -9);
    EXPECT_EQ(cell(10).offset, 0);
    // A completed task still marks its day, as the 14th shows, while a deleted one on the 13th
    // does not.
    EXPECT_TRUE(cell(12).has_tasks);
    EXPECT_FALSE(cell(13).has_tasks);
    EXPECT_TRUE(cell(14).has_tasks);
    EXPECT_FALSE(cell(11).has_tasks);
}

// The plan has nine rows: seven weekdays, then one row for monthly routines (7) and one for yearly
// ones (8). Only the weekday rows turn with the first day of the week.
TEST_F(Refresh, PlanRows) {
    const auto g = goal("Work");
    save(routine("daily", g, models::daily));
    // In the weekday mask the lowest bit is Monday, so 0b10001 is Monday and Friday, rows 0 and 4,
    // and 0b100 is Wednesday, row 2.
    save(routine("mon fri", g, models::weekly, 0b10001));
    save(routine("monthly", g, models::monthly, 0x7f, ymd(2027, 1, 5)));
    save(routine("yearly", g, models::yearly, 0x7f, ymd(2026, 6, 1)));
    // A repeat value that matches none of the known kinds is still listed, by its weekday mask, so
    // the routine does not vanish from the plan.
    save(routine("unknown kind", g, 9, 0b100));
    auto varied = routine("varied", g, models::weekly, 0b100);
    varied.variants = "A\nB";
    varied.next_variant = 1;
    save(varied);

    struct Case {
        bool sunday;
        std::vector<int> rows;
        int today_index;
    };
    // With Sunday first, row 6 moves to the front and today's Wednesday shifts from index 2 to 3.
    // The month and year rows stay last in both orders.
    const Case cases[] = {
        { false, { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 2 },
        { true, { 6, 0, 1, 2, 3, 4, 5, 7, 8 }, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sunday);
        const auto days = view(inputs(0, c.sunday)).days;
        ASSERT_EQ(days.size(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(days[i].weekday, c.rows[std::size_t(i)]);
            EXPECT_EQ(days[i].today, i == c.today_index);
        }
    }

    const auto days = view().days;
    const auto names = [&](int row) {
        std::vector<std::string> list;
        for (const auto& r : days[row].routines)
            list.push_back(r.title.toStdString());
        return list;
    };
    EXPECT_EQ(names(0), (std::vector<std::string> { "daily", "mon fri" }));
    EXPECT_EQ(names(1), (std::vector<std::string> { "daily" }));
    EXPECT_EQ(names(2), (std::vector<std::string> { "daily", "unknown kind", "varied" }));
    EXPECT_EQ(names(4), (std::vector<std::string> { "daily", "mon fri" }));
    EXPECT_EQ(names(7), (std::vector<std::string> { "monthly" }));
    EXPECT_EQ(names(8), (std::vector<std::string> { "yearly" }));

    // This is the varied routine. Its next_variant of 1 counts from 0, so the next one is B; a
    // routine without variants has an empty next.
    const auto& v = days[2].routines[2];
    EXPECT_EQ(v.variants, (QList<QString> { "A", "B" }));
    EXPECT_EQ(v.variants_text, "A / B");
    EXPECT_EQ(v.next, "B");
    EXPECT_EQ(days[2].routines[0].next, "");
}

// Archived goals are listed after the others whatever the order they were stored in, and are left
// out of goal_count. A colour that cannot be read becomes the fallback colour instead of a clear
// one.
TEST_F(Refresh, GoalRowsPaletteAndStatisticsFlags) {
    const auto work = goal("Work", "#ff0000");
    const auto old = goal("Old", "#00ff00", true);
    const auto broken = goal("Broken", "not a colour");
    const auto t = save(task("t", work, today));
    entry("monday", t, at(ymd(2027, 2, 8), 9, 0), at(ymd(2027, 2, 8), 11, 0));

    auto in = inputs();
    // Hiding a goal affects only the statistics: its row remains in the list with its hours.
    in.hidden = { work.id };
    const auto v = view(in);
    ASSERT_EQ(v.goals.size(), 3);
    EXPECT_EQ(v.goals[0].name, "Work");
    EXPECT_FLOAT_EQ(v.goals[0].hours, 2.0f); // hidden goals keep their hours
    EXPECT_EQ(v.goals[1].name, "Broken");
    EXPECT_EQ(v.goals[1].color, QColor::fromRgba(app::fallback_color));
    EXPECT_EQ(v.goals[2].name, "Old");
    EXPECT_TRUE(v.goals[2].archived);
    EXPECT_EQ(v.goal_count, 2);
    // One flag per goal, in the same order as the goal rows, so the first false belongs to Work.
    EXPECT_EQ(v.statistics_goals, (QList<bool> { false, true, true }));
    ASSERT_EQ(v.palette.size(), 6);
    EXPECT_EQ(v.palette[0], QColor(0x8c, 0x9a, 0x7c));
    EXPECT_EQ(v.palette[5], QColor(0x7f, 0x9a, 0x96));
    EXPECT_FLOAT_EQ(v.week.total, 0.0f); // the only time is on the hidden goal
    // The sum leaves hidden goals out, but the separate total per goal still has the two hours of
    // Monday.
    EXPECT_FLOAT_EQ(v.week.totals.at(0), 2.0f);
}

// No routine is stored, so there are no previews to fill the next seven days and only days with
// live tasks appear. Stored tasks are not bound to that range: the one 100 days ahead is listed
// too, while day 3, with only a deleted task, is not.
TEST_F(Refresh, PlannedDaysListStoredTasksOfAnyLaterDayByPosition) {
    const auto g = goal("Work");
    save(task("b", g, plus(today, 2), 0));
    save(task("a", g, plus(today, 2), 0));
    save(task("first", g, plus(today, 2), -1));
    // Within a planned day the order is by position alone: this finished task at position 5 comes
    // last, unlike in the list of the shown day, where finished tasks lead.
    auto done = task("done", g, plus(today, 2), 5);
    done.completed_at = at(today, 9, 0);
    save(done);
    save(task("far", g, plus(today, 100), 0));
    auto gone = task("gone", g, plus(today, 3), 0);
    gone.deleted = true;
    save(gone);

    const auto v = view();
    ASSERT_EQ(v.planned.size(), 2);
    EXPECT_EQ(v.planned[0].date.offset, 2);
    // Tasks at the same position are ordered by id. The ids do not follow the titles, so the
    // expected order is worked out from the ids and not written down.
    std::vector<std::string> ties { "a", "b" };
    std::sort(ties.begin(), ties.end(), [](const auto& x, const auto& y) { return uuid(x) < uuid(y); });
    EXPECT_EQ(titles(v.planned[0].tasks), (std::vector<std::string> { "first", ties[0], ties[1], "done" }));
    EXPECT_EQ(v.planned[1].date.offset, 100);
    EXPECT_EQ(v.planned[1].date.weekday, app::weekday(plus(today, 100)));
}

// Bars and worked time treat midnight differently, and the counts below hold only if the two are
// kept apart.
TEST_F(Refresh, BarsAndWorkedOfTheShownDay) {
    const auto g = goal("Work", "#0000ff");
    const auto t = save(task("t", g, today));
    const Day yesterday = plus(today, -1);
    entry("y1", t, at(yesterday, 9, 0), at(yesterday, 10, 30));
    entry("late", t, at(yesterday, 23, 30), at(today, 0, 30));
    entry("t1", t, at(today, 8, 0), at(today, 9, 0));
    entry("run", t, at(today, 13, 0), std::nullopt);

    // The entry across midnight is drawn on both days, cut to each; its time counts on the day it began.
    const auto past = view(inputs(-1));
    ASSERT_EQ(past.clock.blocks.size(), 2);
    EXPECT_FLOAT_EQ(past.clock.blocks[1].start, 23.5f);
    EXPECT_FLOAT_EQ(past.clock.blocks[1].end, 24.0f);
    // 90 minutes from the first entry plus the full hour of the late one, although its bar here
    // covers only the half hour before midnight.
    EXPECT_EQ(past.clock.worked, 90 * 60 + 60 * 60);
    EXPECT_FALSE(past.clock.today);
    EXPECT_FALSE(past.clock.running_block);

    const auto now_view = view();
    ASSERT_EQ(now_view.clock.blocks.size(), 3);
    EXPECT_FLOAT_EQ(now_view.clock.blocks[0].start, 0.0f);
    EXPECT_FLOAT_EQ(now_view.clock.blocks[0].end, 0.5f);
    EXPECT_EQ(now_view.clock.blocks[1].label, "t");
    EXPECT_EQ(now_view.clock.blocks[1].color, QColor(0, 0, 0xff));
    EXPECT_FLOAT_EQ(now_view.clock.blocks[2].end, 14.0f);
    EXPECT_EQ(now_view.clock.running_block, 2);
    // The running entry began today, so its time belongs to today's total even though worked does
    // not hold it yet.
    EXPECT_TRUE(now_view.clock.counts_running);
    EXPECT_EQ(now_view.clock.worked, 3600); // without the running entry, without the one begun yesterday
    EXPECT_EQ(now_view.clock.started, at(today, 13, 0));
    EXPECT_EQ(now_view.clock.day, today);
    EXPECT_EQ(now_view.clock.base, 0); // the App's to fill
}

// Every entry of the shown day has one bar, in start order, with its own hours and a colour that is seen: among
// neighbours that overlap it, start a minute after it or end past either end of the timeline's hours, with stored
// nanoseconds, and where its task or goal is gone (the fallback colour; clear, it left the white label alone).
TEST_F(Refresh, EveryEntryOfTheShownDayHasABarThatIsSeen) {
    const auto work = goal("Work", "#f76b15");
    const auto notes = goal("Notes", "#ab4aba");
    const auto old = goal("Old", "#0090ff", true);
    const auto gone = goal("Gone", "#e5484d", false, true);
    // Has an id but is never saved, so a task can point at a goal that has no row.
    models::Goal never;
    never.id = uuid("never stored");
    const auto meeting = save(task("Meeting", work, today));
    const auto garden = save(task("Garden", notes, today));
    const auto archived = save(task("Archived", old, today));
    auto deleted = task("Deleted", work, today);
    deleted.deleted = true;
    save(deleted);
    const auto orphan = save(task("Orphan", gone, today));
    const auto stray = save(task("Stray", never, today));
    // Never saved either: its entry has no task to take a title or goal from, hence the empty
    // label and the fallback colour.
    models::Task unknown;
    unknown.id = uuid("no such task");

    // Adds a fraction of a second to a whole-second time, so the bars can be checked for dropping
    // it.
    const auto nanos = [](Timestamp at, std::int64_t n) { return at + std::chrono::nanoseconds(n); };
    // Hours of the day to the whole second, the nanoseconds dropped.
    const auto hours = [](int h, int m, int s) { return float(h + m / 60.0 + s / 3600.0); };
    const QColor fallback = QColor::fromRgba(app::fallback_color);
    struct Case {
        const char* what;
        // A reference, so the tasks named in the table must outlive it; the named locals above do.
        const models::Task& task;
        Timestamp start;
        std::optional<Timestamp> end;
        QString label;
        QColor color;
        float from;
        float to;
    };
    const Day yesterday = plus(today, -1);
    const Day tomorrow = plus(today, 1);
    // Listed in start order, because bars are matched to cases by index below. A deleted task
    // whose goal is alive keeps its title and the goal's colour; the fallback is for a goal or
    // task that cannot be used. Only the running entry stops at now: a stored end after 14:00 is
    // drawn as it is, up to midnight at most.
    const std::vector<Case> cases {
        { "began the day before", garden, at(yesterday, 23, 0), at(today, 1, 0), "Garden", QColor(0xab, 0x4a, 0xba), 0,
            1 },
        { "before the first hour", archived, at(today, 3, 10), at(today, 4, 40), "Archived", QColor(0, 0x90, 0xff),
            hours(3, 10, 0), hours(4, 40, 0) },
        { "one task's first entry", meeting, nanos(at(today, 7, 44), 578411255), nanos(at(today, 9, 41, 1), 438405090),
            "Meeting", QColor(0xf7, 0x6b, 0x15), hours(7, 44, 0), hours(9, 41, 1) },
        { "overlapping it", deleted, at(today, 8, 0), at(today, 8, 30), "Deleted", QColor(0xf7, 0x6b, 0x15),
            hours(8, 0, 0), hours(8, 30, 0) },
        { "another task a minute before the next", garden, nanos(at(today, 9, 41), 499345424),
            nanos(at(today, 9, 50, 1), 403678303), "Garden", QColor(0xab, 0x4a, 0xba), hours(9, 41, 0),
            hours(9, 50, 1) },
        { "one task's next entry, 59 s after its first", meeting, nanos(at(today, 9, 42), 655878363),
            nanos(at(today, 12, 25, 1), 147611454), "Meeting", QColor(0xf7, 0x6b, 0x15), hours(9, 42, 0),
            hours(12, 25, 1) },
        { "of a deleted goal", orphan, at(today, 10, 0), at(today, 11, 0), "Orphan", fallback, 10, 11 },
        { "of a goal never stored", stray, at(today, 11, 0), at(today, 11, 1), "Stray", fallback, 11, hours(11, 1, 0) },
        { "of a task never stored", unknown, at(today, 11, 1), at(today, 11, 2), "", fallback, hours(11, 1, 0),
            hours(11, 2, 0) },
        { "running", meeting, at(today, 13, 0), std::nullopt, "Meeting", QColor(0xf7, 0x6b, 0x15), 13, 14 },
        { "ending after now", garden, at(today, 13, 30), at(today, 22, 25), "Garden", QColor(0xab, 0x4a, 0xba),
            hours(13, 30, 0), hours(22, 25, 0) },
        { "past midnight", orphan, at(today, 23, 0), at(tomorrow, 0, 30), "Orphan", fallback, 23, 24 },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        entry("entry " + std::to_string(i), cases[i].task, cases[i].start, cases[i].end);

    const auto v = view();
    // Equal sizes are required before matching by index: one dropped or merged bar would shift all
    // later ones.
    ASSERT_EQ(v.clock.blocks.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto& bar = v.clock.blocks[qsizetype(i)];
        EXPECT_EQ(bar.label, cases[i].label);
        EXPECT_EQ(bar.color, cases[i].color);
        EXPECT_EQ(bar.color.alpha(), 255);
        // The tolerance is far below a second, which is about 0.00028 hours, and also below the
        // stored fractions, so a bar that kept its nanoseconds would fail: 0.578 s is about
        // 0.00016 hours.
        EXPECT_NEAR(bar.start, cases[i].from, 1e-5);
        EXPECT_NEAR(bar.end, cases[i].to, 1e-5);
        EXPECT_LT(bar.start, bar.end);
    }
    // The running case is the tenth in the table. Garden's entry starts later and ends after now,
    // but has an end, so it is not the running one.
    EXPECT_EQ(v.clock.running_block, 9);
}

// On the day the clocks go back, an entry is drawn from its start for its whole length, wherever the repeated hour
// puts its end: one that ends in the hour's second pass ends earlier on the clock than it began, and had no bar.
TEST_F(Refresh, AnEntryAcrossTheRepeatedHourHasItsBar) {
    const Day back = ymd(2026, 10, 25);
    // Only the shown day is replaced; today and now stay as in the other tests, so this is a past
    // day in the previous year.
    const auto in = [&] {
        auto shown = inputs();
        shown.shown_day = back;
        return shown;
    }();
    const auto t = save(task("t", goal("Work"), today));
    // 02:00 CEST is 00:00 UTC, the hour's second pass (02:00 CET) begins at 01:00 UTC; the bars come in start order.
    const auto utc = [&](int h, int m) {
        // Built from UTC, since a local time between 02:00 and 03:00 would name two instants on
        // this day. An hour of -1 reaches into the evening before: -1 h + 30 min is 23:30 UTC,
        // shown as 01:30.
        return Timestamp { date::sys_days { back } + std::chrono::hours { h } + std::chrono::minutes { m } };
    };
    struct Case {
        const char* what;
        Timestamp start;
        Timestamp end;
        float from;
        float to;
    };
    // The fourth case starts at 02:40 and ends at 02:20 in the second pass; its 40 minutes are
    // laid out from the start, giving 03:20. Where the end reads later than the start, the bar
    // ends at that reading: the first case ends at 02:10 although it lasted 100 minutes. The
    // second and last cases get the same bar from different passes.
    const std::vector<Case> cases {
        { "over both passes", utc(-1, 30), utc(1, 10), 1.5f, 2 + 10 / 60.0f },
        { "in the first pass", utc(0, 10), utc(0, 50), 2 + 10 / 60.0f, 2 + 50 / 60.0f },
        { "from the first pass to the evening", utc(0, 30), utc(22, 50), 2.5f, 23 + 50 / 60.0f },
        { "from the first pass into the second", utc(0, 40), utc(1, 20), 2 + 40 / 60.0f, 3 + 20 / 60.0f },
        { "in the second pass", utc(1, 10), utc(1, 50), 2 + 10 / 60.0f, 2 + 50 / 60.0f },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        entry("entry " + std::to_string(i), t, cases[i].start, cases[i].end);

    const auto v = view(in);
    ASSERT_EQ(v.clock.blocks.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_NEAR(v.clock.blocks[qsizetype(i)].start, cases[i].from, 1e-5);
        EXPECT_NEAR(v.clock.blocks[qsizetype(i)].end, cases[i].to, 1e-5);
    }
}

// A clock running since last night stays on today's timeline from midnight; its time counts on the day it
// began, to now. A clock started long before every loaded entry is drawn all the same.
TEST_F(Refresh, RunningEntryAcrossMidnight) {
    const auto g = goal("Work");
    const auto t = save(task("t", g, today));
    entry("done", t, at(today, 9, 0), at(today, 10, 0));
    entry("run", t, at(plus(today, -1), 22, 0), std::nullopt);

    const auto past = view(inputs(-1));
    // From 22:00 yesterday to 14:00 today is 16 hours, all counted on yesterday although the bar
    // there ends at 24.
    EXPECT_EQ(past.clock.worked, 16 * 3600);
    ASSERT_EQ(past.clock.blocks.size(), 1);
    EXPECT_FLOAT_EQ(past.clock.blocks[0].start, 22.0f);
    EXPECT_FLOAT_EQ(past.clock.blocks[0].end, 24.0f);

    const auto now_view = view();
    ASSERT_EQ(now_view.clock.blocks.size(), 2);
    EXPECT_FLOAT_EQ(now_view.clock.blocks[0].start, 0.0f);
    EXPECT_FLOAT_EQ(now_view.clock.blocks[0].end, 14.0f);
    EXPECT_EQ(now_view.clock.running_block, 0);
    // The running entry does not add to today's total, since it began yesterday; worked is just
    // the finished hour.
    EXPECT_FALSE(now_view.clock.counts_running);
    EXPECT_EQ(now_view.clock.worked, 3600);

    // Begun before the first day of the statistics (the first of January), so not among the loaded entries.
    entry("old", t, at(ymd(2026, 12, 20), 8, 0), std::nullopt);
    // The same name gives the same id, so this ends the earlier running entry instead of adding
    // another, and leaves the old one as the only clock running. Ended at 23:00 yesterday, it no
    // longer has a bar today.
    entry("run", t, at(plus(today, -1), 22, 0), at(plus(today, -1), 23, 0));
    const auto old = view();
    ASSERT_EQ(old.clock.blocks.size(), 2);
    EXPECT_FLOAT_EQ(old.clock.blocks[0].start, 0.0f);
    EXPECT_FLOAT_EQ(old.clock.blocks[0].end, 14.0f);
    EXPECT_EQ(old.clock.running_block, 0);
    EXPECT_EQ(old.clock.started, at(ymd(2026, 12, 20), 8, 0));
}

// Rows at the ends of the four-digit years show where a page can show them: a task done on the last day is the
// last planned day, with its weekday, and a clock running since the first instant runs on today's timeline.
TEST_F(Refresh, RowsAtTheEndsOfTheFourDigitYearsShowWhereAPageCanShowThem) {
    const auto g = goal("Work");
    auto last = task("last", g, ymd(9999, 12, 31));
    last.due = ymd(9999, 12, 31);
    // Parsing can fail and gives an optional, so it is asserted before the row is stored;
    // otherwise the task would be saved as an open one.
    last.completed_at = shared::parse_rfc3339("9999-12-31T23:59:59Z");
    ASSERT_TRUE(last.completed_at);
    save(last);
    const auto t = save(task("t", g, today));
    // Built as a UTC instant, and the clock must hand it back unchanged while the bar is cut to
    // today, 0 to 14.
    const Timestamp first { date::sys_days { ymd(0, 1, 1) } };
    entry("run", t, first, std::nullopt);

    const auto v = view();
    ASSERT_EQ(v.planned.size(), 1);
    // The expected offset is computed, as the point here is that the distance of nearly 8000 years
    // survives, not its value.
    EXPECT_EQ(v.planned[0].date.offset, app::days_between(today, ymd(9999, 12, 31)));
    EXPECT_EQ(v.planned[0].date.weekday, 4); // a Friday
    EXPECT_EQ(titles(v.planned[0].tasks), (std::vector<std::string> { "last" }));
    EXPECT_EQ(v.clock.started, first);
    ASSERT_EQ(v.clock.blocks.size(), 1);
    EXPECT_FLOAT_EQ(v.clock.blocks[0].start, 0.0f);
    EXPECT_FLOAT_EQ(v.clock.blocks[0].end, 14.0f);
}

// A title or name of any length reaches every record a view draws, and the widget file, as a bounded prefix, so
// it lays out as fast as a short one; the stored rows and the title handed to the tray (which cuts it) stay whole.
TEST_F(Refresh, LongTitlesAndNamesAreDrawnAsABoundedPrefix) {
    const auto long_text = [](std::string_view start) {
        std::string text(start);
        // Grows in whole phrases until it has at least 50,000 characters. The different starts
        // keep the rows' texts apart, so a title taken from the wrong row fails.
        while (text.size() < 50'000)
            text += " and then some more words";
        return text;
    };
    const auto g = goal(long_text("Goal"));
    const auto t = save(task(long_text("Today"), g, today));
    save(task(long_text("Tomorrow"), g, plus(today, 1)));
    save(routine(long_text("Routine"), g));
    entry("run", t, at(today, 13, 0), std::nullopt);

    // Builds the expected text by hand, the first shown_length characters and an ellipsis, and
    // checks that shown_text agrees before the result is compared with the view.
    const auto cut = [](const std::string& text) {
        const auto shown = QString::fromStdString(text).first(app::shown_length) + QChar(0x2026);
        EXPECT_EQ(app::shown_text(text), shown);
        return shown;
    };
    const auto v = view();
    ASSERT_EQ(v.tasks.size(), 1);
    EXPECT_EQ(v.tasks[0].title, cut(t.title));
    EXPECT_EQ(v.tasks[0].goal_name, cut(g.name));
    ASSERT_TRUE(v.focus);
    EXPECT_EQ(v.focus->title, cut(t.title));
    ASSERT_EQ(v.goals.size(), 1);
    EXPECT_EQ(v.goals[0].name, cut(g.name));
    ASSERT_FALSE(v.planned.empty());
    ASSERT_EQ(v.planned[0].tasks.size(), 2); // the stored task, then the routine's preview
    EXPECT_EQ(v.planned[0].tasks[0].title, cut(long_text("Tomorrow")));
    EXPECT_EQ(v.planned[0].tasks[1].title, cut(long_text("Routine")));
    EXPECT_EQ(v.planned[0].tasks[1].goal_name, cut(g.name));
    ASSERT_FALSE(v.days[0].routines.empty());
    EXPECT_EQ(v.days[0].routines[0].title, cut(long_text("Routine")));
    ASSERT_EQ(v.clock.blocks.size(), 1);
    EXPECT_EQ(v.clock.blocks[0].label, cut(t.title));

    // The tray's title is read only as far as it shows it.
    EXPECT_TRUE(t.title.starts_with(v.running_title));
    // The prefix check above would also pass for an empty title. Cutting what the tray got must
    // give the same text as cutting the whole title, so the view has to hand over more than
    // shown_length characters.
    EXPECT_EQ(app::shown_text(v.running_title), cut(t.title));
    ASSERT_EQ(v.widget.size(), 1u);
    EXPECT_EQ(QString::fromStdString(v.widget[0].title), cut(t.title));
    // Reads the rows back from the database, to show that the cut happens on the way to the view
    // and does not change what is stored.
    EXPECT_EQ(ok(database::statements::task_query(*db, t.id))->title, t.title);
    EXPECT_EQ(ok(database::statements::goal_query(*db, g.id))->name, g.name);
}

} // namespace
} // namespace refresh_test
