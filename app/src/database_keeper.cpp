#include "app/src/database_keeper.h"

#include "app/src/database/location.h"
#include "app/src/database/manager.h"
#include "app/src/database/removal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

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
        + database::what_took_its_place(other) + then;
}

// What stands at each path: "another file stands at {a}", "…, a folder at {b} and a named pipe at {c}".
std::string standing_at(const std::vector<std::string>& paths)
{
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            text += i + 1 == paths.size() ? " and " : ", ";
        text += database::what_took_its_place(paths[i]) + (i == 0 ? " stands at " : " at ") + paths[i];
    }
    return text;
}

// What to do with a database saved elsewhere where `closed_way` refuses the way to `file`: close it to other users
// first and then `move` ("move it to {file}"), where that is in the user's power (the folder or link refused is their
// own), else choose another path; none where the way is not refused.
std::optional<std::string> refused_way(const std::string& file, const std::string& move)
{
    auto way = database::closed_way(file);
    if (way || way.error().system)
        return std::nullopt;
    struct stat status { };
    if (::lstat(way.error().refused.c_str(), &status) == 0 && status.st_uid == ::geteuid())
        return "close that way to other users and then " + move + ", or choose another path for it,";
    return "choose another path for it";
}

// Why other users may write into a folder on the way to `file` (`closed_way`), where the start and the put back put no
// database: what stands there is within their reach. None where the way is closed to them, or cannot be looked at (a
// folder gone, which the file's standing tells).
std::optional<std::string> open_to_others(const std::string& file)
{
    auto way = database::closed_way(file);
    if (way || way.error().system)
        return std::nullopt;
    return way.error().message;
}

// What to do with a database saved elsewhere to go on with it: move it to `file`, where no other user may reach it
// there (`closed_way`; else as `refused_way` says).
std::string move_to(const std::string& file)
{
    const std::string move = "move it to " + file;
    return refused_way(file, move).value_or(move);
}

// The same where another file stands at the path: following it must not put the database where another user could
// take it away again either, nor over that file.
std::string move_away(const std::string& file)
{
    const std::string move = "move that file away and this one to " + file;
    return refused_way(file, move).value_or(move);
}

// Takes the hold of `hold` on the copy `made` too before it is put at the path of the database, so that a later start
// never finds it standing there unheld.
void hold_before_placing(const std::function<bool(int descriptor)>& hold, const database::manager::Copied& made)
{
    // No connection of this program has the copy open: closing this descriptor drops no lock.
    const int descriptor
        = ::openat(made.folder.descriptor(), made.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)hold(descriptor);
    ::close(descriptor);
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

// Lets go of the own name of the copy `made` once it stands at `file` as `put`: only where that name is not its last,
// and only where the path leads to it still once the name went. False where it does not: the copy's own name then
// stays where it could be its last (`Copied::kept` names it), or the file went from the path in the moment between, and
// the database is to be saved again from what this program holds open.
bool let_go_of_copy(const database::manager::Copied& made, const std::string& file, database::Identity put)
{
    return made.let_go() && through_descriptor(file) == put;
}

} // namespace

DatabaseKeeper::DatabaseKeeper(database::Connection connection, std::string database_path, int descriptor, Hooks hooks)
    : m_hooks(std::move(hooks))
    , m_database_path(std::move(database_path))
    , m_connection(std::move(connection))
{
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

bool DatabaseKeeper::stands() const
{
    return !m_file || m_file->standing() == database::File::Standing::same;
}

bool DatabaseKeeper::writable() const
{
    return m_connection.handle() && sqlite3_db_readonly(m_connection.handle(), "main") == 0;
}

void DatabaseKeeper::opened(const std::string& error, bool made)
{
    if (!error.empty() && (made || stands()))
        app::fatal(error);
    if (m_file && error.empty())
        if (auto noted = m_file->note_journal(m_connection); !noted && stands())
            app::fatal("Failed to open database " + m_database_path + ": " + noted.error().message);
}

void DatabaseKeeper::readied_again()
{
    // A connection that cannot read any more (its log could not be made where the folder went) is read again
    // through the file it has open.
    if (!m_connection.batch("PRAGMA schema_version"))
        if (auto held = database::manager::open_held(m_file->path(), m_file->descriptor()))
            adopt(std::move(*held));
    // As every look: an end that the put back chooses on its way goes on as it chose, rather than sending the
    // look before the end into a second put back over the file the first put there.
    look();
    // Only the file this program keeps open is changed at the name.
    if (stands())
        if (auto readied
            = database::manager::ready_opened(m_connection, m_database_path, m_file ? m_file->descriptor() : -1);
            !readied)
            app::fatal(readied.error().message);
}

void DatabaseKeeper::stand()
{
    // The held file that could be neither read nor copied: read it again first.
    if (m_held_again) {
        const auto again = *m_held_again;
        hold_on(again.file, again.failed, again.error);
        return;
    }
    using Standing = database::File::Standing;
    // A try that ran again after its copy goes the way it went: a file that came or went meanwhile is met on its way
    // on, as by a try that copied at once.
    if (!m_try->standing)
        m_try->standing = m_file ? m_file->standing() : Standing::same;
    const auto standing = *m_try->standing;
    if (standing == Standing::same) {
        if (!within_reach())
            leave_unsaved();
        return;
    }
    // Until it is put back or saved, the open database stands in this process alone: an end on another thread waits
    // for this look.
    app::only_copy(true);
    const std::string file = m_file->path();
    // Another program put its file there: writing ours over it would destroy it, and writing on into the removed
    // one would lose every edit at the end. The log and index at the path are still this program's: whoever opens
    // the new file next would take them for its own and lay this program's pages over it. What they hold is
    // folded into the file the connection has open (which may have been moved elsewhere) before they go.
    if (standing == Standing::replaced) {
        (void)m_connection.fold();
        m_file->remove_journal();
        give_up("Database file " + file + " was replaced by " + database::what_took_its_place(file)
                + ": Brindlow ends without writing to it",
            file, std::nullopt, true, move_away(file));
        return;
    }
    if (standing == Standing::unlogged) {
        renew_log(file);
        // A log begun again in a folder that other users may write into by now is taken as at the next look.
        if (m_file->standing() == Standing::same)
            (void)within_reach();
        return;
    }
    put_back(file);
}

bool DatabaseKeeper::within_reach()
{
    // Its folder opened to other users since the last look: the database goes where only the user reaches it, as
    // where the start or the put back found it so.
    const auto open = m_file ? open_to_others(m_file->path()) : std::nullopt;
    if (!open)
        return false;
    const std::string file = m_file->path();
    give_up("Database file " + file + " stands where other users can reach it: " + *open, file, std::nullopt, false,
        move_to(file));
    return true;
}

void DatabaseKeeper::look(Copying how)
{
    if (m_looking)
        return;
    // A try that waits for its copy goes on once the copy has ended, or at once for anything but the tick.
    if (m_try && how == Copying::stepped && !(m_try->copy && m_try->copy->ended()))
        return;
    const auto now = shared::now();
    if (!m_unsaved.empty() && !m_try) {
        // A clock set back counts as a wait that is over.
        const bool waited = now < m_retry.last || now - m_retry.last >= m_retry.wait;
        if (!waited && save_places() == m_retry.places)
            return;
    }
    {
        m_looking = true;
        m_stepped = how == Copying::stepped;
        if (m_try)
            m_try->met = 0;
        else
            m_try.emplace();
        // Ended, the try leaves no copy behind; it is kept only where it waits for its copy.
        struct Done {
            DatabaseKeeper& keeper;
            bool waits = false;
            ~Done()
            {
                keeper.m_looking = false;
                keeper.m_stepped = false;
                if (!waits)
                    keeper.m_try.reset();
            }
        } done { *this };
        try {
            stand();
        } catch (const Waits&) {
            done.waits = true;
        }
    }
    // Until the copy has ended, the open database stands in this process alone.
    if (m_try) {
        app::only_copy(true);
        return;
    }
    // A file put back or a log begun again leaves nothing unsaved: the end that waits for it need not wait for the
    // next try.
    if (!m_unsaved.empty() && !m_held_again && m_file && m_file->standing() == database::File::Standing::same
        && !open_to_others(m_file->path()))
        leave_unsaved();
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

std::string DatabaseKeeper::save_places()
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

void DatabaseKeeper::keep(const std::string& message)
{
    // A look at the file that ends the program has chosen that end, leaving no copy half made; without a
    // connection, what it held was put back at the path already, unless the file it holds alone is kept to be read
    // again.
    if (m_looking && m_try)
        m_try->copy.reset();
    if (m_looking || !m_file || (!m_connection.handle() && !m_held_again))
        return;
    // An action cut short by the end leaves nothing half done.
    (void)m_connection.batch("ROLLBACK");
    using Standing = database::File::Standing;
    bool safe = false;
    // Inside an action's use of the connection, the put back, which opens the file again, waits for the next look.
    if (!m_lent) {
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
    // Whatever the action had read may be half taken: the owner reads everything again.
    m_hooks.cut_short();
    if (!message.empty())
        std::fprintf(stderr, "%s: the action changed nothing; Brindlow keeps the database open and tries again to save it\n",
            message.c_str());
    throw app::Kept {};
}

void DatabaseKeeper::give_up(const std::string& line, const std::string& file, std::optional<std::string> saved, bool beside,
    const std::string& then)
{
    std::string why;
    // A copy named must stand where no other user can reach it: one that another user could take away or swap by
    // now is not the user's database any more, and the copy is made again where they cannot.
    if (saved)
        if (auto way = database::closed_way(*saved); !way && !way.error().system) {
            why = way.error().message + "; ";
            saved.reset();
            beside = false;
        }
    if (!saved && beside) {
        auto made = save_beside(file);
        if (made)
            saved = made->path();
        else
            why = made.error().message + "; ";
    }
    if (!saved) {
        auto made = save_home(file);
        if (made)
            saved = made->path();
        else
            why += made.error().message;
    }
    if (saved) {
        // Nothing of the user's stays where other users can reach it, now that the database stands elsewhere.
        if (open_to_others(file))
            leave();
        // The end that waited for the save is said first.
        if (!m_ending.empty())
            std::fprintf(stderr, "%s\n", m_ending.c_str());
        app::end(line + "; the open database was saved as " + *saved + ": " + then + " to go on with it");
    }
    keep_unsaved(line + "; nor can the open database be saved (" + why + "): Brindlow keeps it open and tries again");
}

void DatabaseKeeper::leave()
{
    if (!m_file)
        return;
    if (const auto* folder = m_file->remove_held(m_connection); folder && m_hooks.left)
        m_hooks.left(*folder);
}

void DatabaseKeeper::keep_unsaved(const std::string& line)
{
    const bool news = m_unsaved.empty();
    m_unsaved = line;
    app::only_copy(true);
    if (!news)
        return;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (m_hooks.unsaved)
        m_hooks.unsaved(true);
}

void DatabaseKeeper::leave_unsaved()
{
    if (m_unsaved.empty())
        return;
    m_unsaved.clear();
    if (m_hooks.unsaved)
        m_hooks.unsaved(false);
}

void DatabaseKeeper::put_back(const std::string& file)
{
    // What the lost database left at the path is its own; anything else that stands there stays.
    m_file->remove_journal();
    const std::string failed = "Database file " + file + " was removed and cannot be put back: ";
    const bool logged = m_file->logged();
    auto made = save_beside(file);
    if (!made) {
        give_up(failed + made.error().message, file, std::nullopt, false, move_to(file));
        return;
    }
    // A connection that had not yet opened its log (the file went while the start readied it) opened it for the
    // copy, at the path: it is as much its own.
    if (!logged && m_file->note_journal(m_connection))
        m_file->remove_journal();
    // The copy keeps its own name until the file at the path is found to be the one put there, and is named only
    // where it holds every commit.
    const auto copy = [&]() -> std::optional<std::string> {
        if (fresh(made))
            return made->kept();
        made->remove(m_stepped);
        return std::nullopt;
    };
    // Where the file system takes neither a link nor a rename, the file made at the path is held once it is open.
    hold_before_placing(m_hooks.hold, *made);
    auto placed = place(*made, file);
    if (!placed) {
        const auto kept = copy();
        // Where the folder was moved away as the copy was made there, not beside what stands at its name now.
        give_up(failed + placed.error().message, file, kept, !kept && made->folder.at_path(),
            placed.error().system == EEXIST ? move_away(file) : move_to(file));
        return;
    }
    const auto put = *placed;
    // The folder it was put into no longer stands at the path: the file stays there, in the user's own folder wherever
    // that went, and the database is saved where no other user reaches it, rather than beside what stands at the path
    // now (another user's folder, put at its name).
    const auto moved = [&] {
        auto there = made->folder.at_path();
        if (there)
            return false;
        m_file->drop_prepared();
        // Nothing unnamed stays in the folder moved away: the open database is saved and named.
        (void)made->folder.remove(made->beside, database::Removal { put });
        made->remove();
        give_up(failed + there.error().message, file, std::nullopt, false, move_to(file));
        return true;
    };
    // Something else stands at the path by now: it stays as it is, and the program ends with its database saved.
    const auto taken = [&] {
        if (moved())
            return;
        m_file->drop_prepared();
        const auto kept = copy();
        give_up(failed + database::what_took_its_place(file) + " stands there now", file, kept, !kept, move_away(file));
    };
    // The program ends with the file it put at the path, which makes the copy needless.
    const auto end_put_back = [&](const std::string& line) {
        if (through_descriptor(file) != put) {
            taken();
            return;
        }
        // Unless its folder was opened to other users meanwhile: what stands there is within their reach, and the
        // database is saved where it is not.
        if (open_to_others(file)) {
            m_file->drop_prepared();
            // Nor does anything of the user's stay there: the file put at the path and the copy go, and the lost
            // connection still holds the whole database.
            (void)made->folder.remove(made->beside, database::Removal { put });
            made->remove();
            give_up(line, file, std::nullopt, false, move_to(file));
            return;
        }
        if (!let_go_of_copy(*made, file, put)) {
            taken();
            return;
        }
        app::fatal(line);
    };
    // A log, index or journal that another hand put at the path meanwhile (a backup's) stays as it is, beside the
    // file put back.
    const auto beside_others = [&](const std::vector<std::string>& others) {
        return "Database file " + file + " was removed and put back from the open database, but " + standing_at(others)
            + "; move " + (others.size() > 1 ? "them" : "it") + " away before starting Brindlow again";
    };
    if (moved())
        return;
    // The log and index are readied, and the file opened again, in the folder the file was put in, wherever its name
    // leads by then.
    auto held = made->hold_beside();
    if (!held)
        return end_put_back(failed + "its folder cannot be held open");
    auto prepared = m_file->prepare_journal(held);
    if (!prepared)
        return end_put_back(failed + prepared.error().message);
    if (!prepared->empty())
        return end_put_back(beside_others(*prepared));
    // The lost connection stays open until SQLite has the very file put there open: a file moved onto the path in
    // the meantime is refused before SQLite reads it.
    auto again = database::manager::reopen(std::nullopt, file, put, true, std::move(held));
    if (!again) {
        if (again.error().system == EEXIST)
            return taken();
        return end_put_back(failed + again.error().message);
    }
    // Where the file there is a copy of its own, this one is a large file that nothing names any more.
    made->remove(m_stepped);
    // Whole at the path again, with the very rows the lost connection holds: what the window read through it stands.
    // The lost connection is let go of aside, before its file's descriptor, as is the file, which nothing names any
    // more: its close folds the log into it, and the file is freed with its last descriptor, which both take as long
    // as it is large. SQLite neither folds nor removes the log and index of a file that no longer stands at its path,
    // where another file may stand by now.
    drop_copy();
    auto lost = std::move(m_connection);
    auto unread = lost.take_written();
    adopt(std::move(again->connection), unread ? std::optional(std::move(*unread)) : std::nullopt);
    // Held by the App from here on, so that an end of the program leaves it open: closing it would fold and remove a
    // log that took the place of the readied one meanwhile.
    auto taken_log = m_file->take_journal(m_connection);
    database::manager::let_go(std::move(lost),
        std::exchange(*m_file, database::File::held(m_connection, again->descriptor)), !m_stepped);
    if (auto noted = m_file->note_journal(m_connection); !noted)
        app::fatal(failed + noted.error().message);
    if (!taken_log)
        app::fatal(failed + taken_log.error().message);
    if (*taken_log)
        app::fatal(beside_others({ **taken_log }));
    // Its folder opened to other users since the look before the log was made: the file put there goes again, with
    // its log and index, and the database is saved where they cannot reach it.
    if (const auto open = open_to_others(file)) {
        made->remove();
        give_up(failed + *open, file, std::nullopt, false, move_to(file));
        return;
    }
    if (!m_hooks.hold(m_file->descriptor())) {
        give_up(failed + "another program holds it now", file, std::nullopt, true, move_to(file));
        return;
    }
    m_hooks.put_back();
    std::fprintf(stderr, "Database file %s was removed: put back from the open database\n", file.c_str());
}

void DatabaseKeeper::renew_log(const std::string& file)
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
    // Not where other users may write into its folder by now: the database then leaves it (`within_reach`).
    if (open_again(file, subject + " and cannot be made again: ") && !open_to_others(file))
        std::fprintf(stderr, "%s: folded into the file and begun again\n", subject.c_str());
}

bool DatabaseKeeper::open_again(const std::string& file, const std::string& failed)
{
    // A log or index that another hand put at the path (a backup's) would be taken for the file's own and emptied:
    // it stays as it is, and the program ends with every commit in its file.
    // In the folder that the connection made them in.
    auto prepared = m_file->prepare_journal(m_connection.held());
    // In a folder that other users may write into, every commit folded into the file, the database goes where they
    // cannot reach it.
    if (!prepared && !prepared.error().refused.empty()) {
        give_up(failed + prepared.error().message, file, std::nullopt, false, move_to(file));
        return false;
    }
    if (!prepared)
        app::fatal(failed + prepared.error().message);
    if (!prepared->empty())
        app::fatal(side_replaced(file, prepared->front()));
    // The file itself stays open in the meantime, through the File: closing a descriptor of it would drop the new
    // connection's locks. SQLite opens only that very file, whatever stands at the path by then.
    drop_copy();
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

void DatabaseKeeper::hold_on(const std::string& file, const std::string& failed, const database::Error& error)
{
    using Standing = database::File::Standing;
    m_file->drop_prepared();
    auto held = database::manager::open_held(file, m_file->descriptor());
    if (!held) {
        // A look that runs again once the copy below has ended comes back here, and not by the way it came: the
        // connection is gone.
        m_held_again = HeldAgain { file, failed, error };
        // Every commit is folded into the file this program holds: its bytes are the database.
        auto saved = save_held(file);
        if (saved) {
            m_held_again.reset();
            app::fatal(failed + error.message + "; the open database was saved as " + saved->path() + ": " + move_to(file)
                + " to go on with it");
        }
        const std::string line = failed + error.message + "; nor can the database be read again ("
            + held.error().message + ") or saved (" + saved.error().message + ")";
        // Where the file still stands at its path, it holds every commit and the end loses nothing.
        const auto standing = m_file->standing();
        if (standing == Standing::same || standing == Standing::unlogged)
            app::fatal(line);
        keep_unsaved(line + ": Brindlow keeps it open and tries again");
        return;
    }
    m_held_again.reset();
    adopt(std::move(*held));
    const auto standing = error.system == EEXIST ? Standing::replaced : m_file->standing();
    if (standing == Standing::gone)
        return put_back(file);
    if (standing == Standing::replaced) {
        m_file->remove_journal();
        give_up("Database file " + file + " was replaced by " + database::what_took_its_place(file)
                + ": Brindlow ends without writing to it",
            file, std::nullopt, true, move_away(file));
        return;
    }
    // Every commit is in the file at the path.
    app::fatal(failed + error.message);
}

bool DatabaseKeeper::write_out()
{
    const std::string file = m_file->path();
    // The index at the path is the reader's too: the file written out must not be read through it.
    m_file->remove_journal();
    // The removed log is still open here: where the database cannot go out, the commits wait in it for the reader to
    // let go, or for a place to go.
    const auto failed = [&](const std::string& why) {
        return m_fold_blocked + " while another program reads the file, and the database cannot be written out in its "
                                "place (" + why + ")";
    };
    auto made = save_beside(file);
    if (!made) {
        give_up(failed(made.error().message), file, std::nullopt, false, move_to(file));
        return false;
    }
    // The copy keeps its own name until the file at the path is found to be the one put there.
    const auto copy = [&] { return made->kept(); };
    // Only this program's own file makes way for it; another that stands there stays as it is.
    hold_before_placing(m_hooks.hold, *made);
    auto placed = database::manager::place_over(*made, file, m_file->identity());
    if (!placed) {
        const auto kept = copy();
        give_up(failed(placed.error().message), file, kept, !kept,
            placed.error().system == EEXIST ? move_away(file) : move_to(file));
        return false;
    }
    if (through_descriptor(file) != *placed) {
        // Where the folder written into no longer stands at the path, the file stays there, in the user's own
        // folder, and the database is saved where no other user reaches it.
        if (auto there = made->folder.at_path(); !there) {
            made->remove();
            give_up(failed(there.error().message), file, std::nullopt, false, move_to(file));
            return false;
        }
        const auto kept = copy();
        give_up(failed(database::what_took_its_place(file) + " stands there now"), file, kept, !kept, move_away(file));
        return false;
    }
    // Another file moved onto the path as the copy's own name goes would leave the database under no name at all: it is
    // then saved again from the open connection, and named.
    if (!let_go_of_copy(*made, file, *placed)) {
        const auto kept = copy();
        give_up(failed(database::what_took_its_place(file) + " stands there now"), file, kept, !kept, move_away(file));
        return false;
    }
    std::fprintf(stderr, "%s while another program reads the file: the open database was written out in its place\n",
        m_fold_blocked.c_str());
    return true;
}

void DatabaseKeeper::close(const std::function<bool()>& hurry, const std::string& ending)
{
    // An end that takes the close's steps is said before the line that names a copy saved on the way.
    m_ending = ending;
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
    // again; only a kill that cannot be caught ends it. The end that waits says so once, with its line (a lost
    // display's), and not again before the line of a save.
    if (waiting()) {
        std::fprintf(stderr, "%s%s runs on until the open database is put back or saved\n", m_ending.c_str(),
            m_ending.empty() ? "Brindlow" : ": Brindlow");
        m_ending.clear();
    }
    while (waiting()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        look();
        if (!m_fold_blocked.empty() && write_out())
            return;
    }
}

void DatabaseKeeper::adopt(database::Connection connection, std::optional<database::Written> unread)
{
    drop_copy();
    m_connection = std::move(connection);
    // A log removed from beside the new connection's file is news again.
    m_fold_blocked.clear();
    m_hooks.connected(m_connection, std::move(unread));
}

DatabaseKeeper::Try::Try() = default;

void DatabaseKeeper::copy_on()
{
    if (!copying() || m_looking)
        return;
    if (m_try->copy->step(database::manager::Copy::part))
        look(Copying::stepped);
}

database::Result<database::manager::Copied> DatabaseKeeper::copied(
    const std::string& key, const std::function<database::manager::Copy()>& begin, bool after_use)
{
    // Outside a look (the write-out at an end): at once.
    if (!m_try)
        return begin().finish();
    auto& now = *m_try;
    if (now.met < now.ended.size()) {
        const auto& was = now.ended[now.met];
        if (was.key == key && fresh(was.made)) {
            ++now.met;
            if (!was.made)
                return was.made.error();
            now.used = true;
            return was.made->again();
        }
        forget(now.met);
    }
    if (now.copy && now.key != key)
        drop_copy();
    for (;;) {
        if (!now.copy) {
            now.key = key;
            now.copy.emplace(begin());
        }
        if (!now.copy->ended()) {
            if (m_stepped && (!now.used || after_use))
                throw Waits {};
            now.copy->step();
        }
        auto made = now.copy->take_copied();
        now.copy.reset();
        // What was committed while its last sync ran is not in it: it is made again, with that.
        if (!fresh(made)) {
            made->remove(m_stepped);
            continue;
        }
        now.ended.push_back({ key, made ? database::Result<database::manager::Copied>(made->again()) : made.error() });
        ++now.met;
        now.used = now.used || bool(made);
        return made;
    }
}

bool DatabaseKeeper::fresh(const database::Result<database::manager::Copied>& made)
{
    return !made || !made->changes || *made->changes == database::manager::changes_of(m_connection);
}

void DatabaseKeeper::forget(std::size_t from)
{
    auto& ended = m_try->ended;
    // The copies further on were made from these: they go first.
    for (auto was = ended.size(); was > from; --was)
        if (const auto& made = ended[was - 1].made)
            made->remove(m_stepped);
    ended.erase(ended.begin() + std::ptrdiff_t(from), ended.end());
    drop_copy();
    m_try->neither.reset();
    m_try->used = std::any_of(ended.begin(), ended.end(), [](const Try::Ended& was) { return bool(was.made); });
}

database::Result<database::Identity> DatabaseKeeper::place(
    const database::manager::Copied& made, const std::string& file)
{
    if (!m_try)
        return database::manager::place(made, file);
    // A look that runs again once the copy made there has ended comes back to it, and not by the way it came.
    if (!m_try->neither) {
        auto placed = database::manager::place(made, file, false);
        if (placed || !database::manager::takes_neither(placed.error()))
            return placed;
        m_try->neither = placed.error();
    }
    auto there = copied(
        "there " + file, [&] { return database::manager::copy_there(made, *m_try->neither); }, true);
    if (!there)
        return there.error();
    return there->identity;
}

database::Result<database::manager::Copied> DatabaseKeeper::save_beside(const std::string& file)
{
    return copied("beside " + file, [&] { return database::manager::copy_beside(m_connection, file); });
}

database::Result<database::manager::Copied> DatabaseKeeper::save_home(const std::string& file)
{
    return copied("home " + file, [&] { return database::manager::copy_home(m_connection, file); });
}

database::Result<database::manager::Copied> DatabaseKeeper::save_held(const std::string& file)
{
    return copied("held " + file, [&] { return database::manager::copy_held(m_file->descriptor(), file); });
}

void DatabaseKeeper::drop_copy()
{
    if (!m_try || !m_try->copy)
        return;
    m_try->copy->drop(m_stepped);
    m_try->copy.reset();
}
