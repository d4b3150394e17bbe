#include "app/src/dates.h"
#include "tests/refresh/fixture.h"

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
