#pragma once

// The one application object: owns the database (through its keeper), the focus clock and the timers, answers every
// callback of the UI globals, and rebuilds what the views show. UI thread only.

#include "app/src/database/manager.h"
#include "app/src/database/sqlite.h"
#include "app/src/fatal.h"
#include "app/src/menubar.h"
#include "app/src/refresh.h"
#include "app/src/sync/sync.h"
#include "app/src/database_keeper.h"
#include "app/src/today.h"
#include "app/src/update/update.h"
#include "app/src/widget.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>
#include <string_view>
#include <thread>
#include <type_traits>

class AppWindow;

namespace ui {
class About;
class Account;
class Names;
class Preferences;
class Store;
class Updater;
struct Task;
} // namespace ui

// The database opened and the first refresh read on a thread of their own, from construction on: made before
// the window, they run while it loads. `App::start` takes them over; the destructor waits for the thread.
class Opening {
public:
    // `connected`: a connection from `database::manager::connect_watched` on the path, else the thread opens one.
    explicit Opening(
        std::string database_path, std::optional<database::manager::Watched> connected = std::nullopt);
    Opening(Opening&&) noexcept;
    Opening& operator=(Opening&&) = delete;
    ~Opening();

    // Whether the first rows of the first long description on the first view have strong text, from any
    // thread: none until the thread has read the view.
    std::optional<bool> strong_text() const;

private:
    friend class App;
    struct Done;
    // Waits for the thread; what it did.
    Done& wait();

    std::unique_ptr<Done> m_done;
    std::thread m_thread;
};

class App : public std::enable_shared_from_this<App> {
public:
    // Takes the opened database (or ends with why it could not be opened), fills the globals, connects every
    // callback, shows the first refresh, starts sync and updates. `hold_file` is in place before any of it: each
    // use of the database may find the file gone and put it back.
    static std::shared_ptr<App> start(
        AppWindow& window, Opening opening, std::function<bool(int descriptor)> hold_file = {});
    // As above, opening the database first.
    static std::shared_ptr<App> start(AppWindow& window, const std::string& database_path);

    // The started App of this thread; fatal "App has not been started" before start.
    static std::shared_ptr<App> current();

    // Forgets the started App of this thread (tests start several in one process).
    static void stop();
    // Once the window has closed: the sync worker ends (its rotated token stored), then the last look at the
    // database: nothing committed stays behind in a removed log or
    // file, and another file put at a path ends the program with its line, as while it runs. Where a reader elsewhere
    // keeps a removed log from being folded, it waits for it a while, saying so (less once `hurry` says that the user
    // asked again), then writes the database out. Where the database can be neither folded, put back nor saved, it
    // stays open and the close looks again until it can. `ending`: the line of the end that takes the close.
    void close(const std::function<bool()>& hurry = {}, const std::string& ending = {});
    // A close of the window that waited tries again, from the event loop.
    void close_again();

    ~App();

    // Runs `work(connection)` in one transaction; any storage error ends the process.
    template <class F> decltype(auto) db(F&& work);

    // The live window; fatal "Window has been closed" off the UI thread or when it is gone.
    AppWindow& window();

    // One preference row, read or written (deleted without a value) in a transaction of its own.
    std::optional<std::string> preference(std::string_view key);
    void set_preference(std::string_view key, const std::optional<std::string>& value);

    void refresh();
    void tick();
    // Folds the write-ahead log back into the file, between actions.
    void checkpoint();

    // The mutating operations: a guard, one transaction, refresh, then the sync nudge.
    QString add(const ui::Task& task, int day, bool top);
    void edit(const ui::Task& task, int day);
    void check(const QString& task_id, std::size_t n);
    void remove(const QString& task_id);
    void move_task(std::size_t from, std::size_t to);
    void done();
    void toggle();
    void complete(const QString& task_id, int from, int to);
    void goal_save(const QString& id, const QString& name, const QString& description, const QColor& color);
    void goal_move(std::size_t from, std::size_t to);
    void goal_archive(const QString& id);
    void routine_save(const QString& id, const QString& title, std::int16_t repeat, std::int16_t weekdays,
        shared::Day anchor, const QString& goal_id, const std::vector<std::string>& variants);
    void routine_move(std::size_t from_row, std::size_t from_index, std::size_t to_row, std::size_t to_index);
    void routine_remove(const QString& id);

    // The stored title of the task or routine with `id`, or name of the goal with it, whole; "" when none has it.
    QString whole_title(const QString& id);

    // The device preferences as stored: a number each (none when unset or unreadable), then the seconds flag.
    struct StoredPreferences {
        std::optional<std::int32_t> numbers[5]; // theme, language, week_start, timeline_from, timeline_to
        std::optional<bool> seconds;
    };
    static database::Result<StoredPreferences> read_preferences(database::Connection& connection);

    void load_preferences();
    void save_preferences();

    // Account side (the App half of the account requests).
    void show_account();
    void signed_in(const std::string& email);
    void signed_out(int status);
    void succeeded();
    void load_account();

    // Offsets of the shown day and the calendar month, from today and the current month.
    int day_offset = 0;
    int month_offset = 0;
    // Goals left out of the statistics.
    std::unordered_set<std::string> hidden;

    Sync sync;
    Update update;

    // Takes this program's hold on the database file open at `descriptor` too: the copy put back at the path, or
    // written out in the file's place, before it stands there. False when another program holds it. None: nothing
    // to hold.
    std::function<bool(int descriptor)> hold_file;

    const refresh::Clock& clock() const { return m_clock; }
    const std::string& database_path() const { return m_keeper.database_path(); }

private:
    // `descriptor`: of the file that SQLite opened for `connection`, taken over (-1: none kept, looked up by its name).
    App(AppWindow& window, database::Connection connection, std::string database_path, int descriptor = -1);

    template <class T> static T unwrap(database::Result<T>&& result);
    static void unwrap(database::Result<void>&& result);
    // Runs `work(connection)`, which opens its own transactions; any storage error ends the process.
    template <class F> decltype(auto) use(F&& work);

    void apply_preferences(const StoredPreferences& stored);
    // What a refresh now reads from: the clock, the zone, the offsets and the window's state.
    refresh::Inputs inputs();
    // Puts a refresh's view into the models, then ticks.
    void show(const refresh::Inputs& in, refresh::View view);

    void defer_checkpoints();
    // Makes the copy that the keeper's try waits for go on at the turns of the loop.
    void copy_on();
    // Shows in the window whether the database stands nowhere else unsaved, and whether the close waits for it.
    void show_unsaved();
    // Whether a close of the window waits: while the database stands nowhere else unsaved, the window stays and the
    // program ends once the database is put back or saved; then while an answer of the sync server that the program
    // keeps is under way.
    bool close_waits();

    void connect_store();
    // After a mutating transaction: refresh, then the sync nudge.
    void changed();
    // Asks the window for the frame that will show an action's change.
    void ask_frame();
    // Runs `then` once the window has drawn its next frame (at once when it draws none).
    void after_frame(std::function<void()> then);
    // Puts a task's new description, its text with one box turned, into the rows and the focus that show the
    // task, each changed in place; false when no view shows it.
    bool show_description(const QString& task_id, std::string text);

    QPointer<QObject> m_window_object;
    AppWindow* m_window;
    std::thread::id m_ui_thread;
    // Before the widget, which is named for its file.
    DatabaseKeeper m_keeper;
    refresh::Clock m_clock;
    refresh::Cache m_cache;
    today::Schedule m_preparation;
    QTimer m_tick;
    QTimer m_checkpoint;
    // Turns while a try waits for its copy of the whole database.
    QTimer m_copy;
    // The window was asked to close while the database stood nowhere else unsaved.
    bool m_close_waits = false;
    menubar::MenuBar m_menubar;
    widget::Widget m_widget;
};

template <class T> T App::unwrap(database::Result<T>&& result)
{
    if (!result)
        app::fatal("Database query failed: " + result.error().message);
    return std::move(result).value();
}

inline void App::unwrap(database::Result<void>&& result)
{
    if (!result)
        app::fatal("Database query failed: " + result.error().message);
}

template <class F> decltype(auto) App::use(F&& work)
{
    // A copy that the look began goes on at the turns of the loop.
    struct CopyOn {
        App& app;
        ~CopyOn() { app.copy_on(); }
    } copy_on { *this };
    auto result = m_keeper.lend(std::forward<F>(work));
    if constexpr (std::is_same_v<decltype(result), database::Result<void>>)
        unwrap(std::move(result));
    else
        return unwrap(std::move(result));
}

template <class F> decltype(auto) App::db(F&& work)
{
    return use([&](database::Connection& c) { return database::transaction(c, work); });
}
