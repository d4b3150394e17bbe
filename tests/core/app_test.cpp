#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "shared/clock.h"
#include "ui/preferences.h"
#include "ui/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sqlite3.h>
#include <thread>

namespace {

shared::Timestamp local(const char* text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    std::sscanf(text, "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
    const date::local_seconds when { date::local_days(date::year(y) / mo / d).time_since_epoch()
        + std::chrono::hours(h) + std::chrono::minutes(mi) };
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(app::zone()->to_sys(when, date::choose::earliest));
}

// A started App on a new database in a temporary folder, at a fixed local time in Berlin.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TZ", "Europe/Berlin");
        app::reset_zone();
        set_now("2026-12-14 10:00");
        shared::set_clock([this] { return now; });
        path = folder.filePath("brindlow.sqlite").toStdString();
    }

    void TearDown() override
    {
        App::stop();
        app.reset();
        window.reset();
        shared::set_clock({});
    }

    // Seeds rows before the App opens the file.
    template <class F> void seed(F&& work)
    {
        auto connection = database::manager::open(path);
        ASSERT_TRUE(connection);
        auto done = database::transaction(*connection, [&](database::Connection& c) { return work(c); });
        ASSERT_TRUE(done) << done.error().message;
    }

    void start()
    {
        QString error;
        window = AppWindow::make(&error);
        ASSERT_TRUE(window) << error.toStdString();
        app = App::start(*window, path);
    }

    void set_now(const char* text) { now = local(text); }

    ui::Store& store() { return window->store(); }

    std::string widget_file() const
    {
        QFile file(folder.filePath("widget.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    std::vector<models::Task> all_tasks()
    {
        return app->db([](database::Connection& c) { return database::statements::all_tasks_query(c); });
    }

    QTemporaryDir folder;
    std::string path;
    shared::Timestamp now {};
    std::unique_ptr<AppWindow> window;
    std::shared_ptr<App> app;
};

models::Goal goal(const char* id, int position)
{
    models::Goal goal;
    goal.id = id;
    goal.name = "Goal";
    goal.color = "#8c9a7c";
    goal.position = position;
    return goal;
}

// Another program holding the file with an exclusive lock, on a thread of its own, for `hold` from construction.
class Holding {
public:
    Holding(const std::string& path, std::chrono::milliseconds hold)
    {
        std::promise<bool> locked;
        auto ready = locked.get_future();
        m_thread = std::thread([path, hold, locked = std::move(locked)]() mutable {
            auto other = database::Connection::open(path, SQLITE_OPEN_READWRITE);
            const bool held = other && other->batch("BEGIN EXCLUSIVE");
            locked.set_value(held);
            if (!held)
                return;
            std::this_thread::sleep_for(hold);
            (void)other->batch("COMMIT");
        });
        m_held = ready.get();
    }
    ~Holding() { m_thread.join(); }
    bool held() const { return m_held; }

private:
    std::thread m_thread;
    bool m_held = false;
};

} // namespace

TEST_F(AppTest, FirstStartWritesAnEmptyWidgetFileForToday)
{
    start();
    EXPECT_EQ(widget_file(), R"({"day":"2026-12-14","tasks":[]})");
    EXPECT_EQ(store().task_count(), 0);
    EXPECT_FALSE(store().has_focus());
    EXPECT_EQ(store().days()->count(), 9);
    EXPECT_EQ(store().palette()->count(), 6);
    EXPECT_EQ(store().shown_day().offset, 0);
}

TEST_F(AppTest, RoutineOfTodayGetsOneTaskBeforeCarriedTasksAndRefreshWritesNothingMore)
{
    const char* goal_id = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
    const char* routine_id = "5d1b8c9e-27a4-4e38-8f2a-64c3b1f7d902";
    seed([&](database::Connection& c) -> database::Result<void> {
        if (auto r = database::statements::goal_replace(c, goal(goal_id, 0)); !r)
            return r.error();
        auto routine = models::Routine::make(goal_id, 0, "Read", { "Chapter 1", "Chapter 2" }, 0);
        routine.id = routine_id;
        routine.repeat = models::daily;
        if (auto r = database::manager::routines::save(c, routine); !r)
            return r.error();
        auto carried = models::Task::make(goal_id, "Yesterday's", app::add_days(app::today(), -1));
        return database::manager::tasks::save(c, carried);
    });
    start();

    const auto tasks = store().tasks()->values<ui::Task>();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].title, "Read: Chapter 1");
    EXPECT_EQ(tasks[0].routine_id, routine_id);
    models::Routine routine;
    routine.id = routine_id;
    EXPECT_EQ(tasks[0].id.toStdString(), *routine.task_id(app::today()));
    EXPECT_EQ(tasks[1].title, "Yesterday's");

    const auto before = all_tasks();
    app->refresh();
    EXPECT_EQ(all_tasks(), before);
}

TEST_F(AppTest, StoreCallbacksAddAndCompleteATask)
{
    const char* goal_id = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
    seed([&](database::Connection& c) { return database::statements::goal_replace(c, goal(goal_id, 0)); });
    start();

    ui::Task draft;
    draft.goal_id = goal_id;
    draft.title = "  Write letter ";
    const auto id = store().add(draft, 0, false);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(store().index_of(id), 0);
    EXPECT_EQ(store().index_of("nothing"), -1);
    EXPECT_EQ(store().tasks()->values<ui::Task>()[0].title, "Write letter");
    EXPECT_TRUE(store().has_focus());
    EXPECT_NE(widget_file().find("Write letter"), std::string::npos);

    // 9:00 to 9:30 has passed at 10:00: one entry, the task done at 9:30.
    store().complete(id, 540, 570);
    const auto tasks = store().tasks()->values<ui::Task>();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_TRUE(tasks[0].done);
    EXPECT_EQ(tasks[0].minutes, 30);
    EXPECT_EQ(store().worked(), 30);
    EXPECT_EQ(store().done_count(), 1);

    // A range that has not ended yet changes nothing.
    ui::Task second = draft;
    second.title = "Later";
    const auto later = store().add(second, 0, false);
    store().complete(later, 600, 660);
    EXPECT_FALSE(store().tasks()->values<ui::Task>()[1].done);
}

TEST_F(AppTest, ToggleStartsAndPausesTheClock)
{
    const char* goal_id = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
    seed([&](database::Connection& c) -> database::Result<void> {
        if (auto r = database::statements::goal_replace(c, goal(goal_id, 0)); !r)
            return r.error();
        return database::manager::tasks::save(c, models::Task::make(goal_id, "Focus", app::today()));
    });
    start();
    ASSERT_TRUE(store().has_focus());
    store().toggle();
    EXPECT_TRUE(store().running());
    set_now("2026-12-14 10:01");
    app->tick();
    EXPECT_EQ(store().elapsed(), 60);
    store().toggle();
    EXPECT_FALSE(store().running());
    EXPECT_EQ(store().elapsed(), 60);
}

TEST_F(AppTest, ViewStateCallbacks)
{
    start();
    store().statistics_turn(1);
    EXPECT_EQ(store().statistics_offset(), 0);
    store().statistics_turn(-3);
    EXPECT_EQ(store().statistics_offset(), -3);
    store().statistics_turn(5);
    EXPECT_EQ(store().statistics_offset(), 0);
    // Paging back stops where every period still lies in the calendar.
    store().statistics_turn(-2000000000);
    EXPECT_GT(store().statistics_offset(), -2000000000);
    store().statistics_turn(-2000000000);
    EXPECT_LE(store().statistics_offset(), 0);

    store().show_day(-3);
    EXPECT_EQ(store().shown_day().offset, -3);
    store().show_day(2000000000); // beyond the calendar: ignored
    EXPECT_EQ(store().shown_day().offset, -3);

    store().navigator_show(40);
    EXPECT_EQ(store().calendar().month, 0); // 14 Dec + 40 days is in January
    EXPECT_EQ(store().calendar().year, 2027);

    EXPECT_EQ(store().routine("none").id, "");
    EXPECT_EQ(store().date(1).day, 15);
    EXPECT_EQ(store().clock(" 9:05 "), 545);
}

TEST_F(AppTest, VariantRowsAreEditedInPlace)
{
    start();
    store().routine_draft({ "A", "B" });
    store().routine_variant_add();
    store().routine_variant_set(2, "C");
    store().routine_variant_set(3, "out of range");
    store().routine_variant_remove(-1);
    store().routine_variant_remove(0);
    EXPECT_EQ(store().variants()->values<QString>(), (QList<QString> { "B", "C" }));
}

TEST_F(AppTest, PreferencesAreRestoredAndSaved)
{
    seed([](database::Connection& c) -> database::Result<void> {
        for (auto [key, value] : { std::pair { "theme", "2" }, { "seconds", "True" }, { "timeline_from", "+007" },
                 { "week_start", "1.5" } })
            if (auto r = database::statements::preference_replace(c, key, value); !r)
                return r.error();
        return {};
    });
    start();
    auto& preferences = window->preferences();
    EXPECT_EQ(preferences.theme(), 2);
    EXPECT_FALSE(preferences.seconds());
    EXPECT_EQ(preferences.timeline_from(), 7);
    EXPECT_EQ(preferences.week_start(), 0); // a damaged row keeps the start value
    EXPECT_EQ(preferences.timeline_to(), 21);

    preferences.write_week_start(1);
    preferences.save();
    EXPECT_EQ(app->preference("week_start"), "1");
    EXPECT_EQ(app->preference("seconds"), "false");
    EXPECT_EQ(app->preference("language"), "0");
    EXPECT_EQ(store().days()->values<ui::Day>()[0].weekday, 6);
}

TEST_F(AppTest, CompletedTimeCountsInTheStatistics)
{
    const char* goal_id = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
    seed([&](database::Connection& c) { return database::statements::goal_replace(c, goal(goal_id, 0)); });
    start();
    ui::Task draft;
    draft.goal_id = goal_id;
    draft.title = "Report";
    const auto id = store().add(draft, 0, false);
    store().complete(id, 540, 600);
    float week = 0;
    for (const auto& stat : store().week().stats)
        week += stat.total;
    EXPECT_FLOAT_EQ(week, 1.0f);
    ASSERT_EQ(store().goals()->count(), 1);
    EXPECT_FLOAT_EQ(store().goals()->values<ui::Goal>()[0].hours, 1.0f);
}

TEST_F(AppTest, ALockHeldBrieflyByAnotherProgramDelaysStartAndEditsAndLosesNothing)
{
    seed([&](database::Connection& c) {
        return database::statements::goal_replace(c, goal("0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01", 0));
    });
    {
        const Holding other(path, std::chrono::milliseconds(1500));
        ASSERT_TRUE(other.held());
        start();
    }
    EXPECT_EQ(store().goal_count(), 1);
    {
        const Holding other(path, std::chrono::milliseconds(1500));
        ASSERT_TRUE(other.held());
        store().goal_save("", "Garden", "", QColor("#8c9a7c"));
    }
    EXPECT_EQ(store().goal_count(), 2);
    auto reopened = database::Connection::open(path, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(reopened);
    int goals = 0;
    const database::Query count { "goal_count", "SELECT COUNT(*) FROM goals WHERE name = 'Garden'" };
    ASSERT_TRUE(reopened->load(count, {}, [&](database::Row& row) -> database::Result<void> {
        auto value = row.integer();
        if (!value)
            return value.error();
        goals = *value;
        return {};
    }));
    EXPECT_EQ(goals, 1);
}

TEST_F(AppTest, ALockHeldTooLongEndsTheProgramWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start();
    EXPECT_EXIT(
        {
            const Holding other(path, database::busy_timeout + std::chrono::seconds(5));
            store().goal_save("", "Garden", "", QColor("#8c9a7c"));
        },
        ::testing::ExitedWithCode(1), "(^|\n)Database query failed: database is locked\n$");
}

// 23:30 UTC: already the 15th in Berlin, still the 14th in New York.
TEST_F(AppTest, AChangedTimeZoneIsFollowedAtTheNextRefreshOrTick)
{
    set_now("2026-12-15 00:30");
    start();
    EXPECT_NE(widget_file().find("2026-12-15"), std::string::npos);

    qputenv("TZ", "America/New_York");
    app->refresh();
    EXPECT_NE(widget_file().find("2026-12-14"), std::string::npos);

    qputenv("TZ", "Europe/Berlin");
    app->tick();
    EXPECT_NE(widget_file().find("2026-12-15"), std::string::npos);
}

TEST_F(AppTest, AReplacedLocaltimeFileIsFollowedAtTheNextTick)
{
    namespace fs = std::filesystem;
    set_now("2026-12-15 00:30");
    const fs::path localtime = folder.filePath("localtime").toStdString();
    const auto point = [&](const char* zone) {
        const fs::path next = localtime.string() + ".new";
        fs::create_symlink(std::string("/usr/share/zoneinfo/") + zone, next);
        fs::rename(next, localtime);
    };
    point("Europe/Berlin");
    qunsetenv("TZ");
    app::set_localtime_path(localtime);
    struct Restore {
        ~Restore() { app::set_localtime_path("/etc/localtime"); }
    } restore;

    start();
    EXPECT_NE(widget_file().find("2026-12-15"), std::string::npos);
    point("America/New_York");
    app->tick();
    EXPECT_NE(widget_file().find("2026-12-14"), std::string::npos);
}
