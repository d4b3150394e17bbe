/*
 * Checks the arithmetic that turns a refresh::Clock and a point in time into what is shown. A
 * Clock holds the parts that stay fixed between ticks: seconds already counted, the running start,
 * seconds worked and the day's bars. refresh::tick adds the running span to them and returns
 * elapsed time, title, minutes worked and bars, while tick_delay says how long to wait for the
 * next tick. Stale tells when the Clock's day is over, and base sums ended entries into the fixed
 * seconds. The cases pass the time in explicitly, so results don't depend on when they run.
 */
#include "tests/refresh/fixture.h"
#include "ui/names.h"

#include <cmath>
#include <limits>

namespace refresh_test {
namespace {

using namespace std::chrono_literals;

// Leaves counts_running at its default, so tick puts the running span into elapsed and title but
// not into the minutes worked. Tests that need it there set the flag themselves.
refresh::Clock running_since(Timestamp started, std::int64_t base = 0) {
    refresh::Clock clock;
    clock.day = today;
    clock.started = started;
    clock.base = base;
    clock.today = true;
    return clock;
}

TEST(Tick, DelayAlignsToTheNextSecondOfTheRunningClock) {
    // The start lies off the whole second so that the elapsed and wall clock fractions differ. At
    // 42 s exactly the delay must be 1010 ms; working from the wall clock's .250 would give 760
    // ms.
    const Timestamp started = at(today, 13, 0) + 250ms;
    struct Case {
        std::chrono::nanoseconds past;
        std::chrono::milliseconds delay;
    };
    // The delay is 1010 ms less the whole milliseconds past the second, so a tick lands 10 ms
    // after a second turns. Parts of a millisecond are dropped: 10.999999 ms counts as 10 and
    // gives 1000.
    const Case cases[] = {
        { 0ms, 1010ms },
        { 5ms, 1005ms },
        { 10ms, 1000ms },
        { 11ms, 999ms },
        { 999ms, 11ms },
        { 999999999ns, 11ms },
        { 10999999ns, 1000ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.past.count());
        // The wall clock's own fraction (here .250 + past) must not matter.
        EXPECT_EQ(refresh::tick_delay(running_since(started), started + 42s + c.past), c.delay);
        EXPECT_EQ(refresh::tick_delay(running_since(started), started + 3600s + c.past), c.delay);
        // With no start to measure from, the fraction is that of the wall clock itself.
        refresh::Clock idle;
        EXPECT_EQ(refresh::tick_delay(idle, at(today, 9, 0) + c.past), c.delay);
    }
    // A start in the future (clock set back) has no fraction.
    EXPECT_EQ(refresh::tick_delay(running_since(started), started - 2s - 300ms), 1010ms);
}

TEST(Tick, TitleOfTheRunningClock) {
    struct Case {
        const char* name;
        std::int64_t base;
        std::chrono::seconds running;
        bool seconds;
        const char* title;
    };
    // Hours are not wrapped into days, and switching seconds off cuts them without rounding. In
    // the fourth case 3600 + 3599 = 7199 s, one second short of two hours.
    const Case cases[] = {
        { "100 h 05", 0, 100h + 5min, false, "100:05" },
        { "1 h 2 min 3 s, seconds on", 0, 1h + 2min + 3s, true, "01:02:03" },
        { "1 h 2 min 3 s, seconds off", 0, 1h + 2min + 3s, false, "01:02" },
        { "base and running add up", 3600, 59min + 59s, true, "01:59:59" },
        { "just started", 0, 0s, true, "00:00:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Timestamp started = at(today, 1, 0);
        const auto t = refresh::tick(running_since(started, c.base), started + c.running, c.seconds, berlin());
        EXPECT_EQ(t.title, std::optional<std::string>(c.title));
        EXPECT_EQ(t.elapsed, c.base + c.running.count());
    }
}

// Every text of a span worked out from stored timestamps goes through one conversion: the tray's clock, the Focus
// clock (given the seconds as a script's number) and the time worked. Each is true to the second for any span
// between the years 0000 and 9999, neither wrapped nor stopped at 32 bits; a span that runs backwards is none; a sum
// beyond the longest span reads as that span, marked.
TEST(Tick, SpansFromEveryRepresentableYear) {
    const Timestamp year_0 { date::sys_days { date::year { 0 } / 1 / 1 } };
    const Timestamp year_9999 { date::sys_days { date::year { 9999 } / 1 / 1 } };
    const std::int64_t whole_range = 315'569'519'999; // 0000-01-01 00:00:00 to 9999-12-31 23:59:59
    constexpr auto end = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t base;
        std::optional<Timestamp> started;
        const char* clock;
        const char* clock_minutes;
        const char* worked;
    };
    // The longest span shown is 99999999:59:59, or 359,999,999,999 s. The whole range stays below
    // it, but twice that is 631,139,039,998 s and gets the mark. In the last case base is already
    // the largest 64-bit value, so adding the running span must stop there; a wrapped sum would
    // turn negative and read as zero. A start after now adds nothing and leaves base as it is.
    const Case cases[] = {
        { "ordinary", 3600, now - 2min - 3s, "01:02:03", "01:02", "1h 2m" },
        { "nothing yet", 0, now, "00:00:00", "00:00", "0m" },
        { "past 32 bits", 2'147'483'647, now - 1s, "596523:14:08", "596523:14", "596523h 14m" },
        { "running since year 0", 0, year_0, "17769301:00:00", "17769301:00", "17769301h 0m" },
        { "done from year 0 to 9999", whole_range, std::nullopt, "87658199:59:59", "87658199:59", "87658199h 59m" },
        { "started in year 9999", 0, year_9999, "00:00:00", "00:00", "0m" },
        { "started in year 9999 after an hour", 3600, year_9999, "01:00:00", "01:00", "1h 0m" },
        { "two spans of every year", 2 * whole_range, std::nullopt, ">99999999:59:59", ">99999999:59",
            ">99999999h 59m" },
        { "at the 64-bit end, running since year 0", end, year_0, ">99999999:59:59", ">99999999:59", ">99999999h 59m" },
    };
    ui::Names names(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refresh::Clock clock;
        clock.day = today;
        clock.today = true;
        clock.counts_running = true;
        clock.started = c.started;
        clock.base = c.base;
        clock.worked = c.base;
        const auto t = refresh::tick(clock, now, true, berlin());
        EXPECT_GE(t.elapsed, 0);
        // The conversion to double loses nothing below 2^53, which covers twice the whole range.
        // The 64-bit maximum does get rounded, but stays far above the longest span.
        EXPECT_EQ(names.clock(double(t.elapsed), true).toStdString(), c.clock);
        EXPECT_EQ(names.clock(double(t.elapsed), false).toStdString(), c.clock_minutes);
        EXPECT_EQ(names.duration(double(t.worked_minutes)).toStdString(), c.worked);
        if (c.started) {
            EXPECT_EQ(t.title, std::optional<std::string>(c.clock));
            EXPECT_EQ(refresh::tick(clock, now, false, berlin()).title, std::optional<std::string>(c.clock_minutes));
        }
    }
    // The focus task's own entries add up the same way.
    models::Entry whole;
    // The sum itself is not capped at the longest span; only the texts made from it are.
    whole.started_at = year_0;
    whole.ended_at = year_0 + std::chrono::seconds(whole_range);
    const std::vector<models::Entry> entries(2, whole);
    EXPECT_EQ(refresh::base(entries), 2 * whole_range);
    // Odd numbers from a script: none, or beyond every span.
    EXPECT_EQ(names.clock(std::nan(""), true).toStdString(), "00:00:00");
    EXPECT_EQ(names.clock(-std::numeric_limits<double>::infinity(), true).toStdString(), "00:00:00");
    EXPECT_EQ(names.clock(std::numeric_limits<double>::infinity(), true).toStdString(), ">99999999:59:59");
    // Fractions are cut, so a second shows only once it is complete. Durations take minutes and,
    // unlike the clock, keep a negative sign.
    EXPECT_EQ(names.clock(59.9, true).toStdString(), "00:00:59");
    EXPECT_EQ(names.duration(-5).toStdString(), "-5m");
}

TEST(Tick, ValuesWithAndWithoutARunningClock) {
    const Timestamp now_ = at(today, 15, 30);
    refresh::Clock clock;
    clock.day = today;
    clock.base = 600;
    clock.worked = 1800;
    clock.blocks = { ui::Block { "a", QColor(1, 2, 3), 9, 10 }, ui::Block { "b", QColor(1, 2, 3), 15, 15.25f } };
    clock.running_block = 1;
    clock.counts_running = true;

    struct Case {
        const char* name;
        std::optional<Timestamp> started;
        bool today;
        int elapsed;
        int worked;
        float now_hours;
        float last_end;
        bool titled;
    };
    // The running half hour always reaches elapsed, giving 600 + 1800 = 2400. It reaches the
    // minutes worked and the bar only while today is shown, even though counts_running is set;
    // otherwise now_hours is -1 as well. A future start adds no time, yet its bar still ends at
    // the present, 15.5.
    const Case cases[] = {
        { "nothing runs, today", std::nullopt, true, 600, 30, 15.5f, 15.25f, false },
        { "runs, today", at(today, 15, 0), true, 600 + 1800, 60, 15.5f, 15.5f, true },
        { "runs, another day shown", at(today, 15, 0), false, 600 + 1800, 30, -1, 15.25f, true },
        { "start in the future", at(today, 16, 0), true, 600, 30, 15.5f, 15.5f, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.started = c.started;
        clock.today = c.today;
        const auto t = refresh::tick(clock, now_, false, berlin());
        EXPECT_EQ(t.elapsed, c.elapsed);
        EXPECT_EQ(t.worked_minutes, c.worked);
        EXPECT_FLOAT_EQ(t.now_hours, c.now_hours);
        ASSERT_EQ(t.blocks.size(), 2);
        EXPECT_FLOAT_EQ(t.blocks[0].end, 10.0f);
        EXPECT_FLOAT_EQ(t.blocks[1].end, c.last_end);
        EXPECT_EQ(t.title.has_value(), c.titled);
    }
    // running_block still holds 1 here, so tick has to check the index against the bars before it
    // extends one.
    clock.blocks.clear();
    clock.started = at(today, 15, 0);
    EXPECT_TRUE(refresh::tick(clock, now_, false, berlin()).blocks.isEmpty());
}

// The bar that grows is the running entry's, wherever it stands: here a range completed meanwhile began later.
// A clock running since yesterday grows its bar but adds nothing to today's time worked.
TEST(Tick, OnlyTheRunningEntrysBarGrows) {
    const Timestamp now_ = at(today, 15, 30);
    refresh::Clock clock = running_since(at(today, 0, 0) - 1h);
    clock.worked = 1800;
    clock.blocks = { ui::Block { "run", QColor(1, 2, 3), 0, 14 }, ui::Block { "done", QColor(1, 2, 3), 14.5f, 15 } };
    clock.running_block = 0;
    const auto t = refresh::tick(clock, now_, false, berlin());
    ASSERT_EQ(t.blocks.size(), 2);
    EXPECT_FLOAT_EQ(t.blocks[0].end, 15.5f);
    EXPECT_FLOAT_EQ(t.blocks[1].end, 15.0f);
    EXPECT_EQ(t.worked_minutes, 30);

    // Tick does not cut the span at midnight. Once the flag is set, all 16 h 30 min since 23:00
    // yesterday are added, so whoever fills the Clock must decide whether the entry belongs to the
    // day.
    clock.counts_running = true;
    EXPECT_EQ(refresh::tick(clock, now_, false, berlin()).worked_minutes, 30 + 16 * 60 + 30);
    clock.running_block.reset(); // the running entry has no bar: none grows
    EXPECT_TRUE(refresh::tick(clock, now_, false, berlin()).blocks == clock.blocks);
}

TEST(Tick, StaleOnceTheLocalDateChanges) {
    refresh::Clock clock;
    clock.day = today;
    EXPECT_FALSE(refresh::stale(clock, at(today, 23, 59, 59), berlin()));
    EXPECT_TRUE(refresh::stale(clock, at(ymd(2027, 2, 11), 0, 0, 1), berlin()));
    // 23:30 UTC is already the next day in Berlin.
    EXPECT_TRUE(refresh::stale(clock, at(today, 0, 0) + 24h + 30min, berlin()));
}

TEST(Tick, BaseCountsOnlyEndedEntries) {
    const auto make = [](Timestamp start, std::optional<Timestamp> end) {
        models::Entry e;
        e.started_at = start;
        e.ended_at = end;
        return e;
    };
    // Only the first and last entries count, 1800 + 59 = 1859 s. The last one is from another
    // year: base does not filter by day, so the caller picks the entries.
    const std::vector<models::Entry> entries {
        make(at(today, 9, 0), at(today, 9, 30)),
        make(at(today, 10, 0), at(today, 9, 0)), // reversed: nothing
        make(at(today, 11, 0), std::nullopt), // running: the tick adds it
        make(at(ymd(2020, 1, 1), 9, 0), at(ymd(2020, 1, 1), 9, 0, 59)),
    };
    EXPECT_EQ(refresh::base(entries), 30 * 60 + 59);
    EXPECT_EQ(refresh::base({}), 0);
}

} // namespace
} // namespace refresh_test
