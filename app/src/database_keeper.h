#pragma once

// The open database and the file it stands in, kept safe while the program runs: whatever goes from the path or
// comes to it, no confirmed change is lost and nothing another hand put there is overwritten. Every way the program
// lets go of its file is here: the put back, the log begun again, the opening again, the hold on a file that can
// only be read, the save elsewhere, the write-out at the close and the ends they choose. UI thread only. The copies
// and their placement that it calls are in database/copy.h.

#include "app/src/database/copy.h"
#include "app/src/database/file.h"
#include "app/src/database/manager.h"
#include "app/src/database/sqlite.h"
#include "app/src/fatal.h"
#include "shared/clock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DatabaseKeeper {
public:
    // What the owner does as the keeper changes what it works with.
    struct Hooks {
        // A new connection took the place of the one before: what was read through the old one is read again, unless
        // the new one holds the very rows the old one held (a copy of it put back): `unread` is then what the old one
        // had written and nobody had taken yet.
        std::function<void(database::Connection& connection, std::optional<database::Written> unread)> connected;
        // An action was cut short: whatever it had read may be half taken.
        std::function<void()> cut_short;
        // The file was put back at its path, with the folder it stands in.
        std::function<void()> put_back;
        // Takes this program's hold on the database file open at `descriptor` too, before it stands at the path;
        // false when another program holds it.
        std::function<bool(int descriptor)> hold;
        // The open database came to stand nowhere else without a save (true), or stands somewhere again (false).
        std::function<void(bool unsaved)> unsaved;
        // The program leaves the folder of its database, which other users may write into, the database saved
        // elsewhere: what it wrote there for others (the widget's file) goes too, from `folder`, held.
        std::function<void(const database::Folder& folder)> left;
    };

    // `descriptor`: of the file that SQLite opened for `connection`, taken over (-1: none kept, looked up by its name).
    DatabaseKeeper(database::Connection connection, std::string database_path, int descriptor, Hooks hooks);

    DatabaseKeeper(const DatabaseKeeper&) = delete;
    DatabaseKeeper& operator=(const DatabaseKeeper&) = delete;

    // A start that fails removes the file it `made` where none stood, and nothing else: at any end until the App has
    // the database, whose own look then takes the place of this one, and at `remove_made`. None: it made nothing.
    static void start_made(std::optional<database::Made> made);
    // The start failed, its opening done: what it made goes.
    static void remove_made();
    // The start's look at the file SQLite opened, before the program takes it on: ends with `error` (why readying
    // failed; empty where it did not) while the file still stands at its path, or wherever it stands where the start
    // `made` it (nothing of the user's is in it), and ends where its log cannot be noted.
    void opened(const std::string& error, bool made);
    // Where readying failed since the file went or was replaced meanwhile: puts it back (and readies it there) or
    // saves and names it. Once the look before every end is set.
    void readied_again();

    // How a look takes a try that copies the whole database.
    enum class Copying {
        // Copies at once, finishing a copy under way first: at an end, at the close and at the start.
        at_once,
        // Begins the copy and leaves it to the turns of the loop (`copy_on`), so that the window goes on drawing: the
        // tick, and every use of the database meanwhile, whose commits the copy takes in as it goes.
        stepped,
    };

    // `stand`, where the database stands nowhere else and could not be saved: only once the back-off allows it
    // (doubling from a second up to a minute), or at once when the folder it would be saved in or its free space
    // changed.
    void look(Copying how = Copying::at_once);
    // A try waits for its copy of the whole database, made a part at each turn of the loop.
    bool copying() const { return m_try && m_try->copy; }
    // Makes the next part of that copy; once it has ended, the try goes on from it at once. A copy that lacks a commit
    // made after it stopped taking them in (while its last sync ran) is made again.
    void copy_on();
    // The look before the program ends with `message` (`app::keep_before_end`): where the open database stands
    // nowhere else, it is saved first and the program ends with where it went; where it cannot be saved, the action
    // that failed says so in one line, changes nothing (its transaction rolled back), and `app::Kept` is thrown.
    void keep(const std::string& message);
    // The last look at the database as the window has closed: nothing committed stays behind in a removed log or
    // file, and another file put at a path ends the program with its line, as while it runs. Where a reader elsewhere
    // keeps a removed log from being folded, it waits for it a while, saying so (less once `hurry` says that the user
    // asked again), then writes the database out. Where the database can be neither folded, put back nor saved, it
    // stays open and the close looks again until it can. `ending`: the line of the end that takes the close, said
    // before the line of a save.
    void close(const std::function<bool()>& hurry = {}, const std::string& ending = {});

    // Runs `work(connection)` after a look, with the connection lent to it until it returns; "Database connection is
    // already in use" where it is lent already.
    template <class F> auto lend(F&& work);

    // The open database stands nowhere else and could not be saved: the program keeps it and tries again.
    bool unsaved() const { return !m_unsaved.empty(); }

    // The connection as it stands, for what needs no look (a checkpoint between actions).
    database::Connection& connection() { return m_connection; }
    const std::string& database_path() const { return m_database_path; }

    // Every end of the program lets go of the database through one of these, or through the entry of ends.h that the
    // ends below the keeper call, which these hand what they do (database_keeper_ends.cpp).

    // Takes every signal whose default ends a process, KILL and STOP aside, as a request to end: SIGTERM at logout,
    // SIGHUP as a terminal closes, SIGUSR1, SIGALRM, SIGXCPU at a CPU limit, the real-time signals, a SIGSEGV or
    // SIGABRT that another process sent. `request` runs on the UI thread's loop, as a close button would (a request
    // during the start waits for the loop). A fault of the program's own (a bad access, its own abort()) ends it as
    // before. SIGPIPE and SIGXFSZ only fail their write. Once, at the start.
    static void end_on_request(std::function<void()> request);
    // Xlib's loss of the toolkit's display, met on any thread (GLX's on a render thread, where the user asked Qt for
    // one), ends the program as the toolkit's own broken connection does: `exit` on the UI thread, and so the close's
    // steps; never an exit from the thread that met it. Once, after the toolkit has opened its display; nothing
    // without one.
    static void end_on_lost_display();
    // Whether the user asked to end more than once: the close waits less.
    static bool asked_again();
    // The close's steps, in their order (the sync worker ends and its last token is stored; the last look at the
    // database; no more posts), with the line of the end that takes them: set by the App that runs on this thread;
    // none, nothing to close.
    static void close_on_end(std::function<void(const std::string& ending)> steps);

private:
    // The folders a save goes to, as a try finds them: a change lets the next try come at once.
    std::string save_places();
    // Makes sure that what is written reaches the file at the database path: a file that was removed is put back
    // from the open connection, which then writes there; a log removed from beside it is begun again; a file that
    // was replaced ends the program, leaving nothing of its own at the path; a file whose folder other users may now
    // write into is saved where they cannot, and the program ends. Before every use of the connection and at every
    // tick.
    void stand();
    // Where other users may write into a folder on the way to the file, which stands at its path: saves the database
    // where they cannot reach it, leaves nothing of the user's there, and ends (`give_up`). Whether it found it so.
    bool within_reach();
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
    // The path no longer leads to the open database, or leads into reach of other users, and the program stops using
    // it: it saves the whole database where no other user can reach it (`saved`, where that is done; else beside the
    // file where `beside`, else in the default folder), leaves nothing of the user's where other users may write
    // (`leave`), and ends with `line`, where the database went and `then`, what to do with it. Where it cannot be
    // saved, it says so once and keeps the database open; the next look tries again.
    void give_up(const std::string& line, const std::string& file, std::optional<std::string> saved, bool beside,
        const std::string& then);
    // Takes away what stands of the program's in the folder of the file, which other users may write into, once the
    // database is saved elsewhere: the file there where it is the open one, its log and index, and (`Hooks::left`) the
    // widget's file.
    void leave();
    // At the close, for a removed log that a reader elsewhere keeps from being folded: writes the database out in
    // the file's place; false where it cannot (`give_up` then had its turn).
    bool write_out();
    // The database stands nowhere else and cannot be saved, for the reason `line`: said once while that lasts,
    // however the reason's details (the free bytes) change from try to try.
    void keep_unsaved(const std::string& line);
    // The database stands at its path again, or was saved: the unsaved state ends, and the owner hears of it.
    void leave_unsaved();
    // Works with `connection` from now on, in place of the one before; `unread` as `Hooks::connected` takes it.
    void adopt(database::Connection connection, std::optional<database::Written> unread = std::nullopt);
    // Whether the held file still stands at its path (or none is held).
    bool stands() const;
    // Whether the connection can write.
    bool writable() const;
    // The copy of the whole database that the try needs here, named `key` (what it copies and where to), from
    // `begin`: at once, or from a copy under way; a stepped look waits for it in a later turn (`Waits`), unless the try
    // used a copy already: what it did with that is not done again, but `after_use`, where the way back to here does
    // nothing that a second time changes. Never one that lacks a commit (`fresh`).
    database::Result<database::manager::Copied> copied(const std::string& key,
        const std::function<database::manager::Copy()>& begin, bool after_use = false);
    // Whether `made` holds every commit through the connection it was copied from.
    bool fresh(const database::Result<database::manager::Copied>& made);
    // The copies the try met on its way from the `from`th on go: its way changed, or they lack a commit.
    void forget(std::size_t from);
    // `made` put at `file` as `place` puts it; where the folder takes neither a second link nor a rename that replaces
    // nothing, the copy made there is made a part at a time, as the copy itself (`copied`).
    database::Result<database::Identity> place(const database::manager::Copied& made, const std::string& file);
    database::Result<database::manager::Copied> save_beside(const std::string& file);
    database::Result<database::manager::Copied> save_home(const std::string& file);
    database::Result<database::manager::Copied> save_held(const std::string& file);
    // The connection or the held file is let go of: a copy under way that reads it goes first.
    void drop_copy();

    Hooks m_hooks;
    std::string m_database_path;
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
    // The connection is lent to an action.
    bool m_lent = false;
    // The look that runs may leave its try's copy to the turns of the loop.
    bool m_stepped = false;
    // Thrown through the try where it waits for its copy.
    struct Waits { };
    // The try of a look, kept while it waits for a copy: it runs again from its start once the copy has ended, the
    // way it went before (the file's standing as its start found it, and the copies on the way as they ended), and goes
    // on past the copy as a try that copied at once would have.
    struct Try {
        Try();
        std::optional<database::File::Standing> standing;
        struct Ended {
            std::string key;
            database::Result<database::manager::Copied> made;
        };
        std::vector<Ended> ended;
        // Of `ended`, how many the running again has met.
        std::size_t met = 0;
        // The copy under way, and its key.
        std::string key;
        std::optional<database::manager::Copy> copy;
        // A copy was used: what follows it waits for no later turn, where it would be done again.
        bool used = false;
        // The folder the copy was to be put in takes neither a second link nor a rename that replaces nothing: the
        // refusal, for the copy made there.
        std::optional<database::Error> neither;
    };
    // Last: its copy ends before the connection it reads does.
    std::optional<Try> m_try;
};

template <class F> auto DatabaseKeeper::lend(F&& work)
{
    if (m_lent)
        app::broken("Database connection is already in use");
    // A copy under way goes on beside the work, and takes in what it commits; where it cannot, or the connection cannot
    // take the work (read again from the file held, read-only), the work waits for the copy and its use.
    look(Copying::stepped);
    if (copying() && (!m_try->copy->takes_commits() || !writable()))
        look(Copying::at_once);
    // Lent until `work` returns, or an end turned away (`app::Kept`) leaves it.
    struct Lent {
        bool& lent;
        ~Lent() { lent = false; }
    } lent { m_lent = true };
    auto result = std::forward<F>(work)(m_connection);
    m_lent = false;
    return result;
}
