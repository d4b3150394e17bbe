#include "app/src/actions.h"
#include "app/src/dates.h"
#include "app/src/sync/cycle.h"
#include "app/src/today.h"
#include "app/src/shown_text.h"
#include "tests/refresh/fixture.h"

#include <map>
#include <random>
#include <vector>

namespace refresh_test {
namespace {

using namespace std::chrono_literals;

Day plus(Day day, int days) {
    return Day { date::sys_days(day) + date::days(days) };
}

// A few hundred tasks over several months with every kind of routine, deleted, completed and carried tasks,
// routine tasks moved off their day, entries of all sorts and a running entry.
class Loads : public Database {
protected:
    std::mt19937 random { 20270210 };

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool chance(int percent) { return between(1, 100) <= percent; }

    void generate() {
        // One transaction: a commit per row would make the set slow to write.
        ASSERT_TRUE(db->batch("BEGIN"));
        std::vector<models::Goal> goals {
            goal("Work", "#8c9a7c"),
            goal("Home", "#7d8b9c"),
            goal("Broken colour", "zzz"),
            goal("Archived", "#b8876c", true),
            goal("Deleted", "#9a8a9c", false, true),
        };

        std::vector<models::Routine> routines;
        const auto add = [&](models::Routine r, const char* variants = "") {
            r.variants = variants;
            r.next_variant = between(0, 5);
            routines.push_back(save(r));
        };
        add(routine("weekly", goals[0], models::weekly, 0b0010101), "one\ntwo");
        add(routine("daily", goals[1], models::daily), "A\nB\nC");
        add(routine("two-weekly", goals[0], models::every_two_weeks, 0b1000010, plus(today, -23)), "x\ny\nz");
        add(routine("two-weekly unanchored", goals[0], models::every_two_weeks, 0b1111111));
        add(routine("monthly", goals[1], models::monthly, 0, ymd(2026, 1, 31)), "m1\nm2");
        add(routine("monthly unanchored", goals[1], models::monthly));
        add(routine("yearly", goals[0], models::yearly, 0, ymd(2020, 2, 14)));
        add(routine("unknown kind", goals[0], 11, 0b0000100));
        add(routine("archived goal", goals[3], models::daily));
        add(routine("deleted goal", goals[4], models::daily));
        add(routine("broken colour", goals[2], models::daily), "p\nq");
        auto bad = routine("bad id", goals[0], models::daily);
        bad.id = "bad id";
        add(bad);
        auto removed = routine("removed", goals[0], models::daily);
        removed.deleted = true;
        add(removed);

        std::vector<models::Task> tasks;
        for (int i = 0; i < 400; ++i) {
            const auto& g = goals[std::size_t(between(0, 4))];
            auto t = task("task " + std::to_string(i), g, plus(today, between(-150, 60)), between(0, 4));
            if (chance(30))
                t.completed_at = at(t.day, between(6, 20), between(0, 59)) + std::chrono::milliseconds(between(0, 999));
            if (chance(5))
                t.completed_at = at(plus(today, -2), 12, 0); // equal completion times
            if (chance(10))
                t.deleted = true;
            if (chance(15)) {
                t.due = plus(t.day, between(-5, 10));
                t.due_early = chance(50);
            }
            // Long checklists, which the fast load keeps between loads.
            if (chance(15))
                for (int n = 0; t.description.size() < refresh::long_text + 200; ++n)
                    t.description += "- [" + std::string(chance(50) ? "x" : " ") + "] step " + std::to_string(n) + "\n";
            tasks.push_back(save(t));
        }
        // Routine tasks on their own days, some moved to other days, some deleted, some open in the past.
        for (const auto& r : routines) {
            if (!r.task_id(today))
                continue;
            for (int offset = -20; offset <= 9; ++offset) {
                const Day day = plus(today, offset);
                if (!r.on(day) || chance(50))
                    continue;
                auto t = task(r.title + " " + std::to_string(offset), goals[0], day, between(0, 3));
                t.id = *r.task_id(day);
                t.routine_id = r.id;
                t.goal_id = r.goal_id;
                if (chance(30))
                    t.day = plus(today, between(-40, 3));
                if (offset < 0 && chance(60))
                    t.completed_at = at(t.day, 18, 0);
                if (chance(15))
                    t.deleted = true;
                tasks.push_back(save(t));
            }
        }

        // Entries over more than a year, on known, deleted and unknown tasks.
        for (int i = 0; i < 700; ++i) {
            const Day day = plus(today, -between(0, 420));
            const Timestamp start = at(day, between(0, 23), between(0, 59), between(0, 59))
                + std::chrono::nanoseconds(between(0, 999999));
            std::optional<Timestamp> end = start + std::chrono::seconds(between(-600, 4 * 3600));
            models::Task target;
            if (chance(3))
                target.id = uuid("no such task " + std::to_string(i));
            else
                target = tasks[std::size_t(between(0, int(tasks.size()) - 1))];
            auto e = entry("entry " + std::to_string(i), target, start, end);
            if (chance(4)) {
                e.deleted = true;
                ok(database::statements::entry_replace(*db, e));
            }
        }
        // Two running entries: only the later one runs; it started long before the load.
        entry("stale run", tasks[7], at(plus(today, -500), 9, 0), std::nullopt);
        entry("long run", tasks[11], at(plus(today, -400), 9, 0), std::nullopt);
        ASSERT_TRUE(db->batch("COMMIT"));
    }

    std::vector<refresh::Inputs> cases() {
        std::vector<refresh::Inputs> list;
        for (const int shown : { -200, -30, -1, 0, 1, 3, 9, 45, 400 }) {
            auto in = inputs(shown, shown % 2 != 0);
            in.month_offset = shown % 3 == 0 ? 0 : (shown > 0 ? 2 : -5);
            in.statistics_offset = shown < -10 ? -1 : 0;
            if (shown == 0)
                in.hidden = { uuid("Home") };
            list.push_back(in);
        }
        auto far = inputs(0, true);
        far.month_offset = -14;
        far.statistics_offset = -3;
        list.push_back(far);
        return list;
    }

    void expect_equal_views() {
        for (const auto& in : cases()) {
            SCOPED_TRACE(testing::Message() << "shown " << app::days_between(today, in.shown_day) << ", month "
                                            << in.month_offset << ", statistics " << in.statistics_offset);
            const auto fast = load(in, false);
            const auto full = load(in, true);
            EXPECT_LT(fast.tasks.size(), full.tasks.size());
            expect_same(refresh::build(fast, in), refresh::build(full, in));
        }
    }
};

TEST_F(Loads, FastLoadShowsWhatTheFullLoadShows) {
    generate();
    expect_equal_views();

    // A task runs today, on a task outside every listed day.
    auto t = task("runs now", models::Goal { .id = uuid("Work") }, plus(today, -90));
    save(t);
    entry("now", t, at(today, 13, 15) + 123ms, std::nullopt);
    expect_equal_views();

    const auto v = view();
    EXPECT_TRUE(v.running);
    EXPECT_EQ(v.running_title, "runs now");
}

// One refresh as the App runs it: today prepared only when its schedule says so, the window from the cache.
class Session : public Loads {
protected:
    Timestamp clock = now;
    today::Schedule schedule;

    Day day() const { return app::local_day(clock, berlin()); }

    refresh::Inputs view_inputs(int shown, int month, int statistics, bool sunday, bool hide) const {
        refresh::Inputs in;
        in.today = day();
        in.now = clock;
        in.tz = berlin();
        in.sunday = sunday;
        in.shown_day = plus(in.today, shown);
        in.month_offset = month;
        in.statistics_offset = statistics;
        if (hide)
            in.hidden = { uuid("Work") };
        return in;
    }

    refresh::Load refreshed(const refresh::Inputs& in) {
        return ok(database::transaction(*db, [&](database::Connection& c) {
            return refresh::prepare_and_load(c, in, cache, schedule, true);
        }));
    }

    // A preparation now would write nothing: skipping it left the rows as preparing every time would.
    void expect_prepared(Day today) {
        ok(database::transaction(*db, [&](database::Connection& c) -> database::Result<void> {
            if (auto prepared = today::prepare(c, today); !prepared)
                return prepared;
            auto written = c.take_written();
            if (!written)
                return written.error();
            EXPECT_FALSE(written->table("tasks")) << "a skipped preparation had work";
            return {};
        }));
    }

    template <class F> void change(F&& work) {
        ok(database::transaction(*db, [&](database::Connection& c) -> database::Result<void> { return work(c); }));
    }

    std::vector<models::Task> all_tasks() { return ok(database::statements::all_tasks_query(*db)); }

    std::string any_task() {
        const auto tasks = all_tasks();
        return tasks[std::size_t(between(0, int(tasks.size()) - 1))].id;
    }

    std::string any_goal() {
        static const char* names[] = { "Work", "Home", "Archived", "Deleted", "No such goal" };
        return uuid(names[between(0, 4)]);
    }

    static QUuid wire(const std::string& id) { return QUuid::fromString(QString::fromStdString(id)); }

    // Rows as the sync server sends them: newer copies of stored tasks and entries with another goal, day, task,
    // time or deletion, entries of tasks that arrive later, new tasks, goals and routines.
    shared::sync::SyncResponse received(int round) {
        shared::sync::SyncResponse response;
        auto& changes = response.changes;
        const auto later = clock + std::chrono::hours(1);
        const auto name = [&](const char* what, int i) { return std::string(what) + std::to_string(round) + "." + std::to_string(i); };
        for (int i = 0; i < 3; ++i) {
            const auto tasks = all_tasks();
            auto task = tasks[std::size_t(between(0, int(tasks.size()) - 1))];
            if (chance(30)) {
                task.id = uuid(name("late task ", i)); // an earlier round's entries may name it already
                task.routine_id.reset();
            }
            task.goal_id = any_goal();
            if (chance(30))
                task.day = plus(day(), between(-3, 3));
            task.deleted = chance(15);
            task.updated_at = later;
            if (chance(20)) {
                // Made by a device that has already prepared a coming day, previewed here, and there deleted or
                // moved to another day: the preview stays hidden.
                models::Routine daily;
                daily.id = uuid("daily");
                task.id = *daily.task_id(plus(day(), between(1, 7)));
                task.routine_id = daily.id;
                task.day = plus(day(), between(-2, 7));
                task.deleted = chance(50);
            }
            auto row = shared::sync::from(task);
            if (row)
                changes.tasks.push_back(*row);
        }
        for (int i = 0; i < 4; ++i) {
            shared::sync::Entry entry;
            entry.id = wire(uuid(chance(50) ? name("received entry ", i) : "entry " + std::to_string(between(0, 699))));
            entry.task_id = wire(chance(25) ? uuid(name("late task ", between(0, 2))) : any_task());
            entry.started_at = clock - std::chrono::minutes(between(10, 60 * 24 * 400));
            if (chance(85))
                entry.ended_at = entry.started_at + std::chrono::minutes(between(1, 300));
            entry.deleted = chance(15);
            entry.updated_at = later;
            changes.entries.push_back(entry);
        }
        if (chance(30)) {
            shared::sync::Goal goal;
            goal.id = wire(uuid(chance(50) ? "Home" : name("received goal ", 0)));
            goal.name = "Received";
            goal.color = "#445566";
            goal.archived = chance(30);
            goal.deleted = chance(20);
            goal.updated_at = later;
            changes.goals.push_back(goal);
        }
        if (chance(30)) {
            shared::sync::Routine routine;
            routine.id = wire(uuid(name("received routine ", 0)));
            routine.goal_id = wire(uuid("Home"));
            routine.title = "Received routine";
            routine.repeat = models::daily;
            routine.weekdays = 1;
            routine.variants = { "a", "b" };
            routine.updated_at = later;
            changes.routines.push_back(routine);
        }
        return response;
    }

    // One random change of the kinds the App makes, a merge, a write of another connection, or time passing.
    void act(int round) {
        const Day today = day();
        switch (between(0, 14)) {
        case 0: {
            actions::Draft draft { .goal_id = any_goal(), .title = "added " + std::to_string(round) };
            if (chance(40))
                draft.due_offset = between(-1, 3);
            draft.due_early = chance(30);
            change([&](auto& c) -> database::Result<void> {
                auto added = actions::add(c, draft, between(-2, 9), chance(50), today);
                if (!added)
                    return added.error();
                return {};
            });
            break;
        }
        case 1: {
            actions::Draft draft { .id = any_task(), .goal_id = any_goal(), .title = "edited" };
            if (chance(50))
                draft.due_offset = between(-2, 4);
            change([&](auto& c) { return actions::edit(c, draft, between(-2, 6), today); });
            break;
        }
        case 2:
            change([&](auto& c) { return actions::remove(c, any_task()); });
            break;
        case 3:
        case 4:
            change([&](auto& c) { return actions::toggle(c, any_task()); });
            break;
        case 5:
            change([&](auto& c) { return actions::done(c, any_task()); });
            break;
        case 6: {
            const auto span = actions::range(today, between(0, 600), between(601, 1439), clock, berlin());
            if (span)
                change([&](auto& c) { return actions::complete_range(c, any_task(), span->first, span->second); });
            break;
        }
        case 7:
            change([&](auto& c) {
                return chance(50) ? actions::goal_archive(c, any_goal())
                                  : actions::goal_save(c, "", "new goal", "", 10, 20, 30);
            });
            break;
        case 8:
            change([&](auto& c) {
                return chance(50) ? actions::routine_remove(c, uuid(chance(50) ? "daily" : "weekly"))
                                  : actions::routine_save(c, "", "new routine", models::daily, 0, today, uuid("Home"), { "x", "y" });
            });
            break;
        case 9: {
            const auto response = received(round);
            change([&](auto& c) { return app::sync::merge(c, {}, response, clock); });
            break;
        }
        case 10: {
            // Another connection to the same file: the next refresh must notice it without a report.
            auto other = ok(database::manager::open((folder / "brindlow.sqlite").string()));
            auto e = models::Entry::start(any_task());
            e.id = uuid("elsewhere " + std::to_string(round));
            e.started_at = clock - std::chrono::hours(between(1, 30));
            e.ended_at = clock;
            ok(database::statements::entry_replace(other, e));
            break;
        }
        case 11:
            // A task dragged to another row of today's list or of a day shown beside it.
            change([&](auto& c) {
                return actions::move_task(c, plus(today, between(-1, 2)), std::size_t(between(0, 8)),
                    std::size_t(between(0, 8)));
            });
            break;
        case 12:
            change([&](auto& c) -> database::Result<void> {
                auto ticked = actions::check(c, any_task(), std::size_t(between(0, 3)));
                if (!ticked)
                    return ticked.error();
                return {};
            });
            break;
        default:
            // From a few minutes to two days: some steps reach a new day, a new month or a new year.
            clock += std::chrono::minutes(between(1, 60 * 48));
            break;
        }
    }
};

TEST_F(Session, CachedViewEqualsFullLoadAfterEveryChange) {
    generate();
    // Clocks started and tasks completed by the actions take the session's time.
    shared::set_clock([this] { return clock; });
    // Hours per goal are counted from a later round on, as from the first visit of Statistics or Goals: the goals
    // then read must follow every change made before.
    const int counted_from = between(10, 40);
    for (int round = 0; round < 160; ++round) {
        act(round);
        const bool sunday = chance(20);
        auto in = view_inputs(chance(70) ? 0 : between(-40, 12), chance(70) ? 0 : between(-3, 2),
            chance(80) ? 0 : -between(1, 2), sunday, chance(20));
        in.hours = round >= counted_from;
        SCOPED_TRACE(testing::Message() << "round " << round << " on " << shared::day_text(in.today) << ", shown "
                                        << app::days_between(in.today, in.shown_day));
        const auto fast = refreshed(in);
        expect_same(refresh::build(fast, in), refresh::build(load(in, true), in));
        expect_prepared(in.today);
        if (HasFailure())
            return;
    }
}

// Rows that stop decoding after the cache has read them (another program, a damaged file) leave the counted time
// as a full load leaves it: an entry naming no UUID and tasks whose time cannot be read. The hours per goal are
// counted from the start, or only once the rows are damaged.
class Damaged : public Session, public testing::WithParamInterface<bool> { };
INSTANTIATE_TEST_SUITE_P(Session, Damaged, testing::Bool());

TEST_P(Damaged, RowsThatStopDecodingLeaveTheCachedViewLikeAFullLoad) {
    generate();
    auto in = view_inputs(0, 0, 0, false, false);
    in.hours = GetParam();
    const auto compare = [&] {
        const auto fast = refreshed(in); // first: it prepares today
        expect_same(refresh::build(fast, in), refresh::build(load(in, true), in));
    };
    compare();
    change([](auto& c) {
        return c.batch("UPDATE entries SET task_id = 'x' WHERE rowid IN"
                       " (SELECT rowid FROM entries ORDER BY started_at DESC LIMIT 2 OFFSET 1);"
                       "UPDATE tasks SET updated_at = 'garbage' WHERE id IN"
                       " (SELECT task_id FROM entries ORDER BY started_at DESC LIMIT 20 OFFSET 3)");
    });
    in.hours = true;
    compare();
}

// A coming day's routine task that arrives after its preview was shown (a device that prepared that day), deleted
// there or moved to a day the views do not read: the preview goes, as it does in a full load.
TEST_F(Loads, RoutineTaskArrivingAfterItsPreviewHidesIt) {
    const auto g = goal("Work");
    const auto daily = save(routine("daily", g));
    for (const bool deleted : { true, false }) {
        const Day day = plus(today, deleted ? 2 : 3);
        const auto preview = [&] {
            const auto v = view();
            const auto planned = std::find_if(v.planned.begin(), v.planned.end(),
                [&](const ui::PlannedDay& d) { return d.date.offset == app::days_between(today, day); });
            return planned != v.planned.end() && !planned->tasks.empty();
        };
        EXPECT_TRUE(preview());
        auto made = task("made elsewhere", g, deleted ? day : plus(today, -20));
        made.id = *daily.task_id(day);
        made.routine_id = daily.id;
        made.deleted = deleted;
        save(made);
        EXPECT_FALSE(preview());
    }
}

// A long description kept between loads is shown anew once its row is written, even when one byte at its end
// changes in place (as a ticked box does) or another connection writes it, and a conversion seeded for another
// text is not taken.
TEST_F(Loads, KeptLongDescriptionsFollowTheirChanges) {
    auto t = task("long", goal("Work"), today);
    t.description = std::string(refresh::long_text, 'a');
    save(t);
    const auto shown = [&] { return view().tasks.value(0).description; };
    EXPECT_EQ(shown(), QString(refresh::long_text, u'a'));
    t.description.back() = 'b';
    ok(database::statements::task_description_update(*db, t.id, t.description, now, true));
    EXPECT_EQ(shown(), QString(refresh::long_text - 1, u'a') + u'b');
    EXPECT_EQ(shown(), QString(refresh::long_text - 1, u'a') + u'b') << "kept";

    auto other = ok(database::manager::open((folder / "brindlow.sqlite").string()));
    t.description.back() = 'c';
    ok(database::statements::task_replace(other, t));
    EXPECT_EQ(shown(), QString(refresh::long_text - 1, u'a') + u'c');

    cache.seed(t.id, QString(refresh::long_text, u'x'));
    t.description.back() = 'e';
    save(t);
    EXPECT_EQ(shown(), QString(refresh::long_text - 1, u'a') + u'e');
}

// Many long descriptions at once (more than the threads' share, as on a start) each show as their own text, with
// characters of every width, are kept between loads and follow a change.
TEST_F(Loads, ManyLongDescriptionsShowTheirOwnTexts) {
    const auto g = goal("Work");
    std::vector<models::Task> tasks;
    std::map<std::string, QString> expected;
    for (int i = 0; i < 9; ++i) {
        auto t = task("long " + std::to_string(i), g, today, i);
        while (t.description.size() < 200'000)
            t.description += "- [ ] step " + std::to_string(i) + " \u00e9\u8a08\U0001F600\n";
        expected[t.id] = QString::fromStdString(t.description);
        tasks.push_back(save(t));
    }
    const auto check = [&](const std::string& when) {
        const auto v = view();
        ASSERT_EQ(v.tasks.size(), 9) << when;
        for (const auto& row : v.tasks)
            EXPECT_EQ(row.description, expected[row.id.toStdString()]) << when << " " << row.title.toStdString();
    };
    check("read");
    check("kept");
    tasks[4].description += "more";
    expected[tasks[4].id] += u"more";
    save(tasks[4]);
    check("changed");
}

// The loads read a title or name only as far as the views show it: every kind of long one shows as its whole
// does, in today's rows, the focus, the widget, the planned days, the bars, the tray, the goals and the plan.
TEST_F(Loads, LongTitlesShowFromTheirReadPrefixAsFromTheWhole) {
    const auto repeated = [](std::string_view part) {
        std::string text;
        while (text.size() < 20'000)
            text += part;
        return text;
    };
    const std::string titles[] = {
        std::string(app::read_length, 'a'), // read whole
        std::string(app::read_length + 1, 'a'),
        repeated("Call the supplier "),
        repeated("\u8a08"), // three bytes a character
        repeated("\U0001F600"), // four bytes, two code units
        repeated("e\u0301"), // a letter and its combining accent
        repeated("\xff"), // not UTF-8: a character of its own to SQLite, U+FFFD to the views
        "\xc3" + std::string(20'000, '\x80'), // one lead byte before endless continuation bytes
    };
    const auto g = goal("Work");
    std::int32_t place = 0;
    for (const auto& title : titles) {
        save(task(title, g, today, place));
        save(task(title + " later", g, plus(today, 1), place++));
        goal(title);
        save(routine(title, g));
    }
    // Found by its running entry alone.
    const auto old = save(task(titles[2] + " old", g, plus(today, -90)));
    entry("now", old, at(today, 13, 0), std::nullopt);

    const auto v = view();
    EXPECT_EQ(v.tasks.size(), std::size(titles));
    EXPECT_EQ(v.widget.size(), std::size(titles));
    EXPECT_EQ(v.planned.value(0).tasks.size(), 2 * std::size(titles)); // the stored tasks, then the previews
    EXPECT_EQ(v.clock.blocks.size(), 1);
    EXPECT_TRUE(v.running);
    // Goals and routines are read alike by both loads.
    ASSERT_EQ(v.goals.size(), std::size(titles) + 1);
    ASSERT_EQ(v.days.value(0).routines.size(), std::size(titles));
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.goals[qsizetype(i) + 1].name, app::shown_text(titles[i]));
        EXPECT_EQ(v.days[0].routines[qsizetype(i)].title, app::shown_text(titles[i]));
    }
}

TEST_F(Loads, SameDayTiesKeepStorageOrderInBothLoads) {
    const auto g = goal("Work");
    // Inserted against id order, all at the same position.
    for (const char* name : { "zeta", "alpha", "mid", "beta" })
        save(task(name, g, today, 0));
    const auto v = view();
    ASSERT_EQ(v.tasks.size(), 4);
    EXPECT_EQ(v.tasks[0].title, "zeta");
    EXPECT_EQ(v.tasks[3].title, "beta");
}

TEST_F(Loads, EqualStartsOfRunningEntriesPickTheSameOne) {
    const auto g = goal("Work");
    const auto first = save(task("first", g, plus(today, -30)));
    const auto second = save(task("second", g, plus(today, -30)));
    entry("b", first, at(plus(today, -30), 9, 0), std::nullopt);
    entry("a", second, at(plus(today, -30), 9, 0), std::nullopt);
    EXPECT_EQ(view().running_title, "second");
}

TEST(EntriesStart, MidnightThatDoesNotExistStartsAtTheFirstInstantOfTheDay) {
    refresh::Inputs in;
    in.today = ymd(2019, 1, 1);
    in.shown_day = ymd(2018, 11, 5); // the day before: São Paulo skipped from 00:00 to 01:00 on 4 November
    in.tz = date::locate_zone("America/Sao_Paulo");
    const auto expected = date::sys_days(ymd(2018, 11, 4)) + 3h; // 01:00 at UTC−2
    EXPECT_EQ(refresh::entries_start(in), expected);

    // Otherwise the earlier of the day before the shown day and the statistics' first day.
    in.shown_day = in.today;
    in.tz = berlin();
    EXPECT_EQ(refresh::entries_start(in), date::sys_days(ymd(2018, 12, 30)) + 23h); // Monday 31 December 2018
}

} // namespace
} // namespace refresh_test
