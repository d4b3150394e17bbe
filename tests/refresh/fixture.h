/*
 * Gives each test a database file of its own in a new temporary folder and checks that two ways of
 * loading it agree. Builders turn readable names into ids and fill in rows, and inputs() fixes the
 * day, instant and zone of a load. view() runs the fast load, which works from the kept cache and
 * what take_written reports, then the full load for the same inputs, and compares the two built
 * views. The cache lasts for one test, so a second view() in it runs against what the first one
 * kept.
 */
#pragma once

// A migrated temporary database with builders for its rows, a fixed clock and the Berlin zone.

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/refresh.h"
#include "app/src/shown_text.h"
#include "shared/clock.h"

#include <QByteArray>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <date/tz.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace refresh_test {

using shared::Day;
using shared::Timestamp;

// locate_zone throws when the zone is not in the time zone database. The library owns the zone, so
// callers keep the pointer without freeing it.
inline const date::time_zone* berlin() {
    return date::locate_zone("Europe/Berlin");
}

inline Day ymd(int y, unsigned m, unsigned d) {
    return date::year { y } / date::month { m } / date::day { d };
}

// A local wall-clock time in Berlin as UTC; the earlier instant when it repeats.
inline Timestamp at(Day day, int hour, int minute, int second = 0) {
    // The parts are added in local time, before the conversion, so the result reads as that
    // wall-clock time even on a day when the clocks change.
    const auto local = date::local_days { day } + std::chrono::hours { hour } + std::chrono::minutes { minute }
        + std::chrono::seconds { second };
    // Without a choice to_sys throws for a repeated or skipped local time. With it, a skipped one,
    // such as 02:30 at the spring change, becomes the instant of the change, 01:00 UTC.
    return Timestamp { berlin()->to_sys(local, date::choose::earliest) };
}

// A stable UUID for a readable name, so rows can be named in tests.
inline std::string uuid(std::string_view name) {
    static const QUuid space = QUuid::fromString(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
    // A version 5 UUID is a hash of the namespace and the name, so a test can write uuid("Work")
    // for a goal it holds no variable for. Two rows of one kind need different names, or they
    // share an id.
    return shared::uuid_text(QUuid::createUuidV5(space, QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
}

// Throws because gtest's ASSERT macros work only in functions that return void, and this is also
// called in a constructor and in builders that return rows.
template <class T> T ok(database::Result<T> result) {
    if (!result)
        throw std::runtime_error(result.error().message);
    return std::move(*result);
}

inline void ok(database::Result<void> result) {
    if (!result)
        throw std::runtime_error(result.error().message);
}

// Overload resolution prefers this to the template, so a result holding this integer is checked
// and its number dropped.
inline void ok(database::Result<std::int64_t> result) {
    if (!result)
        throw std::runtime_error(result.error().message);
}

inline bool same(const widget::Task& a, const widget::Task& b) {
    return a.title == b.title && a.color == b.color && a.done == b.done;
}

// Every field of two views, named in the failure.
inline void expect_same(const refresh::View& a, const refresh::View& b) {
    EXPECT_TRUE(a.goals == b.goals) << "goals";
    EXPECT_EQ(a.goal_count, b.goal_count);
    EXPECT_TRUE(a.palette == b.palette) << "palette";
    // With both ends given, std::equal is false for lists of different lengths instead of
    // comparing only a common prefix.
    EXPECT_TRUE(std::equal(a.widget.begin(), a.widget.end(), b.widget.begin(), b.widget.end(),
        [](const auto& x, const auto& y) { return same(x, y); }))
        << "widget";
    EXPECT_TRUE(a.tasks == b.tasks) << "tasks";
    EXPECT_EQ(a.task_count, b.task_count);
    EXPECT_EQ(a.done_count, b.done_count);
    EXPECT_TRUE(a.shown_day == b.shown_day) << "shown_day";
    EXPECT_TRUE(a.planned == b.planned) << "planned";
    EXPECT_TRUE(a.focus == b.focus) << "focus";
    EXPECT_EQ(a.has_focus, b.has_focus);
    EXPECT_EQ(a.running, b.running);
    // The fast load reads a long title cut: the tray shows it as the whole.
    EXPECT_EQ(app::shown_text(a.running_title), app::shown_text(b.running_title));
    EXPECT_TRUE(a.calendar == b.calendar) << "calendar";
    EXPECT_TRUE(a.days == b.days) << "days";
    EXPECT_TRUE(a.statistics_goals == b.statistics_goals) << "statistics_goals";
    EXPECT_TRUE(a.week == b.week) << "week";
    EXPECT_TRUE(a.month == b.month) << "month";
    EXPECT_TRUE(a.year == b.year) << "year";
    EXPECT_EQ(a.clock.task, b.clock.task);
    EXPECT_EQ(a.clock.day, b.clock.day);
    EXPECT_TRUE(a.clock.started == b.clock.started) << "clock.started";
    EXPECT_EQ(a.clock.base, b.clock.base);
    EXPECT_EQ(a.clock.worked, b.clock.worked);
    EXPECT_EQ(a.clock.today, b.clock.today);
    EXPECT_EQ(a.clock.counts_running, b.clock.counts_running);
    EXPECT_TRUE(a.clock.blocks == b.clock.blocks) << "clock.blocks";
    EXPECT_EQ(a.clock.running_block, b.clock.running_block);
}

// Wednesday, 10 February 2027, 14:00 in Berlin.
inline const Day today = ymd(2027, 2, 10);
// Computed before main, after `today` because it is defined below it. Berlin is at UTC+1 in
// February, so this is 13:00 UTC.
inline const Timestamp now = at(today, 14, 0);

// A temporary database and the clock fixed at `now`.
class Database : public ::testing::Test {
protected:
    Database() {
        // mkdtemp writes the unique name over the trailing X characters, so it needs a string it
        // may change.
        std::string pattern = (std::filesystem::temp_directory_path() / "brindlow-refresh-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        db.emplace(ok(database::manager::open((folder / "brindlow.sqlite").string())));
        db->watch(1024);
        shared::set_clock([] { return now; });
    }
    ~Database() override {
        // A test may have set a clock that reads a member of its fixture, as Session's does; it
        // must not outlive that fixture.
        shared::set_clock({});
        // Dropped by hand because members are destroyed only after this body, when the folder is
        // already gone.
        db.reset();
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    models::Goal goal(
        std::string_view name, std::string color = "#336699", bool archived = false, bool deleted = false) {
        models::Goal goal;
        goal.id = uuid(name);
        goal.name = std::string(name);
        goal.color = std::move(color);
        // Goals and routines draw on one counter: goal, routine, goal get 0, 1, 2, so each kind
        // keeps its order of creation.
        goal.position = position++;
        goal.archived = archived;
        goal.deleted = deleted;
        goal.updated_at = now;
        ok(database::statements::goal_replace(*db, goal));
        return goal;
    }

    // A task that is not stored yet; `save` stores it.
    models::Task task(std::string_view title, const models::Goal& goal, Day day, std::int32_t at = 0) {
        models::Task task;
        task.id = uuid(title);
        task.goal_id = goal.id;
        task.title = std::string(title);
        task.description = "About " + std::string(title);
        task.day = day;
        // Not from the counter: tasks of one day left at the default tie on position.
        task.position = at;
        task.updated_at = now;
        return task;
    }

    models::Task save(models::Task task) {
        ok(database::statements::task_replace(*db, task));
        return task;
    }

    models::Entry entry(
        std::string_view name, const models::Task& task, Timestamp start, std::optional<Timestamp> end) {
        models::Entry entry;
        entry.id = uuid(name);
        // Only the id is used, so an entry can name a task that was never stored. An empty end
        // makes it a running entry.
        entry.task_id = task.id;
        entry.started_at = start;
        entry.ended_at = end;
        entry.updated_at = now;
        ok(database::statements::entry_replace(*db, entry));
        return entry;
    }

    // A routine that is not stored yet; `save` stores it.
    models::Routine routine(std::string_view title, const models::Goal& goal, std::int16_t repeat = models::daily,
        std::int16_t weekdays = 0, std::optional<Day> day = std::nullopt) {
        models::Routine routine;
        routine.id = uuid(title);
        routine.goal_id = goal.id;
        routine.title = std::string(title);
        routine.repeat = repeat;
        routine.weekdays = weekdays;
        routine.day = day;
        routine.position = position++;
        routine.updated_at = now;
        return routine;
    }

    models::Routine save(models::Routine routine) {
        ok(database::statements::routine_replace(*db, routine));
        return routine;
    }

    // Static so that view() can call it in its default argument.
    static refresh::Inputs inputs(int shown_offset = 0, bool sunday = false) {
        refresh::Inputs in;
        in.today = today;
        in.now = now;
        in.sunday = sunday;
        // Goes through a day count to cross months: an offset of 20 gives 2 March 2027.
        in.shown_day = Day { date::sys_days(today) + date::days(shown_offset) };
        in.tz = berlin();
        return in;
    }

    // The fast load keeps its cache from one call to the next, as the App does between refreshes.
    refresh::Load load(const refresh::Inputs& in, bool full) {
        return ok(database::transaction(*db, [&](database::Connection& c) -> database::Result<refresh::Load> {
            // Returns before take_written and without the cache, so a full load leaves both as the
            // next fast load needs them.
            if (full)
                return refresh::load_full(c, in);
            auto written = c.take_written();
            if (!written)
                return written.error();
            return refresh::load(c, in, cache, *written);
        }));
    }

    // The view from the fast load, checked against the view from every row.
    refresh::View view(const refresh::Inputs& in = inputs()) {
        auto fast = refresh::build(load(in, false), in);
        // The checks are not fatal, so the caller gets its view even when the two differ.
        expect_same(fast, refresh::build(load(in, true), in));
        return fast;
    }

    std::filesystem::path folder;
    // Optional because it can be opened only once the folder exists.
    std::optional<database::Connection> db;
    refresh::Cache cache;
    std::int32_t position = 0;
};

} // namespace refresh_test
