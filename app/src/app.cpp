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

// How long the close waits for a reader elsewhere that keeps a removed log from being folded.
constexpr std::chrono::seconds close_wait { 10 };

// The line that ends the program where another file took the place of its log, index or rollback journal beside
// `file` (`other`): the next start would open that file as the database's own.
std::string side_replaced(const std::string& file, const std::string& other)
{
    const std::string then = ": Brindlow ends without writing to it; move " + other + " away before starting Brindlow again";
    if (other.ends_with("-journal"))
        return "Database file " + file + " has a rollback journal beside it that Brindlow did not make" + then;
    return std::string("Database ") + (other.ends_with("-shm") ? "index" : "log") + " of " + file + " was replaced by "
        + database::what_stands(other) + then;
}

// What stands at each path: "another file stands at {a}", "…, a folder at {b} and a named pipe at {c}".
std::string standing_at(const std::vector<std::string>& paths)
{
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            text += i + 1 == paths.size() ? " and " : ", ";
        text += database::what_stands(paths[i]) + (i == 0 ? " stands at " : " at ") + paths[i];
    }
    return text;
}

// What to do with a database saved elsewhere to go on with it: move it to `file`; where no other user may reach it
// there (`closed_way`), since the line already names what another user could change on the way.
std::string move_to(const std::string& file)
{
    auto way = database::closed_way(file);
    if (way || way.error().system)
        return "move it to " + file;
    return "close that way to other users and then move it to " + file + ", or choose another path for it,";
}

// The same where another file stands at the path.
std::string move_away(const std::string& file)
{
    return "move that file away and this one to " + file;
}

// The file that stands at `path`, looked at without following a link; none where none stands there.
std::optional<database::Identity> at(const std::string& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return database::Identity { status.st_dev, status.st_ino };
}

// As `at`, through a descriptor of what the path leads to: only for a file that no connection of this program has
// open (closing the descriptor drops the locks of every other descriptor on it).
std::optional<database::Identity> through_descriptor(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    const auto identity = database::identity_of(descriptor);
    ::close(descriptor);
    return identity;
}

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

} // namespace

App::App(AppWindow& window, database::Connection connection, std::string database_path, int descriptor)
    : m_window_object(window.handle())
    , m_window(&window)
    , m_ui_thread(std::this_thread::get_id())
    , m_connection(std::move(connection))
    , m_database_path(std::move(database_path))
    , m_menubar([] { App::current()->toggle(); }, [] { App::current()->done(); })
    , m_widget(widget::path_for(database_file(m_connection, m_database_path)))
{
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    // Each shot also looks whether the database file still stands at its path, edits or not.
    QObject::connect(&m_tick, &QTimer::timeout, [] {
        const auto app = App::current();
        app::kept([&] {
            app->look();
            app->tick();
        });
        // A tick cut short by a failed refresh still comes again: it is also the next look.
        if (!app->m_tick.isActive())
            app->m_tick.start(1000);
    });
    // A checkpoint copies the log into the file and syncs both: after a few writes of a long description, tens of
    // milliseconds. It runs a moment after the commit that filled the log rather than inside the action that
    // waits for it.
    m_checkpoint.setSingleShot(true);
    m_checkpoint.setInterval(1000);
    QObject::connect(&m_checkpoint, &QTimer::timeout, [] { App::current()->checkpoint(); });
    defer_checkpoints();
    if (descriptor >= 0) {
        // The very file SQLite opened, whatever stands at its path by now: where it went, it is put back or saved.
        // Its log and index are noted by the start, once it has readied the file.
        m_file = database::File::held(m_connection, descriptor);
        return;
    }
    auto file = database::File::of(m_connection);
    if (!file)
        app::fatal("Failed to open database " + m_database_path + ": " + file.error().message);
    m_file = std::move(*file);
}

void App::defer_checkpoints()
{
    m_connection.defer_checkpoints(1000, [this] { m_checkpoint.start(); });
}

void App::stand()
{
    // The held file that could be neither read nor copied: read it again first.
    if (m_held_again) {
        const auto again = *m_held_again;
        hold_on(again.file, again.failed, again.error);
        return;
    }
    using Standing = database::File::Standing;
    const auto standing = m_file ? m_file->standing() : Standing::same;
    if (standing == Standing::same) {
        m_unsaved.clear();
        return;
    }
    const std::string file = m_file->path();
    // Another program put its file there: writing ours over it would destroy it, and writing on into the removed
    // one would lose every edit at the end. The log and index at the path are still this program's: whoever opens
    // the new file next would take them for its own and lay this program's pages over it. What they hold is
    // folded into the file the connection has open (which may have been moved elsewhere) before they go.
    if (standing == Standing::replaced) {
        (void)m_connection.fold();
        m_file->remove_journal();
        give_up("Database file " + file + " was replaced by " + database::what_stands(file)
                + ": Brindlow ends without writing to it",
            file, std::nullopt, true, move_away(file));
        return;
    }
    if (standing == Standing::unlogged) {
        renew_log(file);
        return;
    }
    put_back(file);
}

void App::look()
{
    if (m_looking)
        return;
    const auto now = shared::now();
    if (!m_unsaved.empty()) {
        // A clock set back counts as a wait that is over.
        const bool waited = now < m_retry.last || now - m_retry.last >= m_retry.wait;
        if (!waited && save_places() == m_retry.places)
            return;
    }
    {
        m_looking = true;
        struct Done {
            bool& looking;
            ~Done() { looking = false; }
        } done { m_looking };
        stand();
    }
    // A removed log that could not be folded holds the last commits alone.
    app::only_copy(!m_unsaved.empty() || !m_fold_blocked.empty());
    if (m_unsaved.empty()) {
        m_retry = {};
        return;
    }
    using std::chrono::seconds;
    m_retry.last = now;
    m_retry.wait = std::clamp(m_retry.wait * 2, seconds(1), seconds(60));
    m_retry.places = save_places();
}

std::string App::save_places()
{
    // Cheap to take once a second: a stat and a statvfs of each folder, and the size of the database in pages.
    const auto size = m_connection.handle() ? database::manager::size(m_connection)
                                            : database::Result<std::uint64_t>(database::Error {});
    std::string places;
    std::vector<std::string> folders;
    if (m_file)
        folders.push_back(std::filesystem::path(m_file->path()).parent_path().string());
    if (auto home = database::default_folder())
        folders.push_back(*home);
    for (const auto& folder : folders) {
        struct stat status { };
        if (::stat(folder.c_str(), &status) != 0) {
            places += "-;";
            continue;
        }
        places += std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":"
            + std::to_string(status.st_mode) + ":" + std::to_string(status.st_uid) + ":"
            + std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
        // Whether the database fits there: free space that comes and goes below its size changes nothing.
        if (const auto free = database::manager::free_space(folder); size && free)
            places += *free >= *size ? ":fits" : ":full";
        places += ";";
    }
    return places;
}

void App::keep(const std::string& message)
{
    // A look at the file that ends the program has chosen that end; without a connection, what it held was put
    // back at the path already, unless the file it holds alone is kept to be read again.
    if (m_looking || !m_file || (!m_connection.handle() && !m_held_again))
        return;
    // An action cut short by the end leaves nothing half done.
    (void)m_connection.batch("ROLLBACK");
    using Standing = database::File::Standing;
    bool safe = false;
    // Inside an action's use of the connection, the put back, which opens the file again, waits for the next look.
    if (!m_in_transaction) {
        m_ending = message;
        // A look that fails on its way (a call that throws) saved nothing: what stands at the path decides.
        try {
            look();
            if (m_unsaved.empty() && m_file->standing() == Standing::unlogged && !m_fold_blocked.empty())
                safe = write_out();
        } catch (...) {
        }
        m_ending.clear();
    }
    safe = safe || (m_unsaved.empty() && m_file->standing() == Standing::same);
    if (safe)
        return;
    // Whatever the action had read may be half taken: the next refresh reads everything again.
    m_cache = {};
    if (!message.empty())
        std::fprintf(stderr, "%s: the action changed nothing; Brindlow keeps the database open and tries again to save it\n",
            message.c_str());
    throw app::Kept {};
}

void App::give_up(const std::string& line, const std::string& file, std::optional<std::string> saved, bool beside,
    const std::string& then)
{
    std::string why;
    if (!saved && beside) {
        auto made = database::manager::save_beside(m_connection, file);
        if (made)
            saved = *made;
        else
            why = made.error().message + "; ";
    }
    if (!saved) {
        auto made = database::manager::save_home(m_connection, file);
        if (made)
            saved = *made;
        else
            why += made.error().message;
    }
    if (saved) {
        // The end that waited for the save is said first.
        if (!m_ending.empty())
            std::fprintf(stderr, "%s\n", m_ending.c_str());
        app::end(line + "; the open database was saved as " + *saved + ": " + then + " to go on with it");
    }
    if (m_unsaved != line)
        std::fprintf(stderr, "%s; nor can the open database be saved (%s): Brindlow keeps it open and tries again\n",
            line.c_str(), why.c_str());
    m_unsaved = line;
    app::only_copy(true);
}

void App::put_back(const std::string& file)
{
    // What the lost database left at the path is its own; anything else that stands there stays.
    m_file->remove_journal();
    const std::string failed = "Database file " + file + " was removed and cannot be put back: ";
    const bool logged = m_file->logged();
    auto made = database::manager::save_beside(m_connection, file);
    if (!made) {
        give_up(failed + made.error().message, file, std::nullopt, false, move_to(file));
        return;
    }
    // A connection that had not yet opened its log (the file went while the start readied it) opened it for the
    // copy, at the path: it is as much its own.
    if (!logged && m_file->note_journal(m_connection))
        m_file->remove_journal();
    const auto written = at(*made);
    auto placed = database::manager::place(*made, file);
    if (!placed) {
        give_up(failed + placed.error().message, file, *made, false,
            placed.error().system == EEXIST ? move_away(file) : move_to(file));
        return;
    }
    const auto put = *placed;
    // The copy keeps its own name until the file at the path is found to be the one put there.
    const auto copy = [&]() -> std::optional<std::string> {
        return written && at(*made) == written ? std::optional(*made) : std::nullopt;
    };
    // Something else stands at the path by now: it stays as it is, and the program ends with its database saved.
    const auto taken = [&] {
        m_file->drop_prepared();
        const auto kept = copy();
        give_up(failed + database::what_stands(file) + " stands there now", file, kept, !kept, move_away(file));
    };
    // The program ends with the file it put at the path, which makes the copy needless.
    const auto end_put_back = [&](const std::string& line) {
        if (through_descriptor(file) != put) {
            taken();
            return;
        }
        if (copy())
            ::unlink(made->c_str());
        app::fatal(line);
    };
    // A log, index or journal that another hand put at the path meanwhile (a backup's) stays as it is, beside the
    // file put back.
    const auto beside_others = [&](const std::vector<std::string>& others) {
        return "Database file " + file + " was removed and put back from the open database, but " + standing_at(others)
            + "; move " + (others.size() > 1 ? "them" : "it") + " away before starting Brindlow again";
    };
    auto prepared = m_file->prepare_journal();
    if (!prepared)
        return end_put_back(failed + prepared.error().message);
    if (!prepared->empty())
        return end_put_back(beside_others(*prepared));
    // The lost connection stays open until SQLite has the very file put there open: a file moved onto the path in
    // the meantime is refused before SQLite reads it.
    auto again = database::manager::reopen(std::nullopt, file, put);
    if (!again) {
        if (again.error().system == EEXIST)
            return taken();
        return end_put_back(failed + again.error().message);
    }
    if (const auto kept = copy())
        ::unlink(kept->c_str());
    // Whole at the path again: the lost connection closes, before its file's descriptor. SQLite neither folds nor
    // removes the log and index of a file that no longer stands at its path, where another file may stand by now.
    {
        auto closing = std::move(m_connection);
    }
    adopt(std::move(again->connection));
    // Held by the App from here on, so that an end of the program leaves it open: closing it would fold and remove a
    // log that took the place of the readied one meanwhile.
    auto taken_log = m_file->take_journal(m_connection);
    m_file = database::File::held(m_connection, again->descriptor);
    if (auto noted = m_file->note_journal(m_connection); !noted)
        app::fatal(failed + noted.error().message);
    if (!taken_log)
        app::fatal(failed + taken_log.error().message);
    if (*taken_log)
        app::fatal(beside_others({ **taken_log }));
    if (hold_file && !hold_file(file)) {
        give_up(failed + "another program holds it now", file, std::nullopt, true, move_to(file));
        return;
    }
    // The widget file went with the folder: the next refresh writes it again.
    m_widget.forget();
    QTimer::singleShot(0, [weak = weak_from_this()] {
        if (auto app = weak.lock())
            app::kept([&] { app->refresh(); });
    });
    std::fprintf(stderr, "Database file %s was removed: put back from the open database\n", file.c_str());
}

void App::renew_log(const std::string& file)
{
    // Named as what went: the log (with or without the index), or the index alone; removed, or another file in its
    // place, which the opening again then names.
    const auto gone = m_file->gone_journal();
    const bool log = gone.empty() || std::any_of(gone.begin(), gone.end(), [](const auto& path) {
        return path.ends_with("-wal");
    });
    const bool removed = std::none_of(gone.begin(), gone.end(), [](const auto& path) {
        struct stat status { };
        return ::lstat(path.c_str(), &status) == 0;
    });
    const std::string subject = std::string("Database ") + (log ? "log" : "index") + " of " + file + " was "
        + (removed ? "removed" : "replaced by another file");
    // The connection still has the removed log open, and every commit since the last checkpoint lies in it alone:
    // folded into the file through it first, it loses nothing when it closes. While a reader elsewhere still needs a
    // part of it, a later look tries again; until then a kill loses those commits, so the user hears of it once.
    auto folded = m_connection.fold();
    if (!folded)
        return;
    if (!*folded) {
        if (m_fold_blocked.empty())
            std::fprintf(stderr, "%s while another program reads the file: the fold is retried until it stops\n",
                subject.c_str());
        m_fold_blocked = subject;
        return;
    }
    m_fold_blocked.clear();
    // The fold takes a while: a file that went meanwhile is put back at the next look, from this connection, which
    // the opening again would close.
    if (m_file->standing() != database::File::Standing::unlogged)
        return;
    if (open_again(file, subject + " and cannot be made again: "))
        std::fprintf(stderr, "%s: folded into the file and begun again\n", subject.c_str());
}

bool App::open_again(const std::string& file, const std::string& failed)
{
    // A log or index that another hand put at the path (a backup's) would be taken for the file's own and emptied:
    // it stays as it is, and the program ends with every commit in its file.
    auto prepared = m_file->prepare_journal();
    if (!prepared)
        app::fatal(failed + prepared.error().message);
    if (!prepared->empty())
        app::fatal(side_replaced(file, prepared->front()));
    // The file itself stays open in the meantime, through the File: closing a descriptor of it would drop the new
    // connection's locks. SQLite opens only that very file, whatever stands at the path by then.
    auto again = database::manager::reopen(std::move(m_connection), file, m_file->identity(), false);
    if (!again) {
        hold_on(file, failed, again.error());
        return false;
    }
    adopt(std::move(again->connection));
    // Held by the App from here on, so that an end of the program leaves it open: closing it would fold and remove a
    // log that took the place of the readied one meanwhile.
    auto taken = m_file->take_journal(m_connection);
    if (!taken)
        app::fatal(failed + taken.error().message);
    if (*taken)
        app::fatal(side_replaced(file, **taken));
    return true;
}

void App::hold_on(const std::string& file, const std::string& failed, const database::Error& error)
{
    using Standing = database::File::Standing;
    m_file->drop_prepared();
    auto held = database::manager::open_held(file, m_file->descriptor());
    if (!held) {
        // Every commit is folded into the file this program holds: its bytes are the database.
        auto saved = database::manager::save_held(m_file->descriptor(), file);
        if (saved) {
            m_held_again.reset();
            app::fatal(failed + error.message + "; the open database was saved as " + *saved + ": " + move_to(file)
                + " to go on with it");
        }
        const std::string line = failed + error.message + "; nor can the database be read again ("
            + held.error().message + ") or saved (" + saved.error().message + ")";
        // Where the file still stands at its path, it holds every commit and the end loses nothing.
        const auto standing = m_file->standing();
        if (standing == Standing::same || standing == Standing::unlogged)
            app::fatal(line);
        m_held_again = HeldAgain { file, failed, error };
        if (m_unsaved != line)
            std::fprintf(stderr, "%s: Brindlow keeps it open and tries again\n", line.c_str());
        m_unsaved = line;
        app::only_copy(true);
        return;
    }
    m_held_again.reset();
    adopt(std::move(*held));
    const auto standing = error.system == EEXIST ? Standing::replaced : m_file->standing();
    if (standing == Standing::gone)
        return put_back(file);
    if (standing == Standing::replaced) {
        m_file->remove_journal();
        give_up("Database file " + file + " was replaced by " + database::what_stands(file)
                + ": Brindlow ends without writing to it",
            file, std::nullopt, true, move_away(file));
        return;
    }
    // Every commit is in the file at the path.
    app::fatal(failed + error.message);
}

bool App::write_out()
{
    const std::string file = m_file->path();
    // The index at the path is the reader's too: the file written out must not be read through it.
    m_file->remove_journal();
    auto out = database::manager::write_out(m_connection, file);
    if (out) {
        std::fprintf(stderr, "%s while another program reads the file: the open database was written out in its place\n",
            m_fold_blocked.c_str());
        return true;
    }
    // The removed log is still open here: the commits wait in it for the reader to let go, or for a place to go.
    give_up(m_fold_blocked + " while another program reads the file, and the database cannot be written out in its "
            "place (" + out.error().message + ")",
        file, std::nullopt, false, move_to(file));
    return false;
}

void App::close(const std::function<bool()>& hurry)
{
    // The sync worker ends first, and what the server sent meanwhile (a rotated refresh token) is stored before the
    // database's last look.
    sync.close(*this);
    // What went from the path or came to it since the last look is taken as the running program takes it: a file
    // removed is put back, one replaced ends the program with its line, a log removed is folded and begun again.
    look();
    const auto waiting = [this] { return !m_fold_blocked.empty() || !m_unsaved.empty(); };
    if (!m_fold_blocked.empty()) {
        // The commits since the last fold lie in the removed log alone, which a reader elsewhere keeps from being
        // folded: the close waits for it a while (a second request to end cuts the wait short), and then writes the
        // whole database out in the file's place.
        std::fprintf(stderr, "%s while another program reads the file: Brindlow waits up to %d s for it to stop before it ends\n",
            m_fold_blocked.c_str(), int(close_wait.count()));
        // Each look tries the fold again, and takes a file that went or came meanwhile as a tick does.
        const auto until = std::chrono::steady_clock::now() + close_wait;
        while (!m_fold_blocked.empty() && std::chrono::steady_clock::now() < until && !(hurry && hurry())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            look();
        }
        if (!m_fold_blocked.empty() && write_out())
            return;
    }
    // Nothing is dropped: until the database is folded into its file or saved, the program keeps it open and looks
    // again; only a kill that cannot be caught ends it.
    while (waiting()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        look();
        if (!m_fold_blocked.empty() && write_out())
            return;
    }
}

void App::adopt(database::Connection connection)
{
    m_connection = std::move(connection);
    // A log removed from beside the new connection's file is news again.
    m_fold_blocked.clear();
    // The rows written before are not followed any more: the next refresh reads everything again.
    m_connection.watch(watched_rows);
    m_cache = {};
    defer_checkpoints();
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
        }
        // Where readying fails, the connection stays: the file may have gone meanwhile, and then it holds the
        // database alone.
        if (auto readied = database::manager::ready_opened(*connection, path); !readied) {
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
    AppWindow& window, Opening opening, std::function<bool(const std::string& file)> hold_file)
{
    auto& done = opening.wait();
    if (!done.connection)
        app::fatal(done.error);
    // From here on SQLite has the file open: every way this start ends takes it as the running program does.
    std::shared_ptr<App> app(
        new App(window, std::move(*done.connection), done.path, std::exchange(done.descriptor, -1)));
    app->hold_file = std::move(hold_file);
    const auto stands = [&] { return !app->m_file || app->m_file->standing() == database::File::Standing::same; };
    if (!done.error.empty() && stands())
        app::fatal(done.error);
    if (app->m_file && done.error.empty())
        if (auto noted = app->m_file->note_journal(app->m_connection); !noted && stands())
            app::fatal("Failed to open database " + done.path + ": " + noted.error().message);
    // The hold is on the file open: at once true where the start claimed what SQLite opened, else it moves there. A
    // file that went meanwhile is held once it is put back.
    if (app->hold_file && app->m_file && !app->hold_file(app->m_file->path()) && stands())
        app::fatal("Brindlow already runs on " + done.path);
    if (APP)
        app::broken("App has been started already");
    APP = app;
    // From here on, no end of the program leaves the open database standing nowhere else.
    app::keep_before_end([weak = std::weak_ptr<App>(app)](const std::string& message) {
        if (auto kept = weak.lock())
            kept->keep(message);
    });
    if (!done.error.empty()) {
        // The file went or was replaced while the start readied it: put back (and readied there) or saved and named.
        done.view.reset();
        done.preferences.reset();
        // A connection that cannot read any more (its log could not be made where the folder went) is read again
        // through the file it has open.
        if (!app->m_connection.batch("PRAGMA schema_version"))
            if (auto held = database::manager::open_held(app->m_file->path(), app->m_file->descriptor()))
                app->adopt(std::move(*held));
        // As every look: an end that the put back chooses on its way goes on as it chose, rather than sending the
        // look before the end into a second put back over the file the first put there.
        app->look();
        if (stands())
            if (auto readied = database::manager::ready_opened(app->m_connection, done.path); !readied)
                app::fatal(readied.error().message);
    }
    app->m_cache = std::move(done.cache);
    app->m_preparation = std::move(done.schedule);

    if (done.preferences)
        app->apply_preferences(*done.preferences);
    else
        app->load_preferences();
    app::select_language(window, window.preferences().language());
    app->connect_store();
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
    (void)m_connection.checkpoint();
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
