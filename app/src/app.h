#pragma once

// The one application object: owns the database connection, the focus clock and the timers, answers every
// callback of the UI globals, and rebuilds what the views show. UI thread only.

#include "app/src/database/file.h"
#include "app/src/database/manager.h"
#include "app/src/database/sqlite.h"
#include "app/src/fatal.h"
#include "app/src/menubar.h"
#include "app/src/refresh.h"
#include "app/src/sync/sync.h"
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
        AppWindow& window, Opening opening, std::function<bool(const std::string& file)> hold_file = {});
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
    // stays open and the close looks again until it can.
    void close(const std::function<bool()>& hurry = {});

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

    // Takes this program's hold on the database file that now stands at `file`, after the file was put back
    // there; false when another program holds it. None: nothing to hold.
    std::function<bool(const std::string& file)> hold_file;

    const refresh::Clock& clock() const { return m_clock; }
    const std::string& database_path() const { return m_database_path; }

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

    // `stand`, where the database stands nowhere else and could not be saved: only once the back-off allows it
    // (doubling from a second up to a minute), or at once when the folder it would be saved in or its free space
    // changed.
    void look();
    // The look before the program ends with `message` (`app::keep_before_end`): where the open database stands
    // nowhere else, it is saved first and the program ends with where it went; where it cannot be saved, the action
    // that failed says so in one line, changes nothing (its transaction rolled back), and `app::Kept` is thrown.
    void keep(const std::string& message);
    // The folders a save goes to, as a try finds them: a change lets the next try come at once.
    std::string save_places();
    // Makes sure that what is written reaches the file at the database path: a file that was removed is put back
    // from the open connection, which then writes there; a log removed from beside it is begun again; a file that
    // was replaced ends the program, leaving nothing of its own at the path. Before every use of the connection
    // and at every tick.
    void stand();
    // Folds the log, removed from beside the file, into the file through the connection that still has it open,
    // and opens the file again with a new log; at a later look where a reader elsewhere still needs the log.
    void renew_log(const std::string& file);
    // Puts the removed file back at `file` from the open connection and works on there.
    void put_back(const std::string& file);
    // Opens the file at `file` again after its log or index went and the connection folded it, beside a log and index
    // that this program readied there and nothing else, and only the very file it has open: ends with `failed` and the
    // reason where it cannot, with the line of `side_replaced` where other files stand at the paths of either, or of
    // the rollback journal, and where another file stands at the path, goes on as for a replaced file. Whether it works
    // on the file opened again.
    bool open_again(const std::string& file, const std::string& failed);
    // The connection closed for the opening again, which failed with `error`: works on from the file this program still
    // holds, read-only, as it does with a file that went or was replaced; ends with `failed` and the error where the
    // file still stands at its path, every commit folded into it. Where the held file can be neither read nor copied
    // and the path no longer leads to it, it is all there is of the database: the program keeps it without a
    // connection, says so once, and each later look tries again (`m_held_again`).
    void hold_on(const std::string& file, const std::string& failed, const database::Error& error);
    // The path no longer leads to the open database and the program stops using it: it saves the whole database
    // where no other user can reach it (`saved`, where that is done; else beside the file where `beside`, else in the
    // default folder) and ends with `line`, where the database went and `then`, what to do with it. Where it cannot
    // be saved, it says so once and keeps the database open; the next look tries again.
    void give_up(const std::string& line, const std::string& file, std::optional<std::string> saved, bool beside,
        const std::string& then);
    // At the close, for a removed log that a reader elsewhere keeps from being folded: writes the database out in
    // the file's place; false where it cannot (`give_up` then had its turn).
    bool write_out();
    // Works with `connection` from now on, in place of the one before.
    void adopt(database::Connection connection);
    void defer_checkpoints();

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
    // Before the connection: its descriptor closes after the connection's.
    std::optional<database::File> m_file;
    // A reader elsewhere keeps the removed log from being folded: what went ("Database log of {file} was removed"),
    // said once until the fold succeeds; empty otherwise.
    std::string m_fold_blocked;
    // The line of a database that could be neither put back nor saved, said once while it lasts; empty otherwise.
    std::string m_unsaved;
    // The arguments of a `hold_on` that could neither read nor copy the held file, for the next look to try again.
    struct HeldAgain {
        std::string file;
        std::string failed;
        database::Error error;
    };
    std::optional<HeldAgain> m_held_again;
    // When the next save of an unsaved database is due, by the clock of `shared::now`, the wait after the last try,
    // and `save_places` as that try found them.
    struct Retry {
        shared::Timestamp last {};
        std::chrono::seconds wait { 0 };
        std::string places;
    } m_retry;
    // `stand` is running: a look from within it (an end it chose) takes nothing more.
    bool m_looking = false;
    // The message of an end that waits for the save: said before the line that names the copy.
    std::string m_ending;
    database::Connection m_connection;
    bool m_in_transaction = false;
    std::string m_database_path;
    refresh::Clock m_clock;
    refresh::Cache m_cache;
    today::Schedule m_preparation;
    QTimer m_tick;
    QTimer m_checkpoint;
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
    if (m_in_transaction)
        app::broken("Database connection is already in use");
    look();
    // Lent until `work` returns, or an end turned away (`app::Kept`) leaves it.
    struct Lent {
        bool& lent;
        ~Lent() { lent = false; }
    } lent { m_in_transaction = true };
    auto result = std::forward<F>(work)(m_connection);
    m_in_transaction = false;
    if constexpr (std::is_same_v<decltype(result), database::Result<void>>)
        unwrap(std::move(result));
    else
        return unwrap(std::move(result));
}

template <class F> decltype(auto) App::db(F&& work)
{
    return use([&](database::Connection& c) { return database::transaction(c, work); });
}
