#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/instance.h"
#include "app/src/markdown.h"
#include "app/src/sync/client.h"
#include "shared/clock.h"
#include "tests/sync/server.h"
#include "ui/account.h"
#include "ui/preferences.h"
#include "ui/store.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

shared::Timestamp local(const char* text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    std::sscanf(text, "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
    const date::local_seconds when { date::local_days(date::year(y) / mo / d).time_since_epoch()
        + std::chrono::hours(h) + std::chrono::minutes(mi) };
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(app::zone()->to_sys(when, date::choose::earliest));
}

models::Goal goal(const char* id, int position)
{
    models::Goal goal;
    goal.id = id;
    goal.name = "Goal";
    goal.color = "#8c9a7c";
    goal.position = position;
    return goal;
}

// The titles of every task stored in the file at `path`, sorted; none where it cannot be read.
// Turns the loop until `done` holds, for at most about 30 s.
bool turn_until(const std::function<bool()>& done)
{
    for (int i = 0; i < 15'000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

std::vector<std::string> stored_titles(const std::string& path)
{
    auto connection = database::manager::open(path);
    if (!connection) {
        ADD_FAILURE() << connection.error().message;
        return {};
    }
    auto tasks = database::transaction(
        *connection, [](database::Connection& c) { return database::statements::all_tasks_query(c); });
    if (!tasks) {
        ADD_FAILURE() << tasks.error().message;
        return {};
    }
    std::vector<std::string> titles;
    for (const auto& task : *tasks)
        titles.push_back(task.title);
    std::sort(titles.begin(), titles.end());
    return titles;
}

// A test's temporary folder. A death test's child runs the test again from its start, in a fresh process: it works in
// the folder of the test that started it, where that test then looks, and leaves nothing elsewhere.
class TestFolder {
public:
    TestFolder()
    {
        if (const char* given = std::getenv(variable)) {
            m_path = QString::fromLocal8Bit(given);
            return;
        }
        m_made.emplace();
        m_path = m_made->path();
        qputenv(variable, m_path.toLocal8Bit());
    }
    ~TestFolder()
    {
        if (m_made)
            qunsetenv(variable);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return QDir(m_path).filePath(name); }

private:
    static constexpr const char* variable = "BRINDLOW_TEST_FOLDER";
    std::optional<QTemporaryDir> m_made;
    QString m_path;
};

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

    // Starts on a database with one goal; a draft of a task of that goal.
    ui::Task start_with_goal()
    {
        seed([&](database::Connection& c) { return database::statements::goal_replace(c, goal(goal_id, 0)); });
        start();
        ui::Task draft;
        draft.goal_id = goal_id;
        return draft;
    }

    // Starts as above and adds a task of today with a checklist of about 100 KB; its id.
    QString start_with_long_checklist()
    {
        auto draft = start_with_goal();
        draft.title = "Long";
        for (int n = 0; draft.description.size() < 100'000; ++n)
            draft.description += QStringLiteral("- [ ] item %1 to do\n").arg(n);
        return store().add(draft, 0, false);
    }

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

    TestFolder folder;
    std::string path;
    shared::Timestamp now {};
    std::unique_ptr<AppWindow> window;
    std::shared_ptr<App> app;
    static constexpr const char* goal_id = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
};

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

// The program opens the database and reads the first view while its window is built: the window shows what a
// refresh on the finished window shows, with the stored week start, the day prepared and the clock running.
TEST_F(AppTest, AnOpeningBeforeTheWindowShowsWhatARefreshShows)
{
    seed([&](database::Connection& c) -> database::Result<void> {
        if (auto r = database::statements::goal_replace(c, goal(goal_id, 0)); !r)
            return r.error();
        if (auto r = database::statements::preference_replace(c, "week_start", "1"); !r)
            return r.error();
        auto today = models::Task::make(goal_id, "Today", app::today());
        // Long enough to be kept converted between refreshes.
        today.description = "- [ ] " + std::string(5000, 'x');
        for (auto task : { today, models::Task::make(goal_id, "Carried", app::add_days(app::today(), -1)),
                 models::Task::make(goal_id, "Tomorrow", app::add_days(app::today(), 1)) })
            if (auto r = database::manager::tasks::save(c, task); !r)
                return r.error();
        auto entry = models::Entry::start(today.id);
        entry.started_at = local("2026-12-14 09:00");
        return database::manager::entries::save(c, entry);
    });
    Opening opening(path);
    QString error;
    window = AppWindow::make(&error);
    ASSERT_TRUE(window) << error.toStdString();
    app = App::start(*window, std::move(opening));

    const auto tasks = store().tasks()->values<ui::Task>();
    const auto planned = store().planned()->values<ui::PlannedDay>();
    const auto days = store().days()->values<ui::Day>();
    const auto focus = store().focus();
    const auto calendar = store().calendar();
    const auto week = store().week();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_TRUE(tasks[0].title == "Carried" || tasks[1].title == "Carried");
    EXPECT_EQ(planned.size(), 1);
    EXPECT_EQ(days.value(0).weekday, 6);
    EXPECT_TRUE(store().running());
    EXPECT_EQ(store().elapsed(), 3600);

    app->refresh();
    EXPECT_EQ(store().tasks()->values<ui::Task>(), tasks);
    EXPECT_EQ(store().planned()->values<ui::PlannedDay>(), planned);
    EXPECT_EQ(store().days()->values<ui::Day>(), days);
    EXPECT_EQ(store().focus(), focus);
    EXPECT_EQ(store().calendar(), calendar);
    EXPECT_EQ(store().week(), week);
    // The start's read goes through a small page cache; the refreshes get the usual one.
    const int cache = app->db([](database::Connection& c) -> database::Result<int> {
        sqlite3_stmt* statement = nullptr;
        int kib = 0;
        if (sqlite3_prepare_v2(c.handle(), "PRAGMA cache_size", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            kib = -sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return kib;
    });
    EXPECT_EQ(cache, database::manager::cache_kib);

    // One that is never taken waits for its thread.
    { Opening unused(path); }
}

// The start's thread tells the window's build whether the first rows of the first view's long description have
// strong text, whose face the build then makes; it answers also when the database cannot be read.
TEST_F(AppTest, AnOpeningTellsWhetherItsLongDescriptionStartsWithStrongText)
{
    const auto checklist = [](const std::string& item) {
        std::string text;
        while (text.size() < 100'000)
            text += "- [ ] " + item + "\n";
        return text;
    };
    const struct {
        const char* name;
        std::string description;
        bool strong;
    } cases[] = {
        { "none", "", false },
        { "short", "A **short** one", false },
        { "plain", checklist("call the supplier"), false },
        { "strong", checklist("call the **second** supplier"), true },
    };
    // The answer, once the thread has one.
    const auto answer = [](const Opening& opening) {
        std::optional<bool> strong;
        for (int i = 0; i < 10'000 && !strong; ++i) {
            strong = opening.strong_text();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return strong;
    };
    for (const auto& c : cases) {
        path = folder.filePath(QString::fromLatin1(c.name) + ".sqlite").toStdString();
        seed([&](database::Connection& db) -> database::Result<void> {
            if (auto r = database::statements::goal_replace(db, goal(goal_id, 0)); !r)
                return r.error();
            auto task = models::Task::make(goal_id, "Today", app::today());
            task.description = c.description;
            return database::manager::tasks::save(db, task);
        });
        EXPECT_EQ(answer(Opening(path)), std::optional(c.strong)) << c.name;
    }

    const auto broken = folder.filePath("broken.sqlite");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    EXPECT_EQ(answer(Opening(broken.toStdString())), std::optional(false));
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
    auto draft = start_with_goal();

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

// A tick changes the rows and the focus that show its task in place: a refresh afterwards shows the same, and
// the stored row carries the tick to the next sync.
TEST_F(AppTest, ATickShowsWhatARefreshShows)
{
    auto draft = start_with_goal();

    draft.title = "Today";
    draft.description = "- [ ] one\n- [x] two";
    const auto today = store().add(draft, 0, false);
    draft.title = "Tomorrow";
    const auto tomorrow = store().add(draft, 1, false);
    store().check(today, 0);
    store().check(tomorrow, 1);
    store().check(today, 2);

    const auto tasks = store().tasks()->values<ui::Task>();
    const auto planned = store().planned()->values<ui::PlannedDay>();
    const auto focus = store().focus();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].description, "- [x] one\n- [x] two");
    EXPECT_EQ(focus.description, tasks[0].description);
    const auto shown = [&](const QString& id) {
        for (const auto& day : planned)
            for (const auto& task : day.tasks)
                if (task.id == id)
                    return task.description;
        return QString();
    };
    EXPECT_EQ(shown(tomorrow), "- [ ] one\n- [ ] two");
    // The rows a view gets for each new text are those of its parse.
    for (const auto& text : { tasks[0].description, shown(tomorrow) }) {
        std::unique_ptr<ui::ListModel> rows(store().markdown(text, nullptr));
        const auto blocks = markdown::parse(text.toStdString()).blocks;
        EXPECT_EQ(rows->values<ui::MarkdownBlock>(), QList<ui::MarkdownBlock>(blocks.begin(), blocks.end()));
    }
    app->refresh();
    EXPECT_EQ(store().tasks()->values<ui::Task>(), tasks);
    EXPECT_EQ(store().planned()->values<ui::PlannedDay>(), planned);
    EXPECT_EQ(store().focus(), focus);

    std::map<std::string, models::Task> stored;
    for (auto& task : all_tasks())
        stored[task.id] = task;
    EXPECT_EQ(stored[today.toStdString()].description, "- [x] one\n- [x] two");
    EXPECT_EQ(stored[tomorrow.toStdString()].description, "- [ ] one\n- [ ] two");
    EXPECT_TRUE(stored[today.toStdString()].dirty);
    EXPECT_TRUE(stored[tomorrow.toStdString()].dirty);
}

// A long description shows its start first and the whole after the next frame; a tick of one of its boxes
// shows the whole ticked text at once, with the rows of its parse.
TEST_F(AppTest, ATickedLongDescriptionShowsWhole)
{
    const auto id = start_with_long_checklist();
    const auto parsed = [](const QString& text) {
        const auto blocks = markdown::parse(text.toStdString()).blocks;
        return QList<ui::MarkdownBlock>(blocks.begin(), blocks.end());
    };
    const auto text = store().tasks()->values<ui::Task>()[0].description;
    const auto whole = parsed(text);
    std::unique_ptr<ui::ListModel> shown(store().markdown(text, nullptr));
    EXPECT_LT(shown->count(), whole.size() / 4);
    for (int i = 0; i < 100 && shown->count() != whole.size(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(shown->values<ui::MarkdownBlock>(), whole);

    for (const char* state : { "- [x] item 500 ", "- [ ] item 500 " }) {
        store().check(id, 500);
        const auto ticked = store().tasks()->values<ui::Task>()[0].description;
        EXPECT_TRUE(ticked.contains(QString::fromLatin1(state)));
        std::unique_ptr<ui::ListModel> rows(store().markdown(ticked, nullptr));
        EXPECT_EQ(rows->values<ui::MarkdownBlock>(), parsed(ticked));
    }
}

// Once the frame that shows a tick is drawn, nothing holds the long text shown before it, the views' script
// engine included: the next tick's copy takes that memory rather than new pages.
TEST_F(AppTest, ATickLetsTheTextShownBeforeGo)
{
    const auto id = start_with_long_checklist();
    auto* shown = window->window();
    shown->show();
    int frames = 0;
    QObject::connect(shown, &QQuickWindow::frameSwapped, shown, [&] { ++frames; });
    for (const int n : { 1, 2, 3 }) {
        const auto before = store().tasks()->values<ui::Task>()[0].description;
        store().check(id, n);
        const int drawn = frames;
        for (int i = 0; i < 500 && (frames == drawn || !before.isDetached()); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GT(frames, drawn);
        EXPECT_TRUE(before.isDetached()) << "tick " << n;
    }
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
    const auto hours = [&] {
        float week = 0;
        for (const auto& stat : store().week().stats)
            week += stat.total;
        EXPECT_EQ(store().goals()->count(), 1);
        return std::pair(week, store().goals()->values<ui::Goal>().value(0).hours);
    };
    // Counted from the first visit of a page that shows them, before it is built, and then after each change.
    window->window()->setProperty("tab", 4);
    EXPECT_EQ(hours(), std::pair(1.0f, 1.0f));
    store().complete(id, 480, 510);
    EXPECT_EQ(hours(), std::pair(1.5f, 1.5f));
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

// The folder of the database removed under the running program (rm -rf): the next edit finds its file gone and begins
// to put it back from the open database, owner-only in a folder made again, while the edits go on beside the copy; the
// three edits outlive the program.
TEST_F(AppTest, EditsAfterTheFolderWasRemovedOutliveTheProgram)
{
    namespace fs = std::filesystem;
    auto draft = start_with_goal();
    draft.title = "Before";
    store().add(draft, 0, false);
    fs::remove_all(folder.path().toStdString());

    for (const char* title : { "One", "Two", "Three" }) {
        draft.title = title;
        EXPECT_FALSE(store().add(draft, 0, false).isEmpty());
    }
    ASSERT_TRUE(turn_until([&] { return fs::exists(path); }));
    EXPECT_EQ(fs::status(folder.path().toStdString()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(widget_file().find("Three"), std::string::npos);

    App::stop();
    app.reset();
    window.reset();
    EXPECT_EQ(stored_titles(path), (std::vector<std::string> { "Before", "One", "Three", "Two" }));
}

// The start itself uses the database after the first view is shown (the account's state): a file removed by then
// is put back under the program's hold, never beside it.
TEST_F(AppTest, AFileRemovedWhileTheProgramStartsIsPutBackUnderItsHold)
{
    namespace fs = std::filesystem;
    seed([&](database::Connection& c) -> database::Result<void> {
        if (auto r = database::statements::goal_replace(c, goal(goal_id, 0)); !r)
            return r.error();
        return database::manager::tasks::save(c, models::Task::make(goal_id, "Today", app::today()));
    });
    Opening opening(path);
    QString error;
    window = AppWindow::make(&error);
    ASSERT_TRUE(window) << error.toStdString();
    bool removed = false;
    QObject::connect(&store(), &ui::Store::task_count_changed, [&] {
        if (!std::exchange(removed, true))
            fs::remove(path);
    });

    std::vector<database::Identity> held;
    app = App::start(*window, std::move(opening), [&](int descriptor) {
        held.push_back(database::identity_of(descriptor).value_or(database::Identity {}));
        return true;
    });
    ASSERT_TRUE(removed);
    // The file put back, from before it stands at the path.
    ASSERT_TRUE(turn_until([&] { return fs::exists(path); }));
    ASSERT_FALSE(held.empty());
    struct stat status { };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    for (const auto& file : held)
        EXPECT_EQ(file, (database::Identity { status.st_dev, status.st_ino }));
}

// Whether another open file description holds the held byte of the file open at `descriptor`, whatever stands at
// its name.
static bool held_elsewhere(int descriptor)
{
    const int file = ::open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_RDWR | O_CLOEXEC);
    struct flock region { };
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = instance::held_byte;
    region.l_len = 1;
    const bool held = file >= 0 && ::fcntl(file, F_OFD_GETLK, &region) == 0 && region.l_type == F_WRLCK;
    ::close(file);
    return held;
}

// The file is removed between SQLite's open and the claim: the claim is on the file SQLite opened all the same, and
// the hold follows the file put back, so a later start finds that held.
TEST_F(AppTest, TheHoldIsOnTheFileOpenedAndThenOnTheFilePutBack)
{
    namespace fs = std::filesystem;
    seed([&](database::Connection& c) { return database::statements::goal_replace(c, goal(goal_id, 0)); });
    auto connected = database::manager::connect_watched(path);
    ASSERT_TRUE(connected) << connected.error().message;
    fs::remove(path);
    auto claim = instance::claim(connected->descriptor);
    ASSERT_EQ(claim.kind, instance::Claim::Kind::held);
    ASSERT_TRUE(claim.holder);
    EXPECT_TRUE(held_elsewhere(connected->descriptor));

    Opening opening(path, std::move(*connected));
    QString error;
    window = AppWindow::make(&error);
    ASSERT_TRUE(window) << error.toStdString();
    testing::internal::CaptureStderr();
    app = App::start(*window, std::move(opening), [&](int descriptor) { return claim.holder->hold(descriptor); });
    (void)app->preference("language");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Database file " + path + " was removed: put back from the open database\n");
    app->hold_file = {};

    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(held_elsewhere(file)) << "the file put back is not held";
    ::close(file);
}

TEST_F(AppTest, ALockHeldTooLongEndsTheProgramWithOneLine)
{
    // The App starts in the fresh process alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start();
            const Holding other(path, database::busy_timeout + std::chrono::seconds(5));
            store().goal_save("", "Garden", "", QColor("#8c9a7c"));
        },
        ::testing::ExitedWithCode(1), "(^|\n)Database query failed: database is locked\n$");
}

// The server rotates the refresh token on every refresh. The new one is stored as soon as the refresh answer
// comes, and the sync's own request waits for that: a quit or a kill during a slow sync leaves a token the server
// still takes, not the old one that signs the user out at the next start.
TEST_F(AppTest, ARotatedRefreshTokenIsStoredBeforeTheSyncGoesOn)
{
    using namespace std::chrono_literals;
    const sync_test::Environment no_proxy("no_proxy", "*");
    sync_test::Server server;
    server.add_user("ada@example.org", "correct horse");
    const auto old_token = server.session_for("ada@example.org").refresh_token;
    seed([&](database::Connection& c) -> database::Result<void> {
        for (const auto& [key, value] : { std::pair<std::string, std::string> { "server", server.base() },
                 { "email", "ada@example.org" }, { "refresh_token", old_token } })
            if (auto stored = database::statements::preference_replace(c, key, value); !stored)
                return stored.error();
        return {};
    });
    const auto pump_until = [](const std::function<bool()>& done) {
        for (auto end = std::chrono::steady_clock::now() + 30s; !done() && std::chrono::steady_clock::now() < end;) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };
    const auto lines = [&] { return server.lines(); };

    start(); // signed in: the first sync starts at once, with a refresh
    for (auto end = std::chrono::steady_clock::now() + 30s; lines().empty() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(2ms);
    // The UI thread has not stored the new token yet, so the sync's request waits.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(lines(), std::vector<std::string> { "POST /auth/refresh" });
    EXPECT_EQ(app->preference("refresh_token"), old_token);
    EXPECT_EQ(window->account().sync_state(), 1);

    ASSERT_TRUE(pump_until([&] { return app->preference("refresh_token") != old_token; }));
    const auto stored = app->preference("refresh_token");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(server.knows_refresh(*stored));
    EXPECT_FALSE(server.knows_refresh(old_token));
    // Stored while the sync runs on; it then ends as ever, the stored token left as it is.
    ASSERT_TRUE(pump_until([&] { return window->account().sync_state() != 1; }));
    EXPECT_EQ(window->account().sync_state(), 2);
    EXPECT_EQ(lines(), (std::vector<std::string> { "POST /auth/refresh", "POST /sync" }));
    EXPECT_EQ(app->preference("refresh_token"), stored);
}

namespace {

// Stores the stand-in server's address and a new session of its user, as a sign-in leaves them; the refresh token.
std::string signed_in_to(sync_test::Server& server, const std::string& path)
{
    server.add_user("ada@example.org", "correct horse");
    const auto token = server.session_for("ada@example.org").refresh_token;
    auto connection = database::manager::open(path);
    EXPECT_TRUE(connection);
    auto done = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
        for (const auto& [key, value] : { std::pair<std::string, std::string> { "server", server.base() },
                 { "email", "ada@example.org" }, { "refresh_token", token } })
            if (auto stored = database::statements::preference_replace(c, key, value); !stored)
                return stored.error();
        return {};
    });
    EXPECT_TRUE(done);
    return token;
}

// Runs the event loop's queue until `done` holds, for at most 30 s; whether it holds.
bool pump_until(const std::function<bool()>& done)
{
    using namespace std::chrono_literals;
    for (auto end = std::chrono::steady_clock::now() + 30s; !done() && std::chrono::steady_clock::now() < end;) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

} // namespace

// The event loop has ended when the refresh answer with its rotated token comes, so only the close can store it:
// the close waits for the worker and stores it before the worker may send anything with it. The server takes only
// the last token it issued, and the next start is still signed in.
TEST_F(AppTest, TheCloseStoresATokenRotatedAfterTheLoopEnded)
{
    const sync_test::Environment no_proxy("no_proxy", "*");
    sync_test::Server server;
    const auto old_token = signed_in_to(server, path);
    auto synced = std::make_shared<sync_test::Gate>();
    server.hold("POST", "/sync", synced);

    start(); // the first sync starts with a refresh; no event is taken from here on
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         server.lines().empty() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(server.lines(), std::vector<std::string> { "POST /auth/refresh" });
    app->close();
    synced->open();

    const auto stored = app->preference("refresh_token");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(server.knows_refresh(*stored));
    EXPECT_FALSE(server.knows_refresh(old_token));
    EXPECT_EQ(server.lines(), std::vector<std::string> { "POST /auth/refresh" });

    App::stop();
    app.reset();
    window.reset();
    start();
    ASSERT_TRUE(pump_until([&] { return window->account().sync_state() != 1; }));
    EXPECT_EQ(window->account().sync_state(), 2);
    EXPECT_TRUE(window->account().signed_in());
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/refresh", "POST /auth/refresh", "POST /sync" }));
}

// The window is asked to close while the first sync's refresh waits for its answer, which the server has given a new
// token for: the window stays, says so in its line and once on standard error however often it is asked, and
// everything goes on meanwhile. Once the answer has come, the window closes itself without waiting for the sync that
// follows, and the close leaves the new token stored.
TEST_F(AppTest, TheWindowsCloseWaitsForARefreshAnswerUnderWay)
{
    const sync_test::Environment no_proxy("no_proxy", "*");
    sync_test::Server server;
    const auto old_token = signed_in_to(server, path);
    auto refreshed = std::make_shared<sync_test::Gate>();
    auto synced = std::make_shared<sync_test::Gate>();
    server.hold("POST", "/auth/refresh", refreshed);
    server.hold("POST", "/sync", synced);

    start();
    ASSERT_TRUE(refreshed->reached());
    auto* shown = window->window();
    ASSERT_NE(shown, nullptr);
    shown->show();
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(shown->close());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            i == 0 ? "Brindlow keeps its window open and ends once the sync server has answered\n" : "");
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(window->account().close_waits());
    }
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(shown->isVisible());
    // The window's line says so.
    const std::function<int(const QQuickItem*)> said = [&](const QQuickItem* item) {
        int count = item->isVisible()
            && item->property("text").toString()
                == "Waiting for the sync server: Brindlow ends once its answer has come.";
        for (const auto* child : item->childItems())
            count += said(child);
        return count;
    };
    EXPECT_EQ(said(shown->contentItem()), 1);

    refreshed->open();
    ASSERT_TRUE(pump_until([&] { return !shown->isVisible(); }));
    app->close();
    synced->open();
    const auto stored = app->preference("refresh_token");
    ASSERT_TRUE(stored);
    EXPECT_NE(*stored, old_token);
    EXPECT_TRUE(server.knows_refresh(*stored));
}

// The user signs out during a long sync. The sign-out waits behind it with the page still signed in and syncing; a
// cycle that the 60 s timer asked for meanwhile, and an account request sent after the sign-out, find no session
// once the sign-out has ended it, and end quietly: the page is the plain signed-out one without a problem line.
TEST_F(AppTest, ASignOutBehindALongSyncEndsQuietly)
{
    const sync_test::Environment no_proxy("no_proxy", "*");
    sync_test::Server server;
    signed_in_to(server, path);
    auto synced = std::make_shared<sync_test::Gate>();
    server.hold("POST", "/sync", synced);

    start();
    ASSERT_TRUE(pump_until([&] { return synced->reached(std::chrono::milliseconds(0)); }));
    window->account().sign_out();
    app->sync.now(*app); // the 60 s timer
    window->account().load();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window->account().signed_in());
    EXPECT_EQ(window->account().sync_state(), 1); // "Syncing…": the sign-out waits
    EXPECT_EQ(window->account().status(), 0);

    synced->open();
    ASSERT_TRUE(pump_until([&] { return !window->account().signed_in(); }));
    // One job more: once its completion has run, so have those queued before it.
    bool after = false;
    app->sync.run([&after](app::sync::Client&) -> std::function<void(App&)> { return [&after](App&) { after = true; }; });
    ASSERT_TRUE(pump_until([&] { return after; }));

    EXPECT_EQ(window->account().status(), 0);
    EXPECT_EQ(window->account().sync_state(), 0);
    EXPECT_FALSE(window->account().busy());
    EXPECT_FALSE(app->preference("refresh_token"));
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/refresh", "POST /sync", "POST /auth/logout" }));
    EXPECT_EQ(server.session_count(), 0u);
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

namespace {

// One stored value a careless writer, a damaged file or another program may leave in a column.
struct Hostile {
    std::string table;
    std::string column;
    std::string value; // SQL literal
    std::string reason; // why the row cannot be read; empty when it can
    bool reached = true; // some query of the program reads the row (none selects a row whose `deleted` is not 0)
};

std::vector<Hostile> hostile_rows() {
    std::vector<Hostile> rows {
        // A bad date or time in every column that holds one.
        { "goals", "updated_at", "'garbage'", "Invalid datetime garbage" },
        { "tasks", "day", "'not-a-date'", "Invalid date not-a-date" },
        { "tasks", "day", "'2026-13-45'", "Invalid date 2026-13-45" },
        { "tasks", "day", "20261214", "Invalid date 20261214" },
        { "tasks", "due", "'2026-02-30'", "Invalid date 2026-02-30" },
        { "tasks", "completed_at", "'yesterday'", "Invalid datetime yesterday" },
        { "tasks", "updated_at", "'10000-01-01 00:00:00'", "Invalid datetime 10000-01-01 00:00:00" },
        { "tasks", "updated_at", "'9999-12-31 23:59:59.999999999'", "" }, // every four-digit year reads
        { "tasks", "completed_at", "'0000-01-01 00:00:00'", "" },
        { "entries", "started_at", "'garbage'", "Invalid datetime garbage" },
        { "entries", "ended_at", "'-001-01-01 00:00:00'", "Invalid datetime -001-01-01 00:00:00" },
        { "entries", "started_at", "'0000-01-01 00:00:00'", "" },
        { "entries", "ended_at", "'9999-12-31 23:59:59'", "" },
        { "entries", "updated_at", "''", "Invalid datetime " },
        { "routines", "updated_at", "'soon'", "Invalid datetime soon" },
        { "routines", "day", "'10000-01-01'", "Invalid date 10000-01-01" },
        { "routines", "day", "'0000-01-01'", "" },
        // Huge and negative integers, unknown enum values, integers that are none.
        { "goals", "position", "9223372036854775807", "" },
        { "goals", "archived", "-1", "" },
        { "tasks", "position", "1099511627776", "" },
        { "tasks", "position", "-7", "" },
        { "tasks", "position", "'abc'", "Invalid integer abc" },
        { "tasks", "due_early", "5", "" },
        { "entries", "deleted", "2.5", "Invalid integer 2.5", false },
        { "routines", "weekday", "7", "" },
        { "routines", "weekday", "-1", "" },
        { "routines", "weekday", "65539", "" },
        { "routines", "repeat", "99", "" },
        { "routines", "repeat", "-32768", "" },
        { "routines", "weekdays", "70000", "" },
        { "routines", "next_variant", "-2147483648", "" },
        { "routines", "next_variant", "1099511627776", "" },
        // Ids that are no UUIDs.
        { "goals", "id", "'two words'", "Invalid UUID two words" },
        { "tasks", "id", "'not-a-uuid'", "Invalid UUID not-a-uuid" },
        { "tasks", "goal_id", "''", "Invalid UUID " },
        { "tasks", "routine_id", "'r'", "Invalid UUID r" },
        { "entries", "task_id", "'x'", "Invalid UUID x" },
        { "routines", "goal_id", "upper('0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01')", "" },
        // Invalid UTF-8 and a title of 1 MB.
        { "goals", "name", "x'c328ff'", "" },
        { "tasks", "title", "x'c328ff'", "" },
        { "routines", "variants", "x'610aff0a62'", "" },
        { "tasks", "title", "printf('%.*c', 1000000, 'x')", "" },
        // Texts with a form of their own: a colour that is none, a description of a million boxes.
        { "goals", "color", "'not a colour'", "" },
        { "goals", "color", "''", "" },
        { "tasks", "description", "replace(printf('%.*c', 200000, 'x'), 'x', '- [ ] a' || char(10))", "" },
        { "routines", "variants", "replace(printf('%.*c', 200000, 'x'), 'x', 'v' || char(10))", "" },
    };
    // NULL in each NOT NULL column, with the constraint dropped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> required {
        { "goals", { "id", "name", "color", "position", "archived", "updated_at", "deleted", "dirty", "description" } },
        { "tasks",
            { "id", "goal_id", "title", "day", "position", "updated_at", "deleted", "dirty", "description", "due_early",
                "due_moved" } },
        { "entries", { "id", "task_id", "started_at", "updated_at", "deleted", "dirty" } },
        { "routines",
            { "id", "goal_id", "title", "weekday", "variants", "next_variant", "position", "updated_at", "deleted",
                "dirty", "repeat", "weekdays" } },
        { "preferences", { "value" } },
    };
    for (const auto& [table, columns] : required)
        for (const auto& column : columns)
            rows.push_back({ table, column, "NULL", "Unexpected NULL in column " + column,
                column != "deleted" && !(table == "tasks" && column == "day") });
    return rows;
}

std::string bytes_of(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The file and its write-ahead log, where a commit lands first: what any write changes.
std::string stored_bytes(const std::string& path) {
    return bytes_of(path) + bytes_of(path + "-wal");
}

void batch(const std::string& path, const std::string& sql) {
    auto connection = database::manager::open(path);
    ASSERT_TRUE(connection);
    auto done = connection->batch("PRAGMA synchronous = OFF;" + sql);
    ASSERT_TRUE(done) << done.error().message << "\n" << sql;
}

// Every column of the rows, as stored.
std::string row_text(const std::string& path, const std::string& table, const std::string& where) {
    sqlite3* connection = nullptr;
    sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, ("SELECT * FROM " + table + " WHERE " + where).c_str(), -1, &statement, nullptr);
    std::string text;
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
            text += std::to_string(sqlite3_column_type(statement, i)) + ":"
                + std::string(bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement, i))) + "|";
        }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return text;
}

} // namespace

// Rows that a damaged file or another program left behind: none ends the program; a row that cannot be read is
// left out of every view, named once and left as it is in the file; every other row is shown as before.
TEST_F(AppTest, HostileStoredRows) {
    const std::string goal = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
    const std::map<std::string, std::string> hostile_ids {
        { "goals", "11111111-1d4e-4a55-9a3a-3f1f1d2b6c01" },
        { "tasks", "22222222-1d4e-4a55-9a3a-3f1f1d2b6c01" },
        { "entries", "33333333-1d4e-4a55-9a3a-3f1f1d2b6c01" },
        { "routines", "44444444-1d4e-4a55-9a3a-3f1f1d2b6c01" },
        { "preferences", "timeline_from" },
    };
    // Monday 14 December 2026, 10:00 in Berlin: a goal with a task of today and an hour worked on it, and a
    // routine of Tuesdays; one more row of each table becomes the hostile one. Nothing is carried or made today.
    const std::string seed_sql = "INSERT INTO goals VALUES ('" + goal
        + "', 'Work', '#8c9a7c', 0, 0, '2026-12-01 00:00:00', 0, 0, '');"
          "INSERT INTO goals VALUES ('"
        + hostile_ids.at("goals")
        + "', 'Other', '#7d8b9c', 1, 0, '2026-12-01 00:00:00', 0, 0, '');"
          "INSERT INTO tasks VALUES ('aaaaaaaa-1d4e-4a55-9a3a-3f1f1d2b6c01', '"
        + goal
        + "', NULL, 'Good task', '2026-12-14', 0, NULL, '2026-12-01 00:00:00', 0, 0, '', NULL, 0, 0);"
          "INSERT INTO tasks VALUES ('"
        + hostile_ids.at("tasks") + "', '" + goal
        + "', NULL, 'Hostile task', '2026-12-14', 1, NULL, '2026-12-01 00:00:00', 0, 0, '', NULL, 0, 0);"
          "INSERT INTO entries VALUES ('bbbbbbbb-1d4e-4a55-9a3a-3f1f1d2b6c01', 'aaaaaaaa-1d4e-4a55-9a3a-3f1f1d2b6c01',"
          " '2026-12-14 07:00:00', '2026-12-14 08:00:00', '2026-12-01 00:00:00', 0, 0);"
          "INSERT INTO entries VALUES ('"
        + hostile_ids.at("entries")
        + "', 'aaaaaaaa-1d4e-4a55-9a3a-3f1f1d2b6c01',"
          " '2026-12-14 05:00:00', '2026-12-14 06:00:00', '2026-12-01 00:00:00', 0, 0);"
          "INSERT INTO routines VALUES ('cccccccc-1d4e-4a55-9a3a-3f1f1d2b6c01', '"
        + goal
        + "', 'Good routine', 1, '', 0, 0, '2026-12-01 00:00:00', 0, 0, 0, 2, NULL);"
          "INSERT INTO routines VALUES ('"
        + hostile_ids.at("routines") + "', '" + goal
        + "', 'Hostile routine', 2, 'a\nb', 1, 1, '2026-12-01 00:00:00', 0, 0, 0, 4, '2026-12-02');"
          "INSERT INTO preferences VALUES ('timeline_from', '6');";

    // One window for every run, as a restart of the core would leave it.
    const auto run_app = [&] {
        if (!window) {
            start();
            return;
        }
        window->store().handlers = {};
        window->account().handlers = {};
        window->preferences().handlers = {};
        window->updater().handlers = {};
        App::stop();
        app.reset();
        app = App::start(*window, path);
    };
    const auto seeded = folder.filePath("seeded.sqlite").toStdString();
    batch(seeded, seed_sql);
    int n = 0;
    for (const auto& c : hostile_rows()) {
        SCOPED_TRACE(c.table + "." + c.column + " = " + c.value.substr(0, 60));
        path = folder.filePath(QString("hostile-%1.sqlite").arg(n++)).toStdString();
        const std::string id = hostile_ids.at(c.table);
        const std::string key = c.table == "preferences" ? "key" : "id";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(seeded), QString::fromStdString(path)));
        if (c.value == "NULL")
            batch(path,
                "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'NOT NULL', '')"
                " WHERE type = 'table'; PRAGMA writable_schema = OFF;");
        batch(path, "UPDATE " + c.table + " SET " + c.column + " = " + c.value + " WHERE " + key + " = '" + id + "'");
        // The hostile row is the second of its table (the only one of the preferences).
        const std::string where = c.table == "preferences" ? "rowid = 1" : "rowid = 2";
        std::string named = id;
        if (c.column == key)
            named = c.value == "NULL" ? "NULL" : c.value.substr(1, c.value.size() - 2);
        const auto row = row_text(path, c.table, where);
        const auto file = stored_bytes(path);

        testing::internal::CaptureStderr();
        run_app();
        store().show_hours();
        app->refresh();
        store().show_day(1);
        store().show_day(-1);
        store().show_day(0);
        store().statistics_turn(-1);
        store().statistics_turn(1);
        app->tick();
        EXPECT_EQ(stored_bytes(path), file) << "refreshing on hostile rows writes nothing";

        // Everything else is shown as before.
        const auto goals = store().goals()->values<ui::Goal>();
        const auto work = std::find_if(goals.begin(), goals.end(), [](const ui::Goal& g) { return g.name == "Work"; });
        ASSERT_NE(work, goals.end());
        EXPECT_GE(work->hours, 1.0f);
        const auto tasks = store().tasks()->values<ui::Task>();
        EXPECT_TRUE(std::any_of(tasks.begin(), tasks.end(), [](const ui::Task& t) { return t.title == "Good task"; }));
        if (c.table == "tasks" && !c.reason.empty()) {
            EXPECT_FALSE(
                std::any_of(tasks.begin(), tasks.end(), [](const ui::Task& t) { return t.title == "Hostile task"; }));
        }
        bool previewed = false;
        for (const auto& day : store().planned()->values<ui::PlannedDay>())
            for (const auto& task : day.tasks)
                previewed = previewed || task.title == "Good routine";
        EXPECT_TRUE(previewed);
        const auto tuesday = store().days()->values<ui::Day>()[1].routines;
        EXPECT_TRUE(std::any_of(
            tuesday.begin(), tuesday.end(), [](const ui::Routine& r) { return r.title == "Good routine"; }));
        EXPECT_NE(widget_file().find("Good task"), std::string::npos);

        // Actions on the day leave the row as it was.
        store().toggle();
        store().toggle();
        const auto stderr_text = testing::internal::GetCapturedStderr();
        if (!c.reason.empty()) {
            EXPECT_EQ(row_text(path, c.table, where), row) << "an unreadable row stays as it is";
        }

        // Named once, or not at all when the row reads or no query reaches it.
        std::size_t lines = 0;
        for (auto at = stderr_text.find("Skipped unreadable"); at != std::string::npos;
             at = stderr_text.find("Skipped unreadable", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.reason.empty() || !c.reached ? 0u : 1u) << stderr_text;
        if (!c.reason.empty() && c.reached) {
            const auto line = "Skipped unreadable " + c.table + " row " + named + ": " + c.reason + "\n";
            EXPECT_NE(stderr_text.find(line), std::string::npos) << stderr_text;
        }
    }
}

// Settings and sync state that a damaged file or another program left behind. One that does not read keeps its
// start value (a cursor none, so every row is pulled again; a sync time none, so never synced), is named once
// and stays as it is; a number out of every range is set as it stands, and nothing of it ends the program.
TEST_F(AppTest, HostilePreferences)
{
    struct Case {
        const char* key;
        const char* value;
        const char* reason; // of the one line naming the row; none when it reads
    };
    const Case cases[] = {
        { "theme", " 2", "Stored preference is a number" },
        { "week_start", "1.0", "Stored preference is a number" },
        { "timeline_to", "99999999999", "Stored preference is a number" },
        { "cursor", "abc", "Stored cursor is a number" },
        { "cursor", "99999999999999999999", "Stored cursor is a number" },
        { "synced_at", "yesterday", "Stored sync time is RFC 3339" },
        { "synced_at", "9999-12-31T23:00:00-01:00", "Stored sync time is RFC 3339" }, // in year 10000 in UTC
        { "theme", "7", nullptr },
        { "language", "-2147483648", nullptr },
        { "week_start", "2147483647", nullptr },
        { "timeline_from", "-2147483648", nullptr },
        { "timeline_to", "2147483647", nullptr },
        { "cursor", "-9223372036854775808", nullptr },
        { "synced_at", "0000-01-01T00:00:00Z", nullptr },
        { "synced_at", "9999-12-31T23:59:59.999999999Z", nullptr },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        App::stop();
        app.reset();
        window.reset();
        path = folder.filePath(QString("preferences-%1.sqlite").arg(n++)).toStdString();
        // Signed in to a server that does not answer, so that the first sync reads the cursor and fails.
        seed([&](database::Connection& db) -> database::Result<void> {
            for (auto [key, value] : { std::pair { "server", "http://127.0.0.1:9" }, { "refresh_token", "r" },
                     { c.key, c.value } })
                if (auto r = database::statements::preference_replace(db, key, value); !r)
                    return r.error();
            return {};
        });
        const auto file = stored_bytes(path);

        testing::internal::CaptureStderr();
        start();
        app->refresh();
        app->tick();
        app->tick();
        const auto errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stored_bytes(path), file);
        const auto named = "Skipped unreadable preferences row " + std::string(c.key) + ": ";
        const auto at = errors.find(named);
        if (!c.reason) {
            EXPECT_EQ(at, std::string::npos) << errors;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << errors;
        EXPECT_EQ(errors.find(c.reason, at), at + named.size()) << errors;
        EXPECT_EQ(errors.find(named, at + 1), std::string::npos) << errors;
        const auto& preferences = window->preferences();
        EXPECT_EQ(preferences.theme(), 0);
        EXPECT_EQ(preferences.week_start(), 0);
        EXPECT_EQ(preferences.timeline_to(), 21);
        EXPECT_EQ(window->account().synced_minutes(), -1);
    }
}

namespace {

namespace fs = std::filesystem;

// HOME in a temporary folder of its own while it lives: where a database is saved that its own folder no longer takes.
class Home {
public:
    Home()
        : m_before(qgetenv("HOME"))
    {
        qputenv("HOME", m_folder.path().toUtf8());
    }
    ~Home() { qputenv("HOME", m_before); }
    fs::path saved_in() const { return fs::path(m_folder.path().toStdString()) / "Library/Application Support/Brindlow"; }

private:
    QByteArray m_before;
    QTemporaryDir m_folder;
};

// A full disk under `folders` while it lives, for SQLite in this process: its writes there fail with ENOSPC.
class FullDisk {
public:
    explicit FullDisk(std::vector<std::string> folders)
    {
        under() = std::move(folders);
        auto* vfs = sqlite3_vfs_find(nullptr);
        real_pwrite() = reinterpret_cast<Pwrite>(vfs->xGetSystemCall(vfs, "pwrite64"));
        real_write() = reinterpret_cast<Write>(vfs->xGetSystemCall(vfs, "write"));
        vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(+[](int file, const void* data,
                                                 std::size_t size, off_t at) -> ssize_t {
            return refused(file) ? -1 : real_pwrite()(file, data, size, at);
        }));
        vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(+[](int file, const void* data,
                                              std::size_t size) -> ssize_t {
            return refused(file) ? -1 : real_write()(file, data, size);
        }));
    }
    ~FullDisk()
    {
        auto* vfs = sqlite3_vfs_find(nullptr);
        vfs->xSetSystemCall(vfs, "pwrite64", nullptr);
        vfs->xSetSystemCall(vfs, "write", nullptr);
    }

private:
    using Pwrite = ssize_t (*)(int, const void*, std::size_t, off_t);
    using Write = ssize_t (*)(int, const void*, std::size_t);
    static std::vector<std::string>& under()
    {
        static std::vector<std::string> folders;
        return folders;
    }
    static Pwrite& real_pwrite()
    {
        static Pwrite call = nullptr;
        return call;
    }
    static Write& real_write()
    {
        static Write call = nullptr;
        return call;
    }
    static bool refused(int file)
    {
        std::error_code error;
        const auto path = fs::read_symlink("/proc/self/fd/" + std::to_string(file), error).string();
        if (std::none_of(under().begin(), under().end(), [&](const auto& folder) { return path.starts_with(folder); }))
            return false;
        errno = ENOSPC;
        return true;
    }
};

// While it lives, SQLite in this process can open no file at `path` (as in a process out of descriptors), and no file
// this process writes grows past a page (as on a full disk): the file at `path` goes the moment SQLite first asks
// for it.
class Cornered {
public:
    explicit Cornered(std::string path) {
        target() = std::move(path);
        gone() = false;
        auto* vfs = sqlite3_vfs_find(nullptr);
        before() = reinterpret_cast<Open>(vfs->xGetSystemCall(vfs, "open"));
        vfs->xSetSystemCall(
            vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(+[](const char* name, int flags, int mode) -> int {
                if (name != target())
                    return before()(name, flags, mode);
                if (!gone()) {
                    gone() = true;
                    ::unlink(name);
                    const rlimit page { 4096, RLIM_INFINITY };
                    ::setrlimit(RLIMIT_FSIZE, &page);
                }
                errno = EMFILE;
                return -1;
            }));
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~Cornered() {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_signal);
        auto* vfs = sqlite3_vfs_find(nullptr);
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(before()));
    }

private:
    using Open = int (*)(const char*, int, int);
    static std::string& target() {
        static std::string path;
        return path;
    }
    static bool& gone() {
        static bool went = false;
        return went;
    }
    static Open& before() {
        static Open call = nullptr;
        return call;
    }
    rlimit m_limit {};
    void (*m_signal)(int) = SIG_DFL;
};

// Counts the copies of the database begun in a folder: the files made there with its name and six characters more.
class Copies {
public:
    Copies(const fs::path& folder, std::string name)
        : m_name(std::move(name) + "-")
        , m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_watch, folder.c_str(), IN_CREATE);
    }
    ~Copies() { ::close(m_watch); }

    int count()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(m_watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = event->len ? event->name : "";
                // A folder of that name is a removal's, aside.
                if (name.starts_with(m_name) && name.size() == m_name.size() + 6 && !(event->mask & IN_ISDIR))
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return m_count;
    }

private:
    std::string m_name;
    int m_watch;
    int m_count = 0;
};

// What stands in a folder with a name that begins with `start`.
std::vector<std::string> named(const fs::path& folder, const std::string& start)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (const auto name = entry.path().filename().string(); name.starts_with(start))
            found.push_back(name);
    return found;
}

} // namespace

// The file removed while the disk is full: the open database can be put back nowhere nor saved anywhere, and it lives
// in the program alone. Then no failure ends the program: the action that failed says so in one line and changes
// nothing, the program goes on, and once the disk has room the next try puts the file back with every commit. A try
// that fails leaves nothing behind, and the tries come a second, then two, four … after the last (counted by the
// copies begun), or at once when the folder changes.
TEST_F(AppTest, NoFailureEndsTheProgramWhileItsDatabaseStandsNowhereElse)
{
    auto draft = start_with_goal();
    draft.title = "Before";
    ASSERT_FALSE(store().add(draft, 0, false).isEmpty());
    const Home home;
    const fs::path data = folder.path().toStdString();
    Copies copies(data, "brindlow.sqlite");
    auto lost = draft;
    lost.title = "Lost";
    // Larger than anything the log has held: its commit must grow the log.
    lost.description = QString(2'000'000, QLatin1Char('x'));
    const std::string kept_line
        = ": the action changed nothing; Brindlow keeps the database open and tries again to save it\n";
    {
        const FullDisk full({ data.string(), home.saved_in().string() });
        fs::remove(path);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(store().add(lost, 0, false).isEmpty());
        auto errors = testing::internal::GetCapturedStderr();
        const auto unsaved = "Database file " + path + " was removed and cannot be put back: ";
        ASSERT_EQ(errors.find(unsaved), 0u) << errors;
        const auto second = errors.find('\n') + 1;
        EXPECT_NE(errors.substr(0, second).find("; nor can the open database be saved (in " + home.saved_in().string()),
            std::string::npos)
            << errors;
        EXPECT_TRUE(errors.substr(0, second).ends_with(": Brindlow keeps it open and tries again\n")) << errors;
        EXPECT_EQ(errors.find("Database query failed: ", second), second) << errors;
        EXPECT_TRUE(errors.ends_with(kept_line)) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
        EXPECT_EQ(copies.count(), 1);
        // The window shows the state while it lasts.
        EXPECT_EQ(store().unsaved(), 1);

        // Before the wait is over, more failed actions begin no copy; each says so once.
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(store().add(lost, 0, false).isEmpty());
        errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
        EXPECT_EQ(copies.count(), 1);
        EXPECT_EQ(named(data, "brindlow.sqlite"), std::vector<std::string> {});
        EXPECT_EQ(named(home.saved_in(), "brindlow.sqlite"), std::vector<std::string> {});

        // The wait doubles after each try: 1 s, then 2 s.
        // The state was said once: each try, whatever free space it finds, says only its action's line.
        const std::vector<std::pair<int, int>> waits = { { 1, 2 }, { 1, 2 }, { 1, 3 }, { 3, 3 }, { 1, 4 } };
        for (const auto& [seconds, tries] : waits) {
            now += std::chrono::seconds(seconds);
            testing::internal::CaptureStderr();
            EXPECT_TRUE(store().add(lost, 0, false).isEmpty());
            errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_TRUE(errors.ends_with(kept_line)) << errors;
            EXPECT_EQ(copies.count(), tries) << seconds;
        }
        // A change in the folder, which takes some of the free space: the next try comes at once.
        std::ofstream(data / "note.txt") << std::string(64 * 1024, 'x');
        testing::internal::CaptureStderr();
        EXPECT_TRUE(store().add(lost, 0, false).isEmpty());
        errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(copies.count(), 5);
        EXPECT_EQ(named(data, "brindlow.sqlite"), std::vector<std::string> {});

        // A close waits for the save, with the window shown and the state in it, and says so once.
        auto* shown = window->window();
        ASSERT_NE(shown, nullptr);
        shown->show();
        for (int i = 0; i < 2; ++i) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(shown->close());
            errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(errors,
                i == 0 ? "Brindlow keeps its window open and ends once the open database is put back or saved\n" : "");
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(store().unsaved(), 2);
        }
       

        // Nor does any other end go through: each says so, and the program goes on.
        const std::vector<std::pair<std::string, std::function<void()>>> ends = {
            { "Failed to write something", [] { app::fatal("Failed to write something"); } },
            { "Something is broken", [] { app::broken("Something is broken"); } },
            { "An action failed on an exception: thrown", [] { throw std::runtime_error("thrown"); } },
        };
        for (const auto& [line, end] : ends) {
            testing::internal::CaptureStderr();
            app::kept(end);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), line + kept_line);
        }
    }

    // Room again, and a minute later: the file is put back with every commit, the action's made beside the copy too.
    now += std::chrono::minutes(1);
    testing::internal::CaptureStderr();
    draft.title = "After";
    EXPECT_FALSE(store().add(draft, 0, false).isEmpty());
    EXPECT_TRUE(turn_until([&] { return store().unsaved() == 0; }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Database file " + path + " was removed: put back from the open database\n");
    // Safe again: the state leaves the window, and the close that waited goes on.
    EXPECT_EQ(store().unsaved(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->window()->isVisible());
    App::stop();
    app.reset();
    window.reset();
    EXPECT_EQ(stored_titles(path), (std::vector<std::string> { "After", "Before" }));
}

// The log removed, and as the file is opened again with a new log, the file goes too, while the process can open no
// file and the disk is full: the database lives only in the file the program still holds, which it can neither read
// again nor copy. The program keeps it and goes on as above; once it can, the next try puts the file back with every
// commit.
TEST_F(AppTest, ADatabaseThatCanBeReadAgainNowhereIsKeptUntilItCan) {
    auto draft = start_with_goal();
    draft.title = "Before";
    ASSERT_FALSE(store().add(draft, 0, false).isEmpty());
    const Home home;
    ASSERT_TRUE(fs::exists(path + "-wal"));
    {
        const Cornered cornered(path);
        fs::remove(path + "-wal");
        auto lost = draft;
        lost.title = "Lost";
        testing::internal::CaptureStderr();
        EXPECT_TRUE(store().add(lost, 0, false).isEmpty());
        const auto errors = testing::internal::GetCapturedStderr();
        const auto first = errors.substr(0, errors.find('\n') + 1);
        EXPECT_NE(first.find("; nor can the database be read again ("), std::string::npos) << errors;
        EXPECT_TRUE(first.ends_with(": Brindlow keeps it open and tries again\n")) << errors;
        EXPECT_TRUE(errors.ends_with(
            ": the action changed nothing; Brindlow keeps the database open and tries again to save it\n"))
            << errors;
        EXPECT_FALSE(fs::exists(path));
    }

    // Files open again and the disk has room: the next try, a minute later, puts the file back before the action.
    now += std::chrono::minutes(1);
    draft.title = "After";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store().add(draft, 0, false).isEmpty());
    const auto errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        errors.find("Database file " + path + " was removed: put back from the open database\n"), std::string::npos)
        << errors;
    App::stop();
    app.reset();
    window.reset();
    EXPECT_EQ(stored_titles(path), (std::vector<std::string> { "After", "Before" }));
}

// An end of the program while its file is gone waits for the file to be put back, or where it cannot be, for the open
// database to be saved; it says its own line first. So do the ends that the program does not choose: an exception that
// nothing caught, and an exit that a library calls (as the toolkit does when its display goes).
TEST_F(AppTest, AnEndWhileTheFileIsGoneSavesTheDatabaseFirst)
{
    // Each end in a fresh process of its own, which starts the App in folders of its own: the end runs the close and
    // the put back, which in a forked copy of this process could wait for ever on a lock (the allocator's) that
    // another of its threads held at the fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct End {
        const char* name;
        std::function<void()> end;
        std::string line; // said before the database is saved, after it is put back
        bool open_to_all; // its folder opened to all; else the file is put back
        int status; // the exit status, or minus the signal that ends it
    };
    const auto throw_past_all = [] {
        try {
            throw std::runtime_error("thrown");
        } catch (...) {
            std::terminate();
        }
    };
    const std::string thrown = "An action failed on an exception: thrown\n";
    const std::vector<End> ends = {
        { "fatal, put back", [] { app::fatal("Failed to write something"); }, "Failed to write something\n", false, 1 },
        { "fatal, its folder opened to all", [] { app::fatal("Failed to write something"); },
            "Failed to write something\n", true, 1 },
        { "an exception that nothing caught, put back", throw_past_all, thrown, false, -SIGABRT },
        { "an exception that nothing caught, its folder opened to all", throw_past_all, thrown, true, 1 },
        { "exit, put back", [] { std::exit(3); }, "", false, 3 },
        { "exit, its folder opened to all", [] { std::exit(3); }, "", true, 1 },
    };
    const fs::path root = folder.path().toStdString();
    const auto data = [&](std::size_t i) { return root / std::to_string(i) / "data"; };
    const auto home = [&](std::size_t i) { return root / std::to_string(i) / "home"; };
    const auto saved_in = [&](std::size_t i) { return home(i) / "Library/Application Support/Brindlow"; };
    const auto ended = [](int status) -> std::function<bool(int)> {
        if (status < 0)
            return ::testing::KilledBySignal(-status);
        return ::testing::ExitedWithCode(status);
    };
    // Every end first: a child runs this test again up to its own end, past the others, which it leaves out.
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const auto& end = ends[i];
        SCOPED_TRACE(end.name);
        path = (data(i) / "brindlow.sqlite").string();
        const std::string put_back = "Database file " + path + " was removed: put back from the open database\n";
        const std::string saved = "Database file " + path + " was removed and cannot be put back: its folder "
            + data(i).string() + " can be written by other users; the open database was saved as "
            + (saved_in(i) / "brindlow.sqlite-").string()
            + "[^ ]{6}: close that way to other users and then move it to " + path
            + ", or choose another path for it, to go on with it\n";
        EXPECT_EXIT(
            {
                qputenv("HOME", home(i).string().c_str());
                fs::create_directories(data(i));
                start_with_goal();
                fs::remove(path);
                if (end.open_to_all)
                    fs::permissions(data(i), fs::perms::all);
                end.end();
            },
            ended(end.status),
            "(^|\n)" + (end.open_to_all ? end.line + saved + "$" : put_back + (end.status < 0 ? "" : end.line + "$")));
    }
    // What each end left: the file put back, or one copy saved where only the user reaches it.
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const auto& end = ends[i];
        SCOPED_TRACE(end.name);
        const auto copies = named(saved_in(i), "brindlow.sqlite-");
        ASSERT_EQ(copies.size(), end.open_to_all ? 1u : 0u) << testing::PrintToString(copies);
        const auto where = end.open_to_all ? saved_in(i) / copies.front() : data(i) / "brindlow.sqlite";
        // Writable, so that its close leaves no log or index beside it.
        auto connection = database::Connection::open(where.string(), SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(connection) << where;
        auto goals = database::statements::goals_query(*connection);
        ASSERT_TRUE(goals) << goals.error().message;
        EXPECT_EQ(goals->size(), 1u);
    }
}

// A sync that comes back while the database stands nowhere else on a full disk: its merge fails, says so in one line
// and stores nothing, the account shows a failed sync, and the program goes on; once the disk has room, the file is
// put back and the next sync stores what it receives.
TEST_F(AppTest, ASyncThatCannotBeStoredWhileTheDatabaseStandsNowhereElseChangesNothing)
{
    using namespace std::chrono_literals;
    const sync_test::Environment no_proxy("no_proxy", "*");
    sync_test::Server server;
    server.add_user("ada@example.org", "correct horse");
    const auto token = server.session_for("ada@example.org").refresh_token;
    seed([&](database::Connection& c) -> database::Result<void> {
        if (auto stored = database::statements::goal_replace(c, goal(goal_id, 0)); !stored)
            return stored.error();
        for (const auto& [key, value] : { std::pair<std::string, std::string> { "server", server.base() },
                 { "email", "ada@example.org" }, { "refresh_token", token } })
            if (auto stored = database::statements::preference_replace(c, key, value); !stored)
                return stored.error();
        return {};
    });
    const auto synced = [&] {
        for (auto end = std::chrono::steady_clock::now() + 30s;
             window->account().sync_state() == 1 && std::chrono::steady_clock::now() < end;) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        return window->account().sync_state();
    };
    const Home home;
    start();
    ASSERT_EQ(synced(), 2);
    const auto stored_at = app->preference("synced_at");
    {
        const FullDisk full({ folder.path().toStdString(), home.saved_in().string() });
        fs::remove(path);
        now += 1min;
        testing::internal::CaptureStderr();
        app->sync.now(*app);
        EXPECT_EQ(synced(), 3);
        const auto errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("; nor can the open database be saved ("), std::string::npos) << errors;
        EXPECT_TRUE(errors.ends_with("\nDatabase query failed: database or disk is full: the action changed nothing; "
                                     "Brindlow keeps the database open and tries again to save it\n"))
            << errors;
        EXPECT_EQ(app->preference("synced_at"), stored_at);
    }
    now += 1min;
    testing::internal::CaptureStderr();
    app->sync.now(*app);
    EXPECT_EQ(synced(), 2);
    // The sync's store goes on beside the copy, which the loop's turns then finish.
    EXPECT_TRUE(turn_until([&] { return fs::exists(path); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Database file " + path + " was removed: put back from the open database\n");
    EXPECT_NE(app->preference("synced_at"), stored_at);
}

namespace {

// 48 MB of ballast in the database, so that a copy of it takes many turns of the loop.
database::Result<void> ballast(database::Connection& c)
{
    return c.batch("CREATE TABLE ballast (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                   "i < 48) INSERT INTO ballast SELECT randomblob(1048576) FROM n");
}

// Every frame drawn by a `Drawing`, for the syncs below to wait on from another thread.
std::atomic<int> frames_drawn { 0 };

// Counts the frames that a shown window draws, asking for the next one as each is drawn, and the turns of the loop.
class Drawing {
public:
    explicit Drawing(QQuickWindow* window)
    {
        window->show();
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, window] {
            ++frames;
            ++frames_drawn;
            window->update();
        });
        window->update();
        QObject::connect(&m_turn, &QTimer::timeout, [this] { ++turns; });
        m_turn.start(0);
    }

    static bool until(const std::function<bool()>& done) { return turn_until(done); }

    int frames = 0;
    int turns = 0;

private:
    QTimer m_turn;
};

// The syncs of the files of a database's copies ("{path}-XXXXXX" and what SQLite makes beside them) while watched: how
// many ran on the UI thread and how many whole ones beside it. One whole one beside it waits until the window has drawn
// two more frames (for at most about 10 s), so that a copy that ended without waiting for its sync would be seen; once
// `hold_last` is called, the next one waits instead until `let_last_go`. Syncs of the database file itself once it was
// removed from its path, and of its folder, on the UI thread, are counted too.
class CopySyncs {
public:
    explicit CopySyncs(const std::string& path)
    {
        const std::lock_guard lock(mutex);
        prefix = path + "-";
        removed = path + " (deleted)";
        folder = fs::path(path).parent_path().string();
        ui = std::this_thread::get_id();
        counted = {};
        holding = held = false;
    }
    ~CopySyncs()
    {
        let_last_go();
        const std::lock_guard lock(mutex);
        prefix.clear();
        removed.clear();
        folder.clear();
    }

    // What was seen so far: syncs of the copies on the UI thread, whole ones beside it, and of those the ones that
    // ended after the copy stood at the path (`late`); syncs on the UI thread of the removed file and of its folder.
    struct Seen {
        int on_ui;
        int beside;
        int late;
        int removed_on_ui;
        int folder_on_ui;
    };
    static Seen seen()
    {
        const std::lock_guard lock(mutex);
        return counted;
    }

    static void hold_last()
    {
        const std::lock_guard lock(mutex);
        holding = true;
    }
    // A whole sync beside waits, held.
    static bool last_held()
    {
        const std::lock_guard lock(mutex);
        return held;
    }
    static void let_last_go()
    {
        {
            const std::lock_guard lock(mutex);
            holding = false;
        }
        changed.notify_all();
    }

    // Notes a sync of `descriptor` about to run: of the whole file, or only a head start (`sync_file_range`), which
    // alone would not make the copy whole on the disk.
    static void note(int descriptor, bool whole)
    {
        char target[4096];
        const ssize_t length
            = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof target);
        if (length <= 0)
            return;
        const std::string_view file(target, std::size_t(length));
        {
            std::unique_lock lock(mutex);
            if (!removed.empty() && file == removed && std::this_thread::get_id() == ui)
                ++counted.removed_on_ui;
            if (!folder.empty() && file == folder && std::this_thread::get_id() == ui)
                ++counted.folder_on_ui;
            if (prefix.empty() || !file.starts_with(prefix))
                return;
            // Six characters of its own: the log of the database itself is not a copy's.
            const auto own = file.substr(prefix.size());
            if (own.substr(0, own.find_first_of("- ")).size() != 6)
                return;
            if (std::this_thread::get_id() == ui) {
                ++counted.on_ui;
                return;
            }
            if (!whole)
                return;
            ++counted.beside;
            if (holding) {
                held = true;
                changed.wait_for(lock, std::chrono::seconds(30), [] { return !holding; });
                held = false;
                return;
            }
        }
        const int from = frames_drawn;
        for (int i = 0; i < 5'000 && frames_drawn < from + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The sync has not ended yet: nothing may stand at the path from the copy.
        const std::lock_guard lock(mutex);
        if (!prefix.empty() && fs::exists(prefix.substr(0, prefix.size() - 1)))
            ++counted.late;
    }

private:
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::string prefix;
    static inline std::string removed;
    static inline std::string folder;
    static inline std::thread::id ui;
    static inline Seen counted {};
    static inline bool holding = false;
    static inline bool held = false;
};

// The file system of the database's folder as the tests play it: `Links::refuse` refuses second links at `name`, and
// with `renames` also renames there that must replace nothing, as a file system without them does.
struct Links {
    static inline std::string name;
    static inline bool renames = false;

    Links(std::string refused, bool also_renames)
    {
        name = std::move(refused);
        renames = also_renames;
    }
    ~Links() { name.clear(); }
};

template <class F> F system_call(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// Every sync of this process passes `CopySyncs` on its way: SQLite's, and the program's own.
extern "C" int fsync(int descriptor)
{
    CopySyncs::note(descriptor, true);
    return system_call<int (*)(int)>("fsync")(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    CopySyncs::note(descriptor, true);
    return system_call<int (*)(int)>("fdatasync")(descriptor);
}

extern "C" int sync_file_range(int descriptor, off64_t offset, off64_t bytes, unsigned int flags)
{
    CopySyncs::note(descriptor, false);
    return system_call<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(
        descriptor, offset, bytes, flags);
}

// The bytes of the values that the UI thread reads from the database while counted.
struct ReadBytes {
    static inline std::atomic<bool> counting = false;
    static inline std::thread::id ui;
    static inline std::atomic<long> bytes = 0;
};

extern "C" int sqlite3_value_bytes(sqlite3_value* value)
{
    const int bytes = system_call<int (*)(sqlite3_value*)>("sqlite3_value_bytes")(value);
    if (ReadBytes::counting && std::this_thread::get_id() == ReadBytes::ui)
        ReadBytes::bytes += bytes;
    return bytes;
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
{
    if (!Links::name.empty() && Links::name == to) {
        errno = EPERM;
        return -1;
    }
    return system_call<int (*)(int, const char*, int, const char*, int)>("linkat")(
        from_folder, from, to_folder, to, flags);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags)
{
    if ((flags & RENAME_NOREPLACE) && Links::renames && Links::name == to) {
        errno = EINVAL;
        return -1;
    }
    return system_call<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
        from_folder, from, to_folder, to, flags);
}

// The tick finds a large database removed from its path: its copy for the put back is made a part at each turn of the
// loop, and synced beside the UI thread, so that the window goes on drawing through all of it, its last sync included.
// Nothing that comes meanwhile and changes nothing holds it either: the pointer moving over the header's tabs, whose
// hover starts an animation, or a read of a preference (a sync's look at its token). The copy still reaches the disk
// before it is put at the path.
TEST_F(AppTest, TheWindowGoesOnDrawingWhileTheTickCopiesTheDatabase)
{
    enum class Comes { nothing, hover, read };
    for (const auto comes : { Comes::nothing, Comes::hover, Comes::read }) {
        const std::string name
            = comes == Comes::nothing ? "still.sqlite" : comes == Comes::hover ? "hovered.sqlite" : "read.sqlite";
        SCOPED_TRACE(name);
        App::stop();
        app.reset();
        window.reset();
        const fs::path data = folder.path().toStdString();
        path = (data / name).string();
        seed(ballast);
        auto draft = start_with_goal();
        draft.title = "Before";
        ASSERT_FALSE(store().add(draft, 0, false).isEmpty());
        Copies copies(data, name);
        Drawing drawing(window->window());
        ASSERT_TRUE(Drawing::until([&] { return drawing.frames > 0; }));
        const CopySyncs syncs(path);

        testing::internal::CaptureStderr();
        fs::remove(path);
        ASSERT_TRUE(Drawing::until([&] { return copies.count() > 0; }));
        const int frames = drawing.frames;
        const int turns = drawing.turns;
        if (comes == Comes::read) {
            EXPECT_EQ(app->preference("refresh_token"), std::nullopt);
            EXPECT_FALSE(fs::exists(path)) << "the read finished the copy in one turn";
        }
        if (comes == Comes::hover) {
            QQuickWindow* shown = window->window();
            // Across the tabs in the middle of the header.
            for (int x = shown->width() / 2 - 90; x <= shown->width() / 2 + 90; x += 15) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, 26), shown->mapToGlobal(QPointF(x, 26)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(shown, &move);
            }
        }
        EXPECT_TRUE(Drawing::until([&] { return fs::exists(path); }));
        EXPECT_GE(drawing.frames - frames, 5) << "the copy was made within a few frames";
        EXPECT_GE(drawing.turns - turns, 20);
        const auto seen = CopySyncs::seen();
        EXPECT_EQ(seen.on_ui, 0) << "a sync of the copy held the window";
        EXPECT_GE(seen.beside, 1) << "the copy was put at the path unsynced";
        EXPECT_EQ(seen.late, 0) << "the copy was put at the path before its sync ended";
        EXPECT_EQ(seen.removed_on_ui, 0) << "the file that went was let go of on the UI thread";
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Database file " + path + " was removed: put back from the open database\n");
        EXPECT_EQ(copies.count(), 1);
        auto beside = named(data, name + "-");
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, (std::vector<std::string> { name + "-shm", name + "-wal" }));
        App::stop();
        app.reset();
        window.reset();
        EXPECT_EQ(stored_titles(path), std::vector<std::string> { "Before" });
    }
}

// The file removed, and a task added while the tick puts it back, on each way of putting it there: as a second link, by
// a rename that replaces nothing, or made anew at the path where the folder takes neither. The task is added beside the
// copy as it is made, or while its last sync runs, or while it is made anew at the path: the action never waits for
// the copy, and the task is in the file put back, with a copy made again where the one under way had stopped taking in
// commits. The file that went is let go of, and the folder of a file made at the path synced, beside the UI thread.
TEST_F(AppTest, WhatIsCommittedWhileTheDatabaseIsPutBackIsInTheFilePutBack)
{
    enum class Way { link, rename, made_anew };
    enum class Moment { copying, last_sync, made_at_the_path };
    struct Case {
        const char* name;
        Way way;
        Moment moment;
    };
    const Case cases[] = {
        { "link.sqlite", Way::link, Moment::copying },
        { "link-synced.sqlite", Way::link, Moment::last_sync },
        { "rename.sqlite", Way::rename, Moment::copying },
        { "rename-synced.sqlite", Way::rename, Moment::last_sync },
        { "anew.sqlite", Way::made_anew, Moment::copying },
        { "anew-synced.sqlite", Way::made_anew, Moment::last_sync },
        { "anew-at-the-path.sqlite", Way::made_anew, Moment::made_at_the_path },
    };
    const fs::path data = folder.path().toStdString();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        App::stop();
        app.reset();
        window.reset();
        path = (data / test.name).string();
        seed(ballast);
        auto draft = start_with_goal();
        draft.title = "Before";
        ASSERT_FALSE(store().add(draft, 0, false).isEmpty());
        Drawing drawing(window->window());
        const CopySyncs syncs(path);
        const Links links(test.way == Way::link ? "" : test.name, test.way == Way::made_anew);
        Copies copies(data, test.name);
        if (test.moment == Moment::last_sync)
            CopySyncs::hold_last();

        testing::internal::CaptureStderr();
        fs::remove(path);
        const auto copy_made = [&] {
            const auto beside = named(data, std::string(test.name) + "-");
            return std::any_of(beside.begin(), beside.end(), [&](const std::string& name) {
                return name.size() == std::strlen(test.name) + 7;
            });
        };
        ASSERT_TRUE(Drawing::until([&] {
            switch (test.moment) {
            case Moment::copying:
                return copies.count() > 0;
            case Moment::last_sync:
                return CopySyncs::last_held();
            case Moment::made_at_the_path:
                return fs::exists(path) && copy_made();
            }
            return false;
        }));
        const int frames = drawing.frames;
        draft.title = "During";
        EXPECT_FALSE(store().add(draft, 0, false).isEmpty());
        if (test.moment != Moment::made_at_the_path) {
            EXPECT_FALSE(fs::exists(path)) << "the action waited for the copy";
        }
        CopySyncs::let_last_go();
        // Put back: the file stands at the path, and no copy beside it.
        ASSERT_TRUE(Drawing::until([&] { return fs::exists(path) && !copy_made(); }));
        EXPECT_GE(drawing.frames - frames, 5) << "the copy was made within a few frames";
        EXPECT_EQ(copies.count(), test.moment == Moment::copying ? 1 : 2);
        const auto seen = CopySyncs::seen();
        EXPECT_EQ(seen.on_ui, 0) << "a sync of a copy held the window";
        EXPECT_EQ(seen.removed_on_ui, 0) << "the file that went was let go of on the UI thread";
        // The folder of a file made at the path is synced beside the UI thread, as the file is; a second link or a
        // rename is synced where it is made.
        if (test.way == Way::made_anew) {
            EXPECT_EQ(seen.folder_on_ui, 0)
                << "the folder of the file made at the path was synced on the UI thread";
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Database file " + path + " was removed: put back from the open database\n");
        App::stop();
        app.reset();
        window.reset();
        EXPECT_EQ(stored_titles(path), (std::vector<std::string> { "Before", "During" }));
    }
}

// A file put back holds the very rows the window read: the refreshes that follow read only what changed since, as
// before, and not every task's description again.
TEST_F(AppTest, AFilePutBackIsNotReadAgain)
{
    // Today's tasks, each with a long checklist.
    constexpr int tasks = 20;
    std::string description;
    for (int n = 0; description.size() < 100'000; ++n)
        description += "- [ ] item " + std::to_string(n) + " to do\n";
    seed([&](database::Connection& c) -> database::Result<void> {
        if (auto r = database::statements::goal_replace(c, goal(goal_id, 0)); !r)
            return r.error();
        for (int i = 0; i < tasks; ++i) {
            auto task = models::Task::make(goal_id, "Task " + std::to_string(i), app::today());
            task.description = description;
            if (auto r = database::manager::tasks::save(c, task); !r)
                return r.error();
        }
        return {};
    });
    start();
    Drawing drawing(window->window());
    ASSERT_TRUE(Drawing::until([&] { return drawing.frames > 0; }));
    ReadBytes::ui = std::this_thread::get_id();
    ReadBytes::bytes = 0;
    ReadBytes::counting = true;
    app->refresh();
    const long refresh = ReadBytes::bytes;
    testing::internal::CaptureStderr();
    fs::remove(path);
    const fs::path data = folder.path().toStdString();
    ASSERT_TRUE(Drawing::until([&] { return fs::exists(path) && named(data, "brindlow.sqlite-").size() == 2; }));
    // The refresh that the put back asks for, and one more.
    const int frames = drawing.frames;
    ASSERT_TRUE(Drawing::until([&] { return drawing.frames > frames + 2; }));
    app->refresh();
    ReadBytes::counting = false;
    testing::internal::GetCapturedStderr();
    EXPECT_LT(ReadBytes::bytes - refresh, long(description.size()) * tasks / 10) << refresh;
}

// The tick's try again, once the disk has room, copies the database a part at each turn. An action meanwhile goes on
// beside it, and is in the file put back. An end or the close takes the copy to its end at once, as a try of its own
// would have, and puts everything back before it goes on. Where the disk is full again, the copy fails there and leaves
// nothing behind, and the end is turned away as before.
TEST_F(AppTest, AnEndDuringTheCopyFinishesItFirstAndAnActionGoesOnBesideIt)
{
    const Home home;
    const fs::path data = folder.path().toStdString();
    enum class Comes { action, close, end_on_a_full_disk };
    for (const auto comes : { Comes::action, Comes::close, Comes::end_on_a_full_disk }) {
        const std::string name
            = comes == Comes::action ? "action.sqlite" : comes == Comes::close ? "close.sqlite" : "full.sqlite";
        SCOPED_TRACE(name);
        App::stop();
        app.reset();
        window.reset();
        path = (data / name).string();
        seed(ballast);
        auto draft = start_with_goal();
        draft.title = "Before";
        ASSERT_FALSE(store().add(draft, 0, false).isEmpty());
        Drawing drawing(window->window());
        const std::vector<std::string> disks = { data.string(), home.saved_in().string() };
        {
            const FullDisk full(disks);
            fs::remove(path);
            testing::internal::CaptureStderr();
            EXPECT_TRUE(store().add(draft, 0, false).isEmpty());
            testing::internal::GetCapturedStderr();
            ASSERT_EQ(store().unsaved(), 1);
        }
        // Room again, and the tick's try has begun its copy.
        now += std::chrono::minutes(1);
        Copies copies(data, name);
        ASSERT_TRUE(Drawing::until([&] { return copies.count() > 0; }));
        const int frames = drawing.frames;
        ASSERT_TRUE(Drawing::until([&] { return drawing.frames >= frames + 2 || fs::exists(path); }));
        ASSERT_FALSE(fs::exists(path));
        EXPECT_EQ(store().unsaved(), 1);

        const std::string put_back = "Database file " + path + " was removed: put back from the open database\n";
        std::vector<std::string> kept = { "Before" };
        testing::internal::CaptureStderr();
        if (comes == Comes::action) {
            draft.title = "During";
            EXPECT_FALSE(store().add(draft, 0, false).isEmpty());
            kept.push_back("During");
            EXPECT_FALSE(fs::exists(path)) << "the action finished the copy in one turn";
            EXPECT_TRUE(Drawing::until([&] { return store().unsaved() == 0; }));
        } else if (comes == Comes::close) {
            app->close();
        } else {
            {
                const FullDisk full(disks);
                app::kept([] { app::fatal("Failed to write something"); });
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "Failed to write something: the action changed nothing; Brindlow keeps the database open and tries "
                "again to save it\n");
            EXPECT_EQ(copies.count(), 1);
            EXPECT_EQ(named(data, name + "-").size(), 0u) << testing::PrintToString(named(data, name + "-"));
            EXPECT_EQ(named(home.saved_in(), name), std::vector<std::string> {});
            EXPECT_EQ(store().unsaved(), 1);
            now += std::chrono::minutes(1);
            testing::internal::CaptureStderr();
            app->close();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), put_back);
        EXPECT_EQ(store().unsaved(), 0);
        // Where the copy failed, the close made the next one.
        EXPECT_EQ(copies.count(), comes == Comes::end_on_a_full_disk ? 2 : 1);
        App::stop();
        app.reset();
        window.reset();
        EXPECT_EQ(stored_titles(path), kept);
    }
}

