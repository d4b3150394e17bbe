/*
 * Checks how time entries become the week, month and year charts, the heat map and the current
 * week's hours per goal. Most tests share a fixture of goals, tasks, entries and a fixed clock;
 * they change its members first and then call run(), which passes them to statistics::compute. An
 * entry reaches a bar through its task and that task's goal, and counts on the local date of its
 * start. The later tests call the functions directly for period bounds, axis steps, heat map
 * columns and daylight saving changes.
 */
#include "app/src/dates.h"
#include "app/src/statistics.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using shared::Day;
using shared::Timestamp;

// The zone belongs to the date library's time zone database, so the pointer must not be freed. An
// unknown name throws.
const date::time_zone* berlin() {
    return date::locate_zone("Europe/Berlin");
}

// Months are 1-based here but 0-based in the results, so March is ymd(2024, 3, 1) on input and
// month 2 in a Period.
Day ymd(int y, unsigned m, unsigned d) {
    return date::year { y } / date::month { m } / date::day { d };
}

// A local wall-clock time in the zone; the earlier instant when it repeats.
Timestamp at(Day day, int hour, int minute, const date::time_zone* zone = berlin()) {
    // The hours are added in local time, before the zone is applied, so 15:00 stays 15:00 on the
    // wall clock even on a day when the offset changes.
    const auto local = date::local_days { day } + std::chrono::hours { hour } + std::chrono::minutes { minute };
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(zone->to_sys(local, date::choose::earliest));
}

// Names an instant without any zone rules, which the daylight saving tests need where a local time
// is skipped or occurs twice.
Timestamp utc(Day day, int hour, int minute) {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(
        date::sys_days { day } + std::chrono::hours { hour } + std::chrono::minutes { minute });
}

// An end of nullopt marks an entry that is still running. All entries share one id, so only the
// task and the times distinguish them.
models::Entry entry(std::string task, Timestamp start, std::optional<Timestamp> end) {
    models::Entry e;
    e.id = "entry";
    e.task_id = std::move(task);
    e.started_at = start;
    e.ended_at = end;
    return e;
}

// Pure channels, so the names that describe() prints are easy to tell apart: #ff0000, #00ff00 and
// #0000ff.
const QColor red { 0xff, 0, 0 };
const QColor green { 0, 0xff, 0 };
const QColor blue { 0, 0, 0xff };

// "label total colour:hours …" of one bar column, so a table row reads like the chart.
std::string describe(const ui::Stat& stat) {
    // The segments are printed in stored order, so comparing the text also checks the stacking
    // order. A bar without segments ends after its total, as in "3 0".
    std::ostringstream out;
    out << stat.label << ' ' << stat.total;
    for (const auto& segment : stat.segments)
        out << ' ' << segment.color.name().toStdString() << ':' << segment.hours;
    return out.str();
}

std::vector<std::string> describe(const ui::Period& period) {
    std::vector<std::string> columns;
    for (const auto& stat : period.stats)
        columns.push_back(describe(stat));
    return columns;
}

// Exact comparison of these floats works because the fixture's hours are multiples of one half,
// which a float holds without rounding.
std::vector<float> list(const QList<float>& values) {
    return { values.begin(), values.end() };
}

// Three goals a (red), b (green), c (blue); "today" is Wednesday 13 March 2024 at 15:00 in Berlin.
struct Week : ::testing::Test {
    // The position in this list is the goal's index in Period::totals and current_week. The last
    // field is the included flag, which HiddenGoalKeepsItsTotalsButLeavesTheBars clears.
    std::vector<statistics::Goal> goals { { "a", red, true }, { "b", green, true }, { "c", blue, true } };
    std::unordered_map<std::string, std::string> tasks {
        { "ta", "a" }, { "tb", "b" }, { "tc", "c" }, { "gone", "deleted-goal" }, // its goal is not in the list
        { "done", "a" }, // a deleted or completed task still maps to its goal
    };
    // The date and the clock are separate inputs: the date selects the periods, the clock ends
    // running entries. Changing now alone does not move the week.
    Day today = ymd(2024, 3, 13);
    Timestamp now = at(ymd(2024, 3, 13), 15, 0);
    std::vector<models::Entry> entries {
        entry("ta", at(ymd(2024, 3, 11), 9, 0), at(ymd(2024, 3, 11), 11, 0)),
        entry("tb", at(ymd(2024, 3, 11), 12, 0), at(ymd(2024, 3, 11), 12, 30)),
        entry("tb", at(ymd(2024, 3, 11), 10, 0), at(ymd(2024, 3, 11), 9, 0)), // ends before it starts: 0 hours
        entry("tc", at(ymd(2024, 3, 12), 10, 0), at(ymd(2024, 3, 12), 13, 0)),
        entry("done", at(ymd(2024, 3, 12), 23, 30), at(ymd(2024, 3, 13), 1, 0)), // all 1.5 h on Tuesday
        entry("tb", at(ymd(2024, 3, 13), 14, 0), std::nullopt), // running
        entry("ta", at(ymd(2024, 3, 7), 8, 0), at(ymd(2024, 3, 7), 12, 0)), // last week
        entry("ta", at(ymd(2024, 2, 29), 8, 0), at(ymd(2024, 2, 29), 9, 0)), // last month
        entry("missing", at(ymd(2024, 3, 11), 8, 0), at(ymd(2024, 3, 11), 18, 0)), // unknown task
        entry("gone", at(ymd(2024, 3, 11), 8, 0), at(ymd(2024, 3, 11), 18, 0)), // unknown goal
    };

    // Reads the members at the time of the call, so a test must change them before calling. Offset
    // 0 means the current periods and -1 the previous ones.
    statistics::Result run(bool sunday = false, std::int32_t offset = 0) const {
        return statistics::compute(goals, entries, tasks, today, sunday, now, offset, berlin());
    }
};

TEST_F(Week, BarsStackInGoalOrderWithTotalsAndAxis) {
    const auto result = run();
    const auto& week = result.week;
    // Monday has 2 h from "ta" and 0.5 h from "tb"; the two 10 h entries without a known goal add
    // nothing. Tuesday stacks 1.5 h from "done" under 3 h from "tc", although "tc" was recorded
    // first. Wednesday has the running hour from 14:00 to 15:00.
    EXPECT_EQ(describe(week),
        (std::vector<std::string> {
            "0 2.5 #ff0000:2 #00ff00:0.5",
            "1 4.5 #ff0000:1.5 #0000ff:3",
            "2 1 #00ff00:1",
            "3 0",
            "4 0",
            "5 0",
            "6 0",
        }));
    // Totals per goal over the week: a is 2 + 1.5, b is 0.5 + 1, c is 3.
    EXPECT_EQ(list(week.totals), (std::vector<float> { 3.5f, 1.5f, 3 }));
    EXPECT_FLOAT_EQ(week.total, 8);
    // The highest bar is 4.5 h, so five steps of 1 h cover it; steps of 0.5 h would take nine.
    EXPECT_FLOAT_EQ(week.step, 1);
    EXPECT_EQ(week.steps, 5);
    EXPECT_EQ((std::vector<int> { week.day, week.month, week.year, week.end_day, week.end_month }),
        (std::vector<int> { 11, 2, 2024, 17, 2 }));
    // Only the year carries heat map data.
    EXPECT_TRUE(week.squares.isEmpty());
    EXPECT_EQ(week.weeks, 0);
    EXPECT_EQ(result.current_week, (std::vector<float> { 3.5f, 1.5f, 3 }));
}

TEST_F(Week, RunningEntryCountsUpToNow) {
    // Monday's finished 0.5 h plus one running hour.
    EXPECT_FLOAT_EQ(run().current_week[1], 1.5f);
    now = at(today, 15, 30);
    EXPECT_FLOAT_EQ(run().current_week[1], 2);
    now = at(today, 13, 0); // clock before the start: 0 hours, not negative
    EXPECT_FLOAT_EQ(run().current_week[1], 0.5f);
}

TEST_F(Week, SundayWeeksStartOnSunday) {
    // 10 March is a Sunday: the first day of this week with Sunday weeks, the last day of the
    // previous one with Monday weeks.
    entries.push_back(entry("tc", at(ymd(2024, 3, 10), 9, 0), at(ymd(2024, 3, 10), 10, 0)));
    const auto result = run(true);
    // The labels number the weekdays from Monday as 0 wherever the week starts, so the Sunday bar
    // comes first but is still labelled 6.
    EXPECT_EQ(describe(result.week),
        (std::vector<std::string> {
            "6 1 #0000ff:1",
            "0 2.5 #ff0000:2 #00ff00:0.5",
            "1 4.5 #ff0000:1.5 #0000ff:3",
            "2 1 #00ff00:1",
            "3 0",
            "4 0",
            "5 0",
        }));
    EXPECT_EQ((std::vector<int> { result.week.day, result.week.end_day }), (std::vector<int> { 10, 16 }));
    EXPECT_EQ(result.current_week, (std::vector<float> { 3.5f, 1.5f, 4 }));
    // With Monday weeks the Sunday belongs to the week before.
    EXPECT_EQ(run(false).current_week, (std::vector<float> { 3.5f, 1.5f, 3 }));
}

TEST_F(Week, HiddenGoalKeepsItsTotalsButLeavesTheBars) {
    // Hides goal c, which has 3 h on Tuesday. Totals per goal still list it, while the bars, the
    // period total and the axis leave it out: 8 - 3 = 5 h, and the highest bar falls from 4.5 h to
    // 2.5 h.
    goals[2].included = false;
    const auto result = run();
    EXPECT_EQ(describe(result.week)[1], "1 1.5 #ff0000:1.5");
    EXPECT_EQ(list(result.week.totals), (std::vector<float> { 3.5f, 1.5f, 3 }));
    EXPECT_FLOAT_EQ(result.week.total, 5);
    EXPECT_FLOAT_EQ(result.week.step, 0.5f);
    EXPECT_EQ(result.week.steps, 5);
    EXPECT_EQ(result.current_week, (std::vector<float> { 3.5f, 1.5f, 3 }));
    // The heat map loses the hidden hours: 12 March has 1.5 of its 4.5 hours left.
    const auto& march12 = result.year.squares[31 + 29 + 11];
    EXPECT_EQ((std::vector<int> { march12.day, march12.month }), (std::vector<int> { 12, 2 }));
    EXPECT_FLOAT_EQ(march12.hours, 1.5f);
    EXPECT_FLOAT_EQ(result.year.total, 13 - 3);
}

TEST_F(Week, MonthAndYear) {
    const auto result = run();
    const auto& month = result.month;
    ASSERT_EQ(month.stats.size(), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(month.stats[i].label, i + 1);
    // Bars are indexed from 0 while labels start at 1, so index 6 is 7 March, which lies outside
    // the current week but inside the month.
    EXPECT_FLOAT_EQ(month.stats[6].total, 4);
    EXPECT_FLOAT_EQ(month.stats[10].total, 2.5f);
    EXPECT_FLOAT_EQ(month.stats[11].total, 4.5f);
    EXPECT_EQ(list(month.totals), (std::vector<float> { 7.5f, 1.5f, 3 }));
    EXPECT_EQ((std::vector<int> { month.day, month.month, month.year, month.end_day, month.end_month }),
        (std::vector<int> { 1, 2, 2024, 31, 2 }));

    const auto& year = result.year;
    ASSERT_EQ(year.stats.size(), 12);
    // Month bars are labelled with the day from 1, year bars with the month from 0.
    EXPECT_EQ(year.stats[0].label, 0);
    EXPECT_EQ(year.stats[11].label, 11);
    EXPECT_EQ(describe(year.stats[1]), "1 1 #ff0000:1");
    EXPECT_EQ(describe(year.stats[2]), "2 12 #ff0000:7.5 #00ff00:1.5 #0000ff:3");
    // March is the highest bar with 12 h, which six steps of 2 h cover exactly.
    EXPECT_FLOAT_EQ(year.step, 2);
    EXPECT_EQ(year.steps, 6);
    EXPECT_FLOAT_EQ(year.total, 13);
    EXPECT_EQ((std::vector<int> { year.day, year.month, year.year, year.end_day, year.end_month }),
        (std::vector<int> { 1, 0, 2024, 31, 11 }));
}

TEST_F(Week, HeatMapLevels) {
    const auto year = run().year;
    ASSERT_EQ(year.squares.size(), 366);
    EXPECT_EQ(year.weeks, 53);
    std::vector<std::pair<int, int>> busy; // (day of year, level) of the days with a level
    for (int i = 0; i < year.squares.size(); ++i) {
        if (year.squares[i].level > 0)
            busy.emplace_back(i, year.squares[i].level);
    }
    // 29 Feb 1 h, 7 Mar 4 h, 11 Mar 2.5 h, 12 Mar 4.5 h (the busiest), 13 Mar 1 h; level = ⌈h / 4.5 × 4⌉.
    EXPECT_EQ(busy, (std::vector<std::pair<int, int>> { { 59, 1 }, { 66, 4 }, { 70, 3 }, { 71, 4 }, { 72, 1 } }));
    const auto& first = year.squares.front();
    EXPECT_EQ((std::vector<int> { first.column, first.row, first.day, first.month, first.weekday }),
        (std::vector<int> { 0, 0, 1, 0, 0 }));
    // 1 January 2024 is a Monday, so nothing shifts the grid: 31 December has index 365, and 365 =
    // 52 × 7 + 1 gives column 52, row 1.
    const auto& last = year.squares.back();
    EXPECT_EQ((std::vector<int> { last.column, last.row, last.day, last.month, last.weekday }),
        (std::vector<int> { 52, 1, 31, 11, 1 }));
}

TEST_F(Week, OffsetsGoBackInTime) {
    // One offset moves each period by its own unit: the week to 4 to 10 March, the month to
    // February and the year to 2023.
    const auto result = run(false, -1);
    EXPECT_EQ(describe(result.week)[3], "3 4 #ff0000:4");
    EXPECT_EQ((std::vector<int> { result.week.day, result.week.month, result.week.end_day }),
        (std::vector<int> { 4, 2, 10 }));
    ASSERT_EQ(result.month.stats.size(), 29); // February of a leap year
    EXPECT_EQ(result.month.stats.back().label, 29);
    EXPECT_EQ(describe(result.month.stats.back()), "29 1 #ff0000:1");
    EXPECT_EQ(result.year.year, 2023);
    EXPECT_FLOAT_EQ(result.year.total, 0);
    // The goal list's week stays the current one.
    EXPECT_EQ(result.current_week, (std::vector<float> { 3.5f, 1.5f, 3 }));
}

TEST_F(Week, NoTimeAtAll) {
    // With no hours there is no highest bar to size the axis by and no busiest day to scale the
    // levels by. The axis must still have one step, and the levels must stay 0.
    entries.clear();
    const auto result = run();
    for (const auto* period : { &result.week, &result.month, &result.year }) {
        EXPECT_FLOAT_EQ(period->step, 0.5f);
        EXPECT_EQ(period->steps, 1);
        for (const auto& stat : period->stats)
            EXPECT_TRUE(stat.segments.isEmpty());
    }
    for (const auto& square : result.year.squares)
        EXPECT_EQ(square.level, 0);
}

TEST_F(Week, LengthIsWholeSecondsTruncated) {
    using std::chrono::milliseconds;
    const auto start = at(ymd(2024, 3, 11), 9, 0);
    const struct {
        const char* name;
        Timestamp end;
        int seconds;
    } cases[] = {
        { "an hour", start + std::chrono::hours { 1 }, 3600 },
        { "short of a second", start + milliseconds { 999 }, 0 },
        { "just short of an hour", start + std::chrono::hours { 1 } - milliseconds { 1 }, 3599 },
        { "before the start", start - milliseconds { 1 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shifting both ends by half a second shows that the difference is truncated, not each
        // end. For "short of a second" the entry runs from 0.5 s to 1.499 s: the difference of
        // 0.999 s gives 0, while cutting both ends to whole seconds first would give 1.
        entries = { entry("ta", start + milliseconds { 500 }, c.end + milliseconds { 500 }) };
        EXPECT_FLOAT_EQ(run().current_week[0], static_cast<float>(c.seconds) / 3600.0f);
    }
}

TEST_F(Week, AbsurdEntriesFromTheServerDoNotBreakTheAxis) {
    // The widest entries a reply can hold run to the edges of the representable years.
    const Timestamp first = date::sys_days { shared::first_year / 1 / 1 };
    // The sum reaches midnight after the last day before the nanosecond is taken off, so that
    // midnight has to fit into a Timestamp as well.
    const Timestamp last = Timestamp { date::sys_days { shared::last_year / 12 / 31 } } + std::chrono::hours { 24 }
        - std::chrono::nanoseconds { 1 };
    entries = {
        entry("ta", at(ymd(2024, 3, 11), 9, 0), last),
        entry("tb", first, last),
    };
    const auto result = run();
    // The step grows no further than 500 h, so a huge bar raises the number of steps instead. The
    // first entry starts on the current Monday, which puts its whole length into stats[0].
    EXPECT_FLOAT_EQ(result.week.step, 500);
    EXPECT_GT(result.week.steps, 1000);
    EXPECT_GE(result.week.steps * result.week.step, result.week.stats[0].total);
}

TEST(Statistics, PeriodsAroundTheTurnOfTheYear) {
    const std::vector<statistics::Goal> goals { { "a", red, true } };
    const std::unordered_map<std::string, std::string> tasks { { "t", "a" } };
    const std::vector<models::Entry> entries {
        entry("t", at(ymd(2024, 12, 30), 9, 0), at(ymd(2024, 12, 30), 10, 0)),
        entry("t", at(ymd(2025, 1, 8), 9, 0), at(ymd(2025, 1, 8), 11, 0)),
    };

    // On 2 January the current week began on 30 December: the goal list counts it, the year does not.
    auto result = statistics::compute(
        goals, std::span(entries).first(1), tasks, ymd(2025, 1, 2), false, utc(ymd(2025, 1, 2), 12, 0), 0, berlin());
    // Only the first entry is passed in; the one on 8 January would lie in the future on this
    // date.
    EXPECT_EQ(result.current_week, (std::vector<float> { 1 }));
    EXPECT_FLOAT_EQ(result.year.total, 0);
    EXPECT_FLOAT_EQ(result.week.total, 1);
    // The week begins before the year does, so the first day needed is 30 December and not 1
    // January.
    EXPECT_EQ(statistics::first_day(ymd(2025, 1, 2), false, 0), ymd(2024, 12, 30));

    // At offset -1 on 15 January: the week before, December and the year before.
    result = statistics::compute(
        goals, entries, tasks, ymd(2025, 1, 15), false, utc(ymd(2025, 1, 15), 12, 0), -1, berlin());
    // 15 January 2025 is a Wednesday in the week from the 13th, so one week back starts on the 6th
    // and holds the two hours of 8 January.
    EXPECT_EQ(
        (std::vector<int> { result.week.day, result.week.month, result.week.year }), (std::vector<int> { 6, 0, 2025 }));
    EXPECT_FLOAT_EQ(result.week.total, 2);
    EXPECT_EQ((std::vector<int> { result.month.month, result.month.year, result.month.end_day }),
        (std::vector<int> { 11, 2024, 31 }));
    EXPECT_FLOAT_EQ(result.month.total, 1);
    EXPECT_EQ(result.year.year, 2024);
    EXPECT_FLOAT_EQ(result.year.total, 1);
    EXPECT_EQ(statistics::first_day(ymd(2025, 1, 15), false, -1), ymd(2024, 1, 1));
}

TEST(Statistics, FirstDay) {
    // The expected day is the earliest one that the shifted periods or the current week touch. At
    // offset 0 that is 1 January unless the week started in December; further back, the shifted
    // year begins first.
    const struct {
        const char* name;
        Day today;
        bool sunday;
        std::int32_t offset;
        Day expected;
    } cases[] = {
        { "mid-year, current week", ymd(2024, 6, 12), false, 0, ymd(2024, 1, 1) },
        { "Sunday weeks", ymd(2024, 1, 3), true, 0, ymd(2023, 12, 31) },
        { "Monday weeks", ymd(2024, 1, 3), false, 0, ymd(2024, 1, 1) },
        { "years back win", ymd(2024, 6, 12), false, -2, ymd(2022, 1, 1) },
        { "paging far back is clamped", ymd(2024, 6, 12), false, INT_MIN, ymd(statistics::earliest_year, 1, 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statistics::first_day(c.today, c.sunday, c.offset), c.expected);
    }
}

TEST(Statistics, PagingBackStopsAtTheEarliestRepresentableYear) {
    const std::vector<statistics::Goal> goals { { "a", red, true } };
    const auto today = ymd(2024, 6, 12);
    // The offset counts years for the year chart, so the lower bound is the distance to
    // earliest_year, a negative number. The upper bound is 0: there is no paging into the future.
    EXPECT_EQ(statistics::min_offset(today), statistics::earliest_year - 2024);
    EXPECT_EQ(statistics::clamp_offset(today, 5), 0);

    // INT_MIN must give the same periods as the lowest valid offset.
    const auto clamped = statistics::compute(goals, {}, {}, today, true, utc(today, 12, 0), INT_MIN, berlin());
    const auto lowest
        = statistics::compute(goals, {}, {}, today, true, utc(today, 12, 0), statistics::min_offset(today), berlin());
    EXPECT_EQ(clamped.year, lowest.year);
    EXPECT_EQ(clamped.month, lowest.month);
    EXPECT_EQ(clamped.week, lowest.week);
    EXPECT_EQ(clamped.year.year, statistics::earliest_year);

    // The caller turns the first day into a local midnight; it must still be a valid instant.
    const auto first = statistics::first_day(today, true, INT_MIN);
    // Tokyo is ahead of UTC, so its midnight on 1 January is still 31 December in UTC. That is why
    // the year below is earliest_year - 1, and why that instant has to be representable too.
    const auto start = app::day_start(first, date::locate_zone("Asia/Tokyo"));
    EXPECT_GT(start, Timestamp::min());
    EXPECT_EQ(
        date::year_month_day { date::floor<date::days>(start) }.year(), date::year { statistics::earliest_year - 1 });
}

TEST(Statistics, HeatMapColumns) {
    // The number of columns is the row of 1 January plus the days of the year, divided by 7 and
    // rounded up. For 2012 with Monday weeks, 6 + 366 = 372 days give 54 columns; for 2028 with
    // Monday weeks, 5 + 366 = 371 fill exactly 53.
    const struct {
        int year;
        bool sunday;
        int weeks;
        int first_row;
    } cases[] = {
        { 2012, false, 54, 6 }, // 1 January alone in the first week, 31 December alone in the last
        { 2012, true, 53, 0 },
        { 2028, true, 54, 6 },
        { 2028, false, 53, 5 },
        { 2024, false, 53, 0 },
        { 2024, true, 53, 1 },
        { 2023, false, 53, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + (c.sunday ? " Sunday" : " Monday"));
        const auto map = statistics::heatmap(date::year { c.year }, c.sunday, {});
        EXPECT_EQ(map.weeks, c.weeks);
        EXPECT_EQ(map.squares.front().row, c.first_row);
        EXPECT_EQ(map.squares.front().column, 0);
        EXPECT_EQ(map.squares.back().column, c.weeks - 1);
        for (const auto& square : map.squares) {
            // The weekday counts from Monday as 0 in both modes; only the row follows the start of
            // the week. With Sunday weeks, Sunday moves from 6 to 0 and Monday from 0 to 1.
            const int weekday = c.sunday ? (square.weekday + 1) % 7 : square.weekday;
            ASSERT_EQ(square.row, weekday);
        }
    }
}

TEST(Statistics, AxisSteps) {
    // In these cases the step is the smallest that needs no more than six steps, until 500 h is
    // reached: 1500 h fits 6 × 250, 1501 h needs 500, and 3100 h takes a seventh step.
    const struct {
        float max;
        float step;
        int steps;
    } cases[] = {
        { 0, 0.5f, 1 },
        { 0.2f, 0.5f, 1 },
        { 3, 0.5f, 6 },
        { 3.2f, 1, 4 },
        { 12.5f, 4, 4 },
        { 31, 10, 4 },
        { 1500, 250, 6 },
        { 1501, 500, 4 },
        { 3100, 500, 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        // Two bars with one goal each. The value goes into the second bar, so the axis must follow
        // the highest bar rather than the first.
        statistics::Buckets buckets({ 0, 1 }, 1);
        buckets.rows[1][0] = c.max;
        const auto period = buckets.period({ red }, { true }, ymd(2024, 1, 1), ymd(2024, 1, 2));
        EXPECT_FLOAT_EQ(period.step, c.step);
        EXPECT_EQ(period.steps, c.steps);
    }
}

TEST(Statistics, LocalDatesAcrossDaylightSavingChanges) {
    const std::vector<statistics::Goal> goals { { "a", red, true } };
    const std::unordered_map<std::string, std::string> tasks { { "t", "a" } };
    const std::vector<models::Entry> entries {
        // 00:30 local on 31 March is still 30 March in UTC.
        entry("t", utc(ymd(2024, 3, 30), 23, 30), utc(ymd(2024, 3, 31), 0, 0)),
        // 01:30 to 03:30 local across the skipped hour: one real hour.
        entry("t", utc(ymd(2024, 3, 31), 0, 30), utc(ymd(2024, 3, 31), 1, 30)),
        // The first 02:30 to the second 02:30 on 27 October: one real hour.
        entry("t", utc(ymd(2024, 10, 27), 0, 30), utc(ymd(2024, 10, 27), 1, 30)),
    };
    const auto result = statistics::compute(
        goals, entries, tasks, ymd(2024, 11, 1), false, utc(ymd(2024, 11, 1), 12, 0), 0, berlin());
    // 30 March must stay empty although the first entry starts on that date in UTC. 31 March gets
    // its 0.5 h plus the one real hour across the change.
    EXPECT_FLOAT_EQ(result.year.squares[31 + 29 + 30 - 1].hours, 0);
    EXPECT_FLOAT_EQ(result.year.squares[31 + 29 + 31 - 1].hours, 1.5f);
    // A leap year has 305 days up to 31 October, so index 305 - 5 is the 27th. Both ends of that
    // entry read 02:30 on the clock, so its hour comes from the instants, not from local times.
    EXPECT_FLOAT_EQ(result.year.squares[305 - 5].hours, 1); // 27 October
    EXPECT_EQ(result.year.squares[305 - 5].day, 27);
}

TEST(Statistics, LocalMidnight) {
    // Berlin is one hour ahead of UTC at midnight on 31 March, before the change that night, and
    // two hours ahead in July, so no fixed offset fits both rows.
    const struct {
        const char* zone;
        Day day;
        Timestamp expected;
    } cases[] = {
        { "Europe/Berlin", ymd(2024, 3, 31), utc(ymd(2024, 3, 30), 23, 0) },
        { "Europe/Berlin", ymd(2024, 7, 1), utc(ymd(2024, 6, 30), 22, 0) },
        // Midnight skipped: the day begins at the change, 01:00 local.
        { "America/Santiago", ymd(2024, 9, 8), utc(ymd(2024, 9, 8), 4, 0) },
        { "America/Havana", ymd(2024, 3, 10), utc(ymd(2024, 3, 10), 5, 0) },
        // Midnight twice: the first one.
        { "America/Havana", ymd(2024, 11, 3), utc(ymd(2024, 11, 3), 4, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + date::format("%F", c.day));
        EXPECT_EQ(app::day_start(c.day, date::locate_zone(c.zone)), c.expected);
    }
}

} // namespace
