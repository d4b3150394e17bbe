#include "app/src/app.h"

#include "app/src/account.h"
#include "app/src/actions.h"
#include "app/src/answers.h"
#include "app/src/app_window.h"
#include "app/src/database/location.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/language.h"
#include "app/src/markdown.h"
#include "app/src/post.h"
#include "app/src/statistics.h"
#include "app/src/today.h"
#include "shared/clock.h"
#include "ui/names.h"
#include "ui/preferences.h"
#include "ui/store.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

thread_local std::shared_ptr<App> APP;

// The device preferences, in the order they are restored and saved.
constexpr std::string_view preference_keys[]
    = { "theme", "language", "week_start", "timeline_from", "timeline_to", "seconds" };

// The rows a refresh follows in the write log of each change; a larger write is read again whole.
constexpr std::size_t watched_rows = 1024;

// A ticked text from this size on has the script engine's garbage collected after its frame: its copies weigh
// more than a collection costs (about a millisecond).
constexpr std::size_t collected_text = 64 * 1024;


// Wraps a handler so that it holds the App weakly and finds it on every call.
template <class F> auto weakly(const std::shared_ptr<App>& app, F f)
{
    return [weak = std::weak_ptr<App>(app), f](auto&&... args) {
        auto strong = weak.lock();
        if (!strong)
            app::broken("App has been dropped");
        return app::kept([&] { return f(*strong, std::forward<decltype(args)>(args)...); });
    };
}

QList<QVariant> rows_of(const std::vector<ui::MarkdownBlock>& blocks) {
    QList<QVariant> rows;
    rows.reserve(static_cast<qsizetype>(blocks.size()));
    for (const auto& block : blocks)
        rows.append(QVariant::fromValue(block));
    return rows;
}

// The Markdown rows of the last few texts shown: a Today row's text and box layers (and the Focus card) ask
// for the same text, and a long one costs its conversion once.
class MarkdownRows {
public:
    const QList<QVariant>* find(const QString& text) const {
        for (const auto& [source, rows] : m_kept)
            if (source == text)
                return &rows;
        return nullptr;
    }

    const QList<QVariant>& put(const QString& text, const std::string& source) {
        return keep(text, rows_of(markdown::blocks(source)));
    }

    // The rows of `text`, a tick of `before`: those of `before` where they equal the parse of `text` (a tick
    // changes one row), so a long text's rows are not all made again. They take the place of `before`'s, which
    // nothing shows any more.
    void put_ticked(const QString& text, const std::string& source, const QString& before) {
        const auto& blocks = markdown::blocks(source);
        const auto found = before.isEmpty() ? m_kept.end()
                                            : std::find_if(m_kept.begin(), m_kept.end(),
                                                [&](const auto& kept) { return kept.first == before; });
        if (found == m_kept.end() || found->second.size() != qsizetype(blocks.size())) {
            keep(text, rows_of(blocks));
            return;
        }
        QList<QVariant> ticked = std::move(found->second);
        m_kept.erase(found);
        for (qsizetype i = 0; i < ticked.size(); ++i) {
            const auto& block = blocks[std::size_t(i)];
            if (*static_cast<const ui::MarkdownBlock*>(std::as_const(ticked)[i].constData()) != block)
                ticked[i] = QVariant::fromValue(block);
        }
        keep(text, std::move(ticked));
    }

    // The rows of a long text's first part, kept until the whole arrives.
    std::pair<QString, QList<QVariant>> head;

private:
    const QList<QVariant>& keep(const QString& text, QList<QVariant> rows) {
        if (head.first == text)
            head = {};
        m_kept.emplace_front(text, std::move(rows));
        if (m_kept.size() > 4)
            m_kept.pop_back();
        return m_kept.front().second;
    }

    std::deque<std::pair<QString, QList<QVariant>>> m_kept;
};

MarkdownRows& markdown_rows() {
    static MarkdownRows kept;
    return kept;
}

// The first rows of a long text, from its start alone; none for a shorter text, or when no line ends in its
// start past the first part.
std::optional<QList<QVariant>> head_of_long(const QString& text) {
    if (text.size() < qsizetype(markdown::head_from))
        return std::nullopt;
    const QByteArray start = QStringView(text).first(qsizetype(markdown::head_reads)).toUtf8();
    auto head = markdown::head_of_start(std::string_view(start.data(), std::size_t(start.size())));
    if (!head)
        return std::nullopt;
    return rows_of(*head);
}

// A view's row number as an unsigned index: a negative one lies past every list.
std::size_t index(int row) { return row < 0 ? std::numeric_limits<std::size_t>::max() : std::size_t(row); }

actions::Draft draft(const ui::Task& task)
{
    actions::Draft draft;
    draft.id = task.id.toStdString();
    draft.goal_id = task.goal_id.toStdString();
    draft.title = task.title.toStdString();
    draft.description = task.description.toStdString();
    if (task.has_due)
        draft.due_offset = task.due.offset;
    draft.due_early = task.due_early;
    return draft;
}

// Today moved by a view's day offset, when every part of the program can hold that date.
std::optional<shared::Day> offset_day(int days)
{
    const auto today = app::today();
    if (std::abs(static_cast<long long>(days)) > 200000)
        return std::nullopt;
    const auto day = app::add_days(today, days);
    return shared::representable(day) ? std::optional(day) : std::nullopt;
}

// The database file as a path: a URI ("file:", or "sqlite://", which opens as one) is no path of a file, so the
// file is the one SQLite opened for it.
std::string database_file(const database::Connection& connection, const std::string& database_path)
{
    if (!database_path.starts_with("file:") && !database_path.starts_with("sqlite://"))
        return database_path;
    const auto opened = database::manager::opened_file(connection);
    return opened.empty() ? database_path : opened;
}

// Turns the window's close away while `waits` says so: the window stays, and the close comes again later.
class CloseGuard : public QObject {
public:
    CloseGuard(QObject* parent, std::function<bool()> waits)
        : QObject(parent)
        , m_waits(std::move(waits))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !m_waits())
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }

private:
    std::function<bool()> m_waits;
};

} // namespace

App::App(AppWindow& window, database::Connection connection, std::string database_path, int descriptor)
    : m_window_object(window.handle())
    , m_window(&window)
    , m_ui_thread(std::this_thread::get_id())
    , m_keeper(std::move(connection), std::move(database_path), descriptor,
          DatabaseKeeper::Hooks {
              .connected =
                  [this](database::Connection& c, std::optional<database::Written> unread) {
                      // The rows written before are followed on where the new connection holds the same rows; else the
                      // next refresh reads everything again.
                      c.watch(watched_rows, unread.value_or(database::Written {}));
                      if (!unread)
                          m_cache = {};
                      defer_checkpoints();
                  },
              .cut_short = [this] { m_cache = {}; },
              .put_back =
                  [this] {
                      // The widget file went with the folder: the next refresh writes it again.
                      m_widget.forget();
                      QTimer::singleShot(0, [weak = weak_from_this()] {
                          if (auto app = weak.lock())
                              app::kept([&] { app->refresh(); });
                      });
                  },
              .hold = [this](int descriptor) { return !hold_file || hold_file(descriptor); },
              .unsaved = [this](bool) { show_unsaved(); },
              .left = [this](const database::Folder& folder) { m_widget.remove(folder); },
          })
    , m_menubar([] { App::current()->toggle(); }, [] { App::current()->done(); })
    , m_widget(widget::path_for(database_file(m_keeper.connection(), m_keeper.database_path())))
{
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    // Each shot also looks whether the database file still stands at its path, edits or not.
    QObject::connect(&m_tick, &QTimer::timeout, [] {
        const auto app = App::current();
        app::kept([&] {
            app->m_keeper.look(DatabaseKeeper::Copying::stepped);
            app->tick();
        });
        // A tick cut short by a failed refresh still comes again: it is also the next look.
        if (!app->m_tick.isActive())
            app->m_tick.start(1000);
        app->copy_on();
    });
    // A copy of the whole database that a try waits for is made a part at each turn of the loop, so that the window goes
    // on drawing; whatever uses the database meanwhile goes on beside it, and the close and the ends finish it first.
    QObject::connect(&m_copy, &QTimer::timeout, [] {
        const auto app = App::current();
        app::kept([&] { app->m_keeper.copy_on(); });
        if (!app->m_keeper.copying())
            app->m_copy.stop();
    });
    // A checkpoint copies the log into the file and syncs both: after a few writes of a long description, tens of
    // milliseconds. It runs a moment after the commit that filled the log rather than inside the action that
    // waits for it.
    m_checkpoint.setSingleShot(true);
    m_checkpoint.setInterval(1000);
    QObject::connect(&m_checkpoint, &QTimer::timeout, [] { App::current()->checkpoint(); });
    defer_checkpoints();
}

void App::copy_on()
{
    if (m_keeper.copying() && !m_copy.isActive())
        m_copy.start();
}

void App::defer_checkpoints()
{
    m_keeper.connection().defer_checkpoints(1000, [this] { m_checkpoint.start(); });
}

void App::close(const std::function<bool()>& hurry, const std::string& ending)
{
    // The sync worker ends first, and what the server sent meanwhile (a rotated refresh token) is stored before the
    // database's last look.
    sync.close(*this);
    m_keeper.close(hurry, ending);
}

void App::show_unsaved()
{
    const bool unsaved = m_keeper.unsaved();
    if (m_window_object)
        window().store().show_unsaved(!unsaved ? 0 : m_close_waits ? 2 : 1);
    // Safe again: the close that waited goes on.
    if (!unsaved && m_close_waits) {
        m_close_waits = false;
        close_again();
    }
}

void App::close_again()
{
    QTimer::singleShot(0, [weak = weak_from_this()] {
        if (auto app = weak.lock(); app && app->m_window_object)
            if (auto* shown = app->window().window())
                shown->close();
    });
}

bool App::close_waits()
{
    // What went since the last look is taken first: a file gone a moment ago is put back, or found unsaved.
    app::kept([this] { m_keeper.look(); });
    if (!m_keeper.unsaved())
        return sync.close_waits(*this);
    if (!m_close_waits) {
        m_close_waits = true;
        std::fprintf(stderr, "Brindlow keeps its window open and ends once the open database is put back or saved\n");
        show_unsaved();
    }
    return true;
}


App::~App() = default;

struct Opening::Done {
    static constexpr int start_cache_kib = 128;

    std::string path;
    // The first refresh's inputs: those of a started App with the window as it is built, the week start as
    // stored.
    refresh::Inputs in;
    std::optional<database::Connection> connection;
    // Of the file SQLite opened for `connection`; -1 once the App has it.
    int descriptor = -1;
    // Whether this start made that file where none stood: nothing of the user's is in it.
    bool made = false;
    std::string error; // why the database cannot be opened or readied
    // What the thread read; none where a read failed, which the App then makes again itself.
    std::optional<App::StoredPreferences> preferences;
    bool may_prepare = false;
    std::optional<refresh::View> view;
    // The first rows of the first long description the view lists, which the window asks for before its first
    // frame.
    std::optional<std::pair<QString, QList<QVariant>>> head;
    refresh::Cache cache;
    today::Schedule schedule;
    // Whether `head` has strong text (1 or 0), set once the thread is done with it; -1 before.
    std::atomic<int> strong = -1;

    void run() {
        open_and_read();
        const bool has_strong = head && std::any_of(head->second.begin(), head->second.end(), [](const QVariant& row) {
            return static_cast<const ui::MarkdownBlock*>(row.constData())->text.contains(QLatin1String("**"));
        });
        strong.store(has_strong ? 1 : 0, std::memory_order_release);
    }

    ~Done() {
        connection.reset();
        if (descriptor >= 0)
            ::close(descriptor);
    }

    void open_and_read() {
        if (!connection) {
            auto connected = database::manager::connect_watched(path);
            if (!connected) {
                error = std::move(connected.error().message);
                return;
            }
            connection = std::move(connected->connection);
            descriptor = connected->descriptor;
            made = connected->made.has_value();
        }
        // Where readying fails, the connection stays: the file may have gone meanwhile, and then it holds the
        // database alone.
        if (auto readied = database::manager::ready_opened(*connection, path, descriptor); !readied) {
            error = std::move(readied.error().message);
            return;
        }
        // The refresh follows the rows each change writes; a large write (a first sync) is read again whole.
        connection->watch(watched_rows);
        // The first view is read through a small page cache: pages cached on this thread stay in its memory pool
        // for the whole run (about 1.3 MiB at the first frame on ten years of data, 2.4 MiB with a 1 MB
        // description), and this read needs few pages twice. The UI thread's refreshes then fill the usual cache;
        // a failure to set either size leaves only a slower cache.
        database::manager::ScopedCache small(*connection, start_cache_kib);
        read_first_view();
    }

    void read_first_view() {
        auto read = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
            auto stored = App::read_preferences(c);
            if (!stored)
                return stored.error();
            preferences = std::move(*stored);
            // Before the first pull today is prepared only without an account (as `Sync::pulled` answers).
            auto token = database::manager::preferences::get(c, "refresh_token");
            if (!token)
                return token.error();
            may_prepare = !token->has_value();
            return {};
        });
        if (!read) {
            preferences.reset();
            return;
        }
        in.sunday = preferences->numbers[2] == 1;
        auto first = refresh::compute(*connection, in, cache, schedule, may_prepare);
        if (!first) {
            // The App's own refresh meets the failure again and reports it; it starts from nothing kept.
            cache = {};
            schedule = {};
            return;
        }
        view = std::move(*first);
        for (const auto& task : view->tasks)
            if (auto rows = head_of_long(task.description)) {
                head.emplace(task.description, std::move(*rows));
                break;
            }
    }
};

Opening::Opening(std::string database_path, std::optional<database::manager::Watched> connected)
    : m_done(std::make_unique<Done>())
{
    auto& done = *m_done;
    done.path = std::move(database_path);
    if (connected) {
        done.connection = std::move(connected->connection);
        done.descriptor = connected->descriptor;
        done.made = connected->made.has_value();
    }
    // The clock and the zone are read here, on the UI thread; the offsets are those a started App has.
    app::zone_changed();
    done.in.tz = app::zone();
    done.in.now = app::now();
    done.in.today = app::local_day(done.in.now, done.in.tz);
    done.in.shown_day = done.in.today;
    done.in.hours = false;
    m_thread = std::thread([&done] { done.run(); });
}

Opening::Opening(Opening&&) noexcept = default;

Opening::~Opening()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<bool> Opening::strong_text() const
{
    const int strong = m_done ? m_done->strong.load(std::memory_order_acquire) : 0;
    return strong < 0 ? std::nullopt : std::optional(strong == 1);
}

Opening::Done& Opening::wait()
{
    if (!m_done)
        app::broken("Opening has been taken");
    if (m_thread.joinable())
        m_thread.join();
    return *m_done;
}

std::shared_ptr<App> App::start(AppWindow& window, const std::string& database_path)
{
    return start(window, Opening(database_path));
}

std::shared_ptr<App> App::start(
    AppWindow& window, Opening opening, std::function<bool(int descriptor)> hold_file)
{
    auto& done = opening.wait();
    if (!done.connection)
        app::fatal(done.error);
    // From here on SQLite has the file open: every way this start ends takes it as the running program does.
    std::shared_ptr<App> app(
        new App(window, std::move(*done.connection), done.path, std::exchange(done.descriptor, -1)));
    app->hold_file = std::move(hold_file);
    app->m_keeper.opened(done.error, done.made);
    if (APP)
        app::broken("App has been started already");
    APP = app;
    // From here on, no end of the program leaves the open database standing nowhere else.
    app::keep_before_end([weak = std::weak_ptr<App>(app)](const std::string& message) {
        if (auto kept = weak.lock())
            kept->m_keeper.keep(message);
    });
    // Every end that goes on, the loop's and those that cannot be turned away, takes the close's steps first.
    DatabaseKeeper::close_on_end([weak = std::weak_ptr<App>(app)](const std::string& ending) {
        if (auto closed = weak.lock())
            closed->close(DatabaseKeeper::asked_again, ending);
        app::close_posting();
    });
    if (!done.error.empty()) {
        // The file went or was replaced while the start readied it: put back (and readied there) or saved and named.
        done.view.reset();
        done.preferences.reset();
        app->m_keeper.readied_again();
    }
    app->m_cache = std::move(done.cache);
    app->m_preparation = std::move(done.schedule);

    if (done.preferences)
        app->apply_preferences(*done.preferences);
    else
        app->load_preferences();
    app::select_language(window, window.preferences().language());
    app->connect_store();
    if (auto* shown = window.window())
        shown->installEventFilter(new CloseGuard(shown, [weak = std::weak_ptr(app)] {
            const auto strong = weak.lock();
            return strong && strong->close_waits();
        }));
    // A state found while the App was made is shown once the window has its globals.
    app->show_unsaved();
    window.preferences().handlers.save = weakly(app, [](App& app) { app.save_preferences(); });
    account::connect(app);

    // The first view, read while the window loaded, stands when the window and the clock still ask for it.
    if (const auto in = app->inputs();
        done.view && refresh::same_but_now(done.in, in) && app->sync.pulled(*app, in.today) == done.may_prepare) {
        if (done.head)
            markdown_rows().head = std::move(*done.head);
        app->show(done.in, std::move(*done.view));
    } else
        app->refresh();
    app->sync.start(*app);
    app->update.start(*app);
    return app;
}

std::shared_ptr<App> App::current()
{
    if (!APP)
        app::broken("App has not been started");
    return APP;
}

void App::stop()
{
    DatabaseKeeper::close_on_end({});
    app::keep_before_end({});
    APP.reset();
}

AppWindow& App::window()
{
    if (std::this_thread::get_id() != m_ui_thread || !m_window_object)
        app::broken("Window has been closed");
    return *m_window;
}

std::optional<std::string> App::preference(std::string_view key)
{
    return db([&](database::Connection& c) { return database::manager::preferences::get(c, key); });
}

void App::set_preference(std::string_view key, const std::optional<std::string>& value)
{
    db([&](database::Connection& c) -> database::Result<void> {
        auto done = value ? database::statements::preference_replace(c, key, *value)
                          : database::statements::preference_delete(c, key);
        if (!done)
            return done.error();
        return {};
    });
}

database::Result<App::StoredPreferences> App::read_preferences(database::Connection& connection)
{
    namespace stored = database::manager::preferences;
    StoredPreferences read;
    for (std::size_t i = 0; i < std::size(read.numbers); ++i) {
        // A damaged row keeps the start value rather than ending the program at every start.
        auto number = stored::read(connection, preference_keys[i], stored::number);
        if (!number)
            return number.error();
        read.numbers[i] = *number;
    }
    auto seconds = stored::get(connection, "seconds");
    if (!seconds)
        return seconds.error();
    if (*seconds)
        read.seconds = stored::flag(**seconds);
    return read;
}

void App::load_preferences()
{
    apply_preferences(db([](database::Connection& c) { return read_preferences(c); }));
}

void App::apply_preferences(const StoredPreferences& stored)
{
    auto& preferences = window().preferences();
    const auto& [theme, language, week_start, timeline_from, timeline_to] = stored.numbers;
    if (theme)
        preferences.set_theme(*theme);
    if (language)
        preferences.set_language(*language);
    if (week_start)
        preferences.set_week_start(*week_start);
    if (timeline_from)
        preferences.set_timeline_from(*timeline_from);
    if (timeline_to)
        preferences.set_timeline_to(*timeline_to);
    if (stored.seconds)
        preferences.set_seconds(*stored.seconds);
    preferences.emit_changes();
}

void App::save_preferences()
{
    auto& preferences = window().preferences();
    const std::string values[] = { std::to_string(preferences.theme()), std::to_string(preferences.language()),
        std::to_string(preferences.week_start()), std::to_string(preferences.timeline_from()),
        std::to_string(preferences.timeline_to()), preferences.seconds() ? "true" : "false" };
    for (std::size_t i = 0; i < std::size(preference_keys); ++i)
        set_preference(preference_keys[i], values[i]);
    app::select_language(window(), preferences.language());
    refresh();
}

refresh::Inputs App::inputs()
{
    auto& window = this->window();
    app::zone_changed();
    refresh::Inputs in;
    in.tz = app::zone();
    in.now = app::now();
    in.today = app::local_day(in.now, in.tz);
    in.sunday = window.preferences().week_start() == 1;
    in.shown_day = app::add_days(in.today, day_offset);
    in.month_offset = month_offset;
    in.statistics_offset = window.store().statistics_offset();
    in.hidden = hidden;
    // Counted from the first visit of a page that shows them on.
    in.hours = window.store().hours_shown();
    return in;
}

void App::refresh()
{
    const auto in = inputs();
    const bool pulled = sync.pulled(*this, in.today);
    show(in, use([&](database::Connection& c) { return refresh::compute(c, in, m_cache, m_preparation, pulled); }));
}

void App::show(const refresh::Inputs& in, refresh::View view)
{
    auto& window = this->window();
    auto& store = window.store();
    m_widget.show(in.today, view.widget);
    m_menubar.update(view.running, view.running_title, window.names().menu_titles());

    // Every value first, the change signals last (in tick), so no view sees half a refresh.
    store.set_task_count(view.task_count);
    store.set_done_count(view.done_count);
    store.set_shown_day(view.shown_day);
    store.set_goal_count(view.goal_count);
    store.set_calendar(view.calendar);
    if (view.focus)
        store.set_focus(*view.focus);
    store.set_has_focus(view.has_focus);
    store.set_running(view.running);
    store.set_week(view.week);
    store.set_month(view.month);
    store.set_year(view.year);
    store.goals()->set(view.goals);
    store.palette()->set(view.palette);
    store.tasks()->set(view.tasks);
    store.planned()->set(view.planned);
    store.days()->set(view.days);
    store.statistics_goals()->set(view.statistics_goals);
    m_clock = std::move(view.clock);
    tick();
}

void App::checkpoint()
{
    // What a reader elsewhere still holds waits for the next one; a failing disk shows at the next write.
    (void)m_keeper.connection().checkpoint();
}

void App::tick()
{
    // A new zone moves today, the timeline and the day's start: everything is built again.
    if (app::zone_changed()) {
        refresh();
        return;
    }
    const auto tz = app::zone();
    const auto now = app::now();
    if (refresh::stale(m_clock, now, tz)) {
        refresh();
        return;
    }
    auto& window = this->window();
    auto& store = window.store();
    auto values = refresh::tick(m_clock, now, window.preferences().seconds(), tz);
    store.set_elapsed(values.elapsed);
    store.set_worked(values.worked_minutes);
    store.set_now(values.now_hours);
    store.blocks()->set(values.blocks);
    if (values.title)
        m_menubar.set_title(*values.title);
    store.emit_changes();
    m_tick.start(refresh::tick_delay(m_clock, now));
    sync.tick(*this);
}

void App::changed()
{
    ask_frame();
    refresh();
    sync.soon(*this);
}

void App::ask_frame()
{
    // A window draws a few milliseconds after the first request for a frame (Qt gathers the requests that
    // follow): asked for as an action starts, that wait passes while the action and its refresh work.
    if (auto* quick = window().window())
        quick->update();
}

void App::after_frame(std::function<void()> then)
{
    auto* quick = window().window();
    // A hidden window draws no frame.
    if (!quick || !quick->isExposed()) {
        QTimer::singleShot(0, std::move(then));
        return;
    }
    QObject::connect(quick, &QQuickWindow::frameSwapped, quick, std::move(then),
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    quick->update();
}

QString App::add(const ui::Task& task, int day, bool top)
{
    const auto today = app::today();
    auto id = db([&](database::Connection& c) { return actions::add(c, draft(task), day, top, today); });
    changed();
    return QString::fromStdString(id);
}

void App::edit(const ui::Task& task, int day)
{
    const auto today = app::today();
    db([&](database::Connection& c) { return actions::edit(c, draft(task), day, today); });
    changed();
}

void App::check(const QString& task_id, std::size_t n)
{
    ask_frame();
    auto text = db([&](database::Connection& c) { return actions::check(c, task_id.toStdString(), n); });
    // A tick changes one description and nothing a refresh derives from it: the rows that show the task change
    // in place, within the frame, however long the text. The next refresh takes in the written row as usual.
    const bool collect = text && text->size() >= collected_text;
    if (!text || !show_description(task_id, std::move(*text)))
        refresh();
    // The views' script engine keeps the text they showed before until it collects its garbage, which it does
    // when the next text arrives: three copies of a long text at once. Collected after the frame, the next tick
    // makes its copy in the memory of this one's predecessor instead of in new pages.
    else if (collect)
        after_frame([engine = QPointer<QQmlEngine>(&window().engine())] {
            if (engine)
                engine->collectGarbage();
        });
    sync.soon(*this);
}

bool App::show_description(const QString& task_id, std::string text)
{
    auto& store = window().store();
    // The text the views show now.
    QString before;
    if (store.has_focus() && store.focus().id == task_id)
        before = store.focus().description;
    for (const auto& row : store.tasks()->rows())
        if (const auto* task = static_cast<const ui::Task*>(row.constData()); before.isNull() && task->id == task_id)
            before = task->description;
    const QString description = refresh::text_of(text);
    // The views ask for the new text's rows at once: they are ready now (only for a text that converts back to
    // these bytes).
    if (auto& rows = markdown_rows(); !rows.find(description)
        && QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8())
        rows.put_ticked(description, text, before);
    bool shown = false;
    const auto put = [&](ui::Task& task) {
        if (task.id != task_id)
            return false;
        task.description = description;
        return shown = true;
    };
    auto* tasks = store.tasks();
    for (int i = 0; i < tasks->count(); ++i)
        if (auto task = tasks->rows()[i].value<ui::Task>(); put(task))
            tasks->replace(i, QVariant::fromValue(task));
    auto* planned = store.planned();
    for (int i = 0; i < planned->count(); ++i) {
        auto day = planned->rows()[i].value<ui::PlannedDay>();
        bool changed = false;
        for (auto& task : day.tasks)
            changed = put(task) || changed;
        if (changed)
            planned->replace(i, QVariant::fromValue(day));
    }
    if (store.has_focus() && store.focus().id == task_id) {
        auto focus = store.focus();
        focus.description = description;
        store.set_focus(focus);
        store.emit_changes();
        shown = true;
    }
    // The next refresh reads the written text again; it need not convert it again.
    if (shown && text.size() >= refresh::long_text)
        m_cache.seed(task_id.toStdString(), description);
    return shown;
}

void App::remove(const QString& task_id)
{
    db([&](database::Connection& c) { return actions::remove(c, task_id.toStdString()); });
    changed();
}

void App::move_task(std::size_t from, std::size_t to)
{
    auto day = actions::coming(app::today(), day_offset);
    if (!day)
        return;
    db([&](database::Connection& c) { return actions::move_task(c, *day, from, to); });
    changed();
}

void App::done()
{
    if (!m_clock.task)
        return;
    const auto task = *m_clock.task;
    db([&](database::Connection& c) { return actions::done(c, task); });
    changed();
}

void App::toggle()
{
    if (!m_clock.task)
        return;
    const auto task = *m_clock.task;
    db([&](database::Connection& c) { return actions::toggle(c, task); });
    changed();
}

void App::complete(const QString& task_id, int from, int to)
{
    const auto tz = app::zone();
    const auto now = app::now();
    auto span = actions::range(app::local_day(now, tz), from, to, now, tz);
    if (!span)
        return;
    db([&](database::Connection& c) {
        return actions::complete_range(c, task_id.toStdString(), span->first, span->second);
    });
    changed();
}

void App::goal_save(const QString& id, const QString& name, const QString& description, const QColor& color)
{
    db([&](database::Connection& c) {
        return actions::goal_save(c, id.toStdString(), name.toStdString(), description.toStdString(),
            std::uint8_t(color.red()), std::uint8_t(color.green()), std::uint8_t(color.blue()));
    });
    changed();
}

void App::goal_move(std::size_t from, std::size_t to)
{
    db([&](database::Connection& c) { return actions::goal_move(c, from, to); });
    changed();
}

void App::goal_archive(const QString& id)
{
    db([&](database::Connection& c) { return actions::goal_archive(c, id.toStdString()); });
    changed();
}

void App::routine_save(const QString& id, const QString& title, std::int16_t repeat, std::int16_t weekdays,
    shared::Day anchor, const QString& goal_id, const std::vector<std::string>& variants)
{
    db([&](database::Connection& c) {
        return actions::routine_save(c, id.toStdString(), title.toStdString(), repeat, weekdays, anchor,
            goal_id.toStdString(), variants);
    });
    changed();
}

void App::routine_move(std::size_t from_row, std::size_t from_index, std::size_t to_row, std::size_t to_index)
{
    // Rows past the nine plan rows change nothing.
    const int from = from_row > 8 ? -1 : int(from_row);
    const int to = to_row > 8 ? 9 : int(to_row);
    const auto today = app::today();
    if (from >= 0)
        db([&](database::Connection& c) { return actions::routine_move(c, from, from_index, to, to_index, today); });
    changed();
}

void App::routine_remove(const QString& id)
{
    db([&](database::Connection& c) { return actions::routine_remove(c, id.toStdString()); });
    changed();
}

QString App::whole_title(const QString& id)
{
    using Found = std::optional<std::string>;
    const auto key = id.toStdString();
    // Ids are UUIDs: no task, routine and goal share one.
    const auto title = db([&](database::Connection& c) -> database::Result<Found> {
        auto task = database::statements::task_query(c, key);
        if (!task)
            return task.error();
        if (*task)
            return Found(std::move((*task)->title));
        auto routine = database::statements::routine_query(c, key);
        if (!routine)
            return routine.error();
        if (*routine)
            return Found(std::move((*routine)->title));
        auto goal = database::statements::goal_query(c, key);
        if (!goal)
            return goal.error();
        return *goal ? Found(std::move((*goal)->name)) : Found();
    });
    return title ? QString::fromStdString(*title) : QString();
}

void App::connect_store()
{
    auto self = shared_from_this();
    auto& store = window().store();
    auto* variants = store.variants();
    auto& h = store.handlers;

    h.add = weakly(self, [](App& app, const ui::Task& task, int day, bool top) { return app.add(task, day, top); });
    h.check = weakly(self, [](App& app, const QString& id, int n) { app.check(id, index(n)); });
    h.clock = [](const QString& text) { return answers::clock(text.toStdString()); };
    h.complete = weakly(self, [](App& app, const QString& id, int from, int to) { app.complete(id, from, to); });
    h.date = [](int day) {
        auto target = offset_day(day);
        return target ? refresh::date(*target, app::today()) : ui::Date {};
    };
    h.done = weakly(self, [](App& app) { app.done(); });
    h.edit = weakly(self, [](App& app, const ui::Task& task, int day) { app.edit(task, day); });
    h.goal_archive = weakly(self, [](App& app, const QString& id) { app.goal_archive(id); });
    h.goal_index = weakly(self, [](App& app, const QString& id) {
        const auto goals = app.window().store().goals()->values<ui::Goal>();
        for (int i = 0; i < goals.size(); ++i)
            if (goals[i].id == id)
                return i;
        return -1;
    });
    h.goal_move = weakly(self, [](App& app, int from, int to) { app.goal_move(index(from), index(to)); });
    h.goal_save = weakly(self, [](App& app, const QString& id, const QString& name, const QString& description,
                                  const QColor& color) { app.goal_save(id, name, description, color); });
    h.index_of = weakly(self, [](App& app, const QString& id) {
        const auto tasks = app.window().store().tasks()->values<ui::Task>();
        for (int i = 0; i < tasks.size(); ++i)
            if (tasks[i].id == id)
                return i;
        return -1;
    });
    h.markdown = [](const QString& text) {
        auto& kept = markdown_rows();
        const auto* rows = kept.find(text);
        return rows ? *rows : kept.put(text, text.toStdString());
    };
    // Converts the text once: a text that is not long is made whole here, for `markdown` to find.
    h.markdown_head = [](const QString& text) -> std::optional<QList<QVariant>> {
        auto& kept = markdown_rows();
        if (kept.find(text))
            return std::nullopt;
        if (kept.head.first == text && !text.isEmpty())
            return kept.head.second;
        // A long text's first rows come from its start alone: the whole is converted after the first frame. (A
        // ticked text, whose parse is kept, is among the kept rows by now.)
        if (auto head = head_of_long(text)) {
            kept.head = { text, std::move(*head) };
            return kept.head.second;
        }
        const std::string source = text.toStdString();
        if (auto head = markdown::head(source)) {
            kept.head = { text, rows_of(*head) };
            return kept.head.second;
        }
        kept.put(text, source);
        return std::nullopt;
    };
    h.after_frame = weakly(self, [](App& app, std::function<void()> then) { app.after_frame(std::move(then)); });
    h.move = weakly(self, [](App& app, int from, int to) { app.move_task(index(from), index(to)); });
    h.navigator_show = weakly(self, [](App& app, int day) {
        auto target = offset_day(day);
        if (!target)
            return;
        app.month_offset = answers::month_offset(app::today(), *target);
        app.refresh();
    });
    h.navigator_turn = weakly(self, [](App& app, int months) {
        const long long offset = static_cast<long long>(app.month_offset) + months;
        // The calendar stays within the years every part of the program can hold.
        if (std::abs(offset) > 12 * 500)
            return;
        app.month_offset = int(offset);
        app.refresh();
    });
    h.palette_index = [](const QColor& color) { return answers::palette_index(color); };
    h.remove = weakly(self, [](App& app, const QString& id) { app.remove(id); });
    h.routine_draft = [variants](const QList<QString>& rows) { variants->set(rows); };
    h.routine_move = weakly(self, [](App& app, int from_row, int from_index, int to_row, int to_index) {
        app.routine_move(index(from_row), index(from_index), index(to_row), index(to_index));
    });
    h.routine_remove = weakly(self, [](App& app, const QString& id) { app.routine_remove(id); });
    h.routine_save = weakly(self,
        [variants](App& app, const QString& id, const QString& title, int repeat, int weekdays, int day,
            const QString& goal_id) {
            auto anchor = offset_day(day);
            if (!anchor)
                return;
            std::vector<std::string> texts;
            for (const auto& text : variants->values<QString>())
                texts.push_back(text.toStdString());
            app.routine_save(id, title, std::int16_t(repeat), std::int16_t(weekdays), *anchor, goal_id, texts);
        });
    h.routine_variant_add = [variants] { variants->append(QVariant::fromValue(QString())); };
    h.routine_variant_remove = [variants](int row) { variants->remove_at(row); };
    h.routine_variant_set = [variants](int row, const QString& text) {
        variants->replace(row, QVariant::fromValue(text));
    };
    h.show_day = weakly(self, [](App& app, int day) {
        if (!offset_day(day))
            return;
        app.day_offset = day;
        app.refresh();
    });
    h.show_hours = weakly(self, [](App& app) { app.refresh(); });
    h.statistics_filter = weakly(self, [](App& app, const QString& id) {
        const auto key = id.toStdString();
        if (!app.hidden.erase(key))
            app.hidden.insert(key);
        app.refresh();
    });
    h.statistics_turn = weakly(self, [](App& app, int step) {
        auto& store = app.window().store();
        const long long wanted = static_cast<long long>(store.statistics_offset()) + step;
        // Never past the current period, and never so far back that a period leaves the calendar.
        const auto lowest = statistics::min_offset(app::today());
        store.set_statistics_offset(int(std::clamp<long long>(wanted, lowest, 0)));
        app.refresh();
    });
    h.toggle = weakly(self, [](App& app) { app.toggle(); });
    h.whole_title = weakly(self, [](App& app, const QString& id) { return app.whole_title(id); });
}
