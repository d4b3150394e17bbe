#include "ends.h"
#include "program.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "tests/support/sqlite_locks.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

void run(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
}

// A database of the program on which its start stores today's task of a daily routine: a commit that lies in its
// log alone while it runs.
void make_database_with_routine(const fs::path& file) {
    make_database(file);
    auto connection = database::manager::open(file.string());
    ASSERT_TRUE(connection) << connection.error().message;
    auto routine = models::Routine::make(goal_id, 0, "Water the plants", {}, 0);
    routine.repeat = models::daily;
    auto stored = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
        if (auto done = database::statements::routine_replace(c, routine); !done)
            return done.error();
        return {};
    });
    ASSERT_TRUE(stored) << stored.error().message;
}

// Starts the program on a new database at data/brindlow.sqlite in `world`, where its start leaves today's task in
// the log alone; `before` runs on the file just before the start.
void start_logged(const World& world, fs::path& file, Process& program,
    const std::function<void(const fs::path&)>& before = {}, std::optional<QProcessEnvironment> environment = {}) {
    file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database_with_routine(file);
    if (before)
        before(file);
    program = start_on(file, environment.value_or(world.environment()));
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);
}

// Another program's database: one table of 300 rows over several pages, made in `folder`; with `logged` its rows
// lie in its write-ahead log, and the file, log and index are copies taken while it is open.
fs::path make_theirs(const fs::path& folder, bool logged) {
    fs::create_directories(folder);
    const auto kept = folder / "kept.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(kept.c_str(), &db), SQLITE_OK);
    if (logged)
        run(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
    run(db, "CREATE TABLE notes (body TEXT NOT NULL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
            " INSERT INTO notes SELECT 'note ' || i || ' ' || hex(randomblob(40)) FROM n");
    const auto file = folder / "theirs.sqlite";
    for (const char* suffix : { "", "-wal", "-shm" })
        if (fs::exists(kept.string() + suffix))
            fs::copy_file(kept.string() + suffix, file.string() + suffix);
    sqlite3_close(db);
    return file;
}

// Another program that reads the file: a transaction whose snapshot holds what the log holds now, so that the log
// cannot be folded until it ends; one begun while the log is empty keeps even a part of it from being folded. Read-
// only, as a backup tool reads: its own end folds nothing into the file.
sqlite3* begin_reading(const fs::path& file) {
    sqlite3* reader = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    run(reader, "BEGIN; SELECT count(*) FROM tasks");
    return reader;
}

// How many tasks the reader's snapshot holds.
std::string tasks_read(sqlite3* reader) {
    std::string count = "error";
    sqlite3_exec(
        reader, "SELECT count(*) FROM tasks",
        [](void* target, int, char** values, char**) {
            *static_cast<std::string*>(target) = values[0];
            return 0;
        },
        &count, nullptr);
    return count;
}

void end_reading(sqlite3* reader) {
    run(reader, "COMMIT");
    sqlite3_close(reader);
}

// The line with "{}" in it taking the path of the copy the program saved.
std::string with_copy(const std::string& line, const fs::path& copy) {
    const auto at = line.find("{}");
    return at == std::string::npos ? line : line.substr(0, at) + copy.string() + line.substr(at + 2);
}

std::string held_up(const fs::path& file) {
    return "Database log of " + file.string()
        + " was removed while another program reads the file: the fold is retried until it stops\n";
}

std::string begun(const fs::path& file, const std::string& what = "log") {
    return "Database " + what + " of " + file.string() + " was removed: folded into the file and begun again\n";
}

std::string replaced(const fs::path& file) {
    return "Database log of " + file.string()
        + " was replaced by another file: Brindlow ends without writing to it; move " + file.string()
        + "-wal away before starting Brindlow again\n";
}

// The log removed from beside the running program's file (or its index with it): it folds every commit into the
// file through the connection that still has the log, and goes on with a new one; readers elsewhere read again,
// and a kill loses nothing committed. While another program reads the file the fold waits for it, and the program
// says so once.
TEST(DatabaseLog, TheProgramBeginsANewLogWhenItsLogIsRemovedAndLosesNoCommit) {
    struct Case {
        const char* name;
        bool log; // the log is removed
        bool index; // the index is removed
        bool reader;
    };
    for (const auto& c : std::vector<Case> { { "log removed", true, false, false },
             { "log and index removed", true, true, false }, { "index removed", false, true, false },
             { "log removed while another program reads", true, false, true } }) {
        SCOPED_TRACE(c.name);
        const World world;
        fs::path file;
        Process program;
        ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));
        const fs::path log = file.string() + "-wal";
        // Its snapshot holds the task that the start stored in the log.
        sqlite3* reader = c.reader ? begin_reading(file) : nullptr;

        if (c.log)
            fs::remove(log);
        if (c.index)
            fs::remove(file.string() + "-shm");
        if (c.reader) {
            const auto errors = first_line(*program, 30s);
            ASSERT_EQ(program->state(), QProcess::Running) << errors;
            EXPECT_EQ(errors, held_up(file));
            // Retried at each look, and said no more.
            EXPECT_EQ(first_line(*program, 3s), "");
            end_reading(reader);
        }
        const auto errors = first_line(*program, 30s);
        ASSERT_EQ(program->state(), QProcess::Running) << errors;
        EXPECT_EQ(errors, begun(file, c.log ? "log" : "index"));
        EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
        EXPECT_TRUE(fs::exists(log));

        program.reset(); // SIGKILL
        EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    }
}

// The running program keeps the locks by which SQLite tells other programs that the file is in use: a descriptor that
// opened the file or the index, closed, lets go of every lock this process holds on it. The start's own look at the
// files beside the database must open none of them.
TEST(DatabaseLog, TheRunningProgramKeepsTheLocksOfItsFileInUse) {
    const World world;
    fs::path file;
    Process program;
    ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));
    for (const auto& lock : test_support::sqlite_locks_in_use) {
        SCOPED_TRACE(lock.name);
        EXPECT_EQ(test_support::lock_holder(file.string(), lock), program->processId());
    }
}

// The environment in which the stand-in file system moves `theirs` onto the path at the moment that `played` names.
QProcessEnvironment moving_theirs(const World& world, const char* played, const fs::path& theirs) {
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert(played, QString::fromStdString(theirs.string()));
    return environment;
}

// Another program moves its database onto the path the moment the program makes the new log for its file: the program
// never opens that one as its own, leaves it as it is, and ends with every commit of its own saved beside the path.
TEST(DatabaseLog, AFileMovedOntoThePathAsTheLogIsMadeAgainIsNeverTakenForIt) {
    const World world;
    const auto theirs = make_theirs(world.path("theirs"), false);
    const auto put = bytes(theirs);
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database_with_routine(file);
    auto program = start_on(file, moving_theirs(world, "BRINDLOW_AFTER_LOG", theirs));
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);

    fs::remove(file.string() + "-wal");
    const auto outcome = finish(*program, 30s);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.status, 1);
    const auto copy = saved_as(outcome.errors);
    ASSERT_TRUE(copy) << outcome.errors;
    EXPECT_EQ(outcome.errors,
        "Database file " + file.string() + " was replaced by another file: Brindlow ends without writing to it; the "
            + "open database was saved as " + copy->string() + ": move that file away and this one to " + file.string()
            + " to go on with it\n");
    EXPECT_EQ(copy->parent_path(), file.parent_path());
    EXPECT_EQ(query(*copy, "SELECT title FROM tasks"), "Water the plants");
    EXPECT_TRUE(bytes(file) == put) << "what was moved there was changed";
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
}

// Another program moves the file away and its own database onto the path just after the start opened the file there:
// the program tells the file it opened from that one by the file itself, never by the name, so it never works on
// unawares in a file that the path no longer leads to, nor takes the other for its own (nor makes it owner-only as
// its own). It ends with its database saved and named.
TEST(DatabaseLog, AFileMovedOntoThePathAsTheStartOpensItIsNeverTakenForIt) {
    const World world;
    const auto theirs = make_theirs(world.path("theirs"), false);
    constexpr auto their_mode
        = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(theirs, their_mode);
    const auto put = bytes(theirs);
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database_with_routine(file);
    auto environment = moving_theirs(world, "BRINDLOW_AT_FIRST_LOG", theirs);
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    auto program = start(environment);
    const auto outcome = finish(*program, 30s);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 1);
    const auto copy = saved_as(outcome.errors);
    ASSERT_TRUE(copy) << outcome.errors;
    EXPECT_EQ(query(*copy, "SELECT title FROM tasks"), "Water the plants");
    EXPECT_TRUE(bytes(file) == put) << "what was moved there was changed";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, their_mode) << "its mode was changed";
}

// The window closes while a reader elsewhere keeps the removed log from being folded: the close waits for the reader,
// saying so, and where it does not let go, writes the whole database out in the file's place; a second request to
// end cuts the wait short, but never the write. Where the folder no longer takes the file written out, it is saved
// in the default folder. Nothing committed is lost either way, and the reader reads on undisturbed.
TEST(DatabaseLog, TheCloseLosesNoCommitWhileAReaderHoldsUpTheFold) {
    enum class Then { lets_go, reads_on, asked_again, folder_opened };
    for (const auto then : { Then::lets_go, Then::reads_on, Then::asked_again, Then::folder_opened }) {
        SCOPED_TRACE(then == Then::lets_go ? "the reader ends while the close waits"
                : then == Then::reads_on   ? "the reader reads on"
                : then == Then::asked_again ? "asked to end again while it waits"
                                            : "the folder opened to all while it waits");
        const World world;
        fs::path file;
        Process program;
        // Its snapshot is older than the task that the start stores: the task lies in the log alone.
        sqlite3* reader = nullptr;
        // The file written out is held as the program's own before it stands at the path.
        const auto held = world.path("held");
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_NOTE_HELD", QString::fromStdString(held.string()));
        ASSERT_NO_FATAL_FAILURE(start_logged(
            world, file, program, [&](const fs::path& file) { reader = begin_reading(file); }, environment));
        fs::remove(file.string() + "-wal");
        ASSERT_EQ(first_line(*program, 30s), held_up(file));

        program->terminate();
        EXPECT_EQ(first_line(*program, 30s),
            "Database log of " + file.string()
                + " was removed while another program reads the file: Brindlow waits up to 10 s for it to stop "
                  "before it ends\n");
        if (then == Then::lets_go)
            end_reading(std::exchange(reader, nullptr));
        if (then == Then::folder_opened)
            fs::permissions(file.parent_path(), fs::perms::all);
        if (then == Then::asked_again || then == Then::folder_opened)
            program->terminate();
        const auto outcome = finish(*program, then == Then::asked_again ? 8s : 30s);
        EXPECT_TRUE(outcome.ended);
        const std::string written_out = "Database log of " + file.string()
            + " was removed while another program reads the file: the open database was written out in its place\n";
        if (then == Then::folder_opened) {
            EXPECT_EQ(outcome.status, 1);
            const auto copy = saved_as(outcome.errors);
            ASSERT_TRUE(copy) << outcome.errors;
            EXPECT_EQ(outcome.errors,
                "Database log of " + file.string() + " was removed while another program reads the file, and the "
                    + "database cannot be written out in its place (its folder " + file.parent_path().string()
                    + " can be written by other users); the open database was saved as " + copy->string()
                    + ": close that way to other users and then move it to " + file.string()
                    + ", or choose another path for it, to go on with it\n");
            EXPECT_EQ(copy->parent_path(), home_folder(world));
            EXPECT_EQ(query(*copy, "SELECT title FROM tasks"), "Water the plants");
            // Nothing of the user's stays where other users can write.
            for (const auto& entry : fs::directory_iterator(file.parent_path()))
                ADD_FAILURE() << entry.path() << " stays in the opened folder";
            end_reading(reader);
            continue;
        }
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, then == Then::lets_go ? begun(file) : written_out);
        EXPECT_EQ(bytes(held), then == Then::lets_go ? std::nullopt : std::optional<std::string>("held\n"));
        EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
        if (reader) {
            // Its snapshot is the file as it was.
            EXPECT_EQ(tasks_read(reader), "0");
            // Its index stays its own: another program's commit into the file written out, and the checkpoint after
            // it, go through an index of their own; the reader's next read still finds its file whole.
            EXPECT_EQ(query(file, "INSERT INTO preferences (key, value) VALUES ('note', 'kept'); "
                                  "SELECT count(*) FROM tasks"),
                "1");
            run(reader, "COMMIT; BEGIN");
            EXPECT_EQ(tasks_read(reader), "1");
            end_reading(reader);
        }
        EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    }
}

// As the close writes the database out, another program moves its own file onto the path: the moment the copy appears
// beside it, the moment the copy's own name goes once it was put at the path, or the moment after that name has gone,
// when the file at the path is the database's only name. The write-out never replaces that file, nor leaves its
// database without a name: the program ends with its database saved and named, and what the other put there stays
// as it was.
TEST(DatabaseLog, TheWriteOutNeverReplacesAFileMovedOntoThePath) {
    for (const char* moment : { "BRINDLOW_AFTER_COPY", "BRINDLOW_BEFORE_COPY_GOES", "BRINDLOW_AFTER_COPY_GOES" })
        for (const bool pipe : { false, true }) {
            SCOPED_TRACE(std::string(moment) + (pipe ? ", a named pipe" : ", another database"));
            const World world;
            fs::path file;
            Process program;
            const auto theirs = pipe ? world.path("theirs.pipe") : make_theirs(world.path("theirs"), false);
            if (pipe) {
                ASSERT_EQ(::mkfifo(theirs.c_str(), 0600), 0);
            }
            const auto put = pipe ? std::nullopt : bytes(theirs);
            const auto environment = moving_theirs(world, moment, theirs);
            sqlite3* reader = nullptr;
            file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
            make_database_with_routine(file);
            reader = begin_reading(file);
            program = start_on(file, environment);
            ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
            fs::remove(file.string() + "-wal");
            ASSERT_EQ(first_line(*program, 30s), held_up(file));

            program->terminate();
            first_line(*program, 30s);
            program->terminate(); // asked again: the close waits no longer
            const auto outcome = finish(*program, 30s);
            EXPECT_TRUE(outcome.ended);
            EXPECT_EQ(outcome.status, 1);
            const auto copy = saved_as(outcome.errors);
            ASSERT_TRUE(copy) << outcome.errors;
            EXPECT_EQ(outcome.errors,
                "Database log of " + file.string() + " was removed while another program reads the file, and the "
                    + "database cannot be written out in its place (" + (pipe ? "a named pipe" : "another file")
                    + " stands there now); the open database was saved as " + copy->string()
                    + ": move that file away and this one to " + file.string() + " to go on with it\n");
            EXPECT_EQ(query(*copy, "SELECT title FROM tasks"), "Water the plants");
            EXPECT_EQ(fs::symlink_status(file).type(), pipe ? fs::file_type::fifo : fs::file_type::regular);
            if (!pipe) {
                EXPECT_TRUE(bytes(file) == put) << "what was moved there was changed";
            }
            end_reading(reader);
        }
}

// Each time a reader elsewhere holds up the fold of a removed log, the program says so once: also where the time
// before ended with the file put back rather than folded.
TEST(DatabaseLog, EachHeldUpFoldIsSaid) {
    const World world;
    fs::path file;
    Process program;
    ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));
    sqlite3* reader = begin_reading(file);
    fs::remove(file.string() + "-wal");
    ASSERT_EQ(first_line(*program, 30s), held_up(file));
    fs::remove(file);
    ASSERT_EQ(first_line(*program, 30s),
        "Database file " + file.string() + " was removed: put back from the open database\n");
    end_reading(reader);

    // Another program commits into the new file's log and reads on.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // As any program does: the one put back may still hold a short lock as it readies the file.
    sqlite3_busy_timeout(other, 5000);
    run(other, "INSERT INTO preferences (key, value) VALUES ('note', 'kept'); BEGIN; SELECT count(*) FROM tasks");
    fs::remove(file.string() + "-wal");
    EXPECT_EQ(first_line(*program, 30s), held_up(file));
    run(other, "COMMIT");
    sqlite3_close(other);
    EXPECT_EQ(first_line(*program, 30s), begun(file));

    program.reset(); // SIGKILL
    EXPECT_EQ(query(file, "SELECT value FROM preferences WHERE key = 'note'"), "kept");
    EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
}


// A log and index that another hand puts at the paths of the running program's: a backup's, put back before its
// file, or any file moved onto the log. The program takes neither for its own: it folds its own log into its file,
// ends with one line and leaves what stands at the paths as it was.
TEST(DatabaseLog, ALogPutAtItsPathByAnotherHandIsLeftAsItIs) {
    {
        SCOPED_TRACE("a backup put back, its log and index first and its file 2.5 s later");
        const World world;
        fs::path file;
        Process program;
        ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));

        const auto backup = make_theirs(world.path("backup"), true);
        for (const char* suffix : { "-wal", "-shm" })
            fs::rename(backup.string() + suffix, file.string() + suffix);
        // Its file follows once the program has ended on the log.
        const auto outcome = finish(*program, 30s);
        fs::rename(backup, file);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, replaced(file));
        EXPECT_EQ(query(file, "SELECT count(*) FROM notes"), "300");
        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    }
    // What another hand moves there, and the line that says so.
    struct Case {
        const char* name;
        const char* suffix; // where it stands
        std::function<void(const fs::path& made)> make; // makes it at a path beside the world's folder
        std::string what; // as the line names it, and what stands there
        const char* removed = ""; // the suffix of the program's own file that goes too
        bool removed_first = false; // it goes before the other is moved there, else after
    };
    std::string notes;
    for (int i = 1; i <= 1000; ++i)
        notes += std::to_string(i) + "\n";
    const std::vector<Case> cases = {
        { "a text moved onto the log", "-wal", [&](const fs::path& made) { std::ofstream(made) << notes; },
            "Database log of {} was replaced by another file" },
        { "a named pipe moved onto the index", "-shm",
            [](const fs::path& made) { ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0); },
            "Database index of {} was replaced by a named pipe" },
        { "a folder moved onto the log", "-wal", [](const fs::path& made) { fs::create_directory(made); },
            "Database log of {} was replaced by a folder", "-wal", true },
        { "a rollback journal put beside, its log removed", "-journal",
            [&](const fs::path& made) { std::ofstream(made) << notes; },
            "Database file {} has a rollback journal beside it that Brindlow did not make", "-wal" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        fs::path file;
        Process program;
        ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));
        const fs::path put = file.string() + c.suffix;

        const auto made = world.path("made");
        c.make(made);
        const auto kind = fs::symlink_status(made).type();
        const auto before = kind == fs::file_type::regular ? bytes(made) : std::nullopt;
        if (*c.removed && c.removed_first)
            fs::remove(file.string() + c.removed);
        fs::rename(made, put);
        if (*c.removed && !c.removed_first)
            fs::remove(file.string() + c.removed);
        const auto outcome = finish(*program, 30s);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors,
            with_copy(c.what, file) + ": Brindlow ends without writing to it; move " + put.string()
                + " away before starting Brindlow again\n");
        EXPECT_EQ(fs::symlink_status(put).type(), kind);
        EXPECT_TRUE((kind == fs::file_type::regular ? bytes(put) : std::nullopt) == before) << "it was changed";
        // The task that the start stored in its log was folded into its file: the file alone holds it.
        fs::rename(put, made);
        EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    }
}

// The window closes moments after another hand put a file at a path: the close takes it as the running program does,
// ends with the same line and leaves the file as it is, so that the next start cannot take it for its own unawares.
// A close with nothing changed ends without a word, its log folded into its file.
TEST(DatabaseLog, TheCloseSaysAFilePutAtAPathJustBefore) {
    struct Case {
        const char* name;
        // Puts the file there; gives the line of the end, none for a plain close.
        std::function<std::string(const World&, const fs::path& file)> put;
        // The suffix of the path beside the file (empty: the file itself) of what must stay as it was put there.
        const char* kept;
    };
    const std::string notes = "Notes, not a log.\n";
    const std::vector<Case> cases = {
        { "nothing", [](const World&, const fs::path&) { return std::string(); }, nullptr },
        { "a text moved onto the log",
            [&](const World& world, const fs::path& file) {
                std::ofstream(world.path("notes.txt")) << notes;
                fs::rename(world.path("notes.txt"), file.string() + "-wal");
                return replaced(file);
            },
            "-wal" },
        { "another database moved over the file",
            [](const World& world, const fs::path& file) {
                fs::rename(make_theirs(world.path("theirs"), false), file);
                return "Database file " + file.string() + " was replaced by another file: Brindlow ends without "
                    + "writing to it; the open database was saved as {}: move that file away and this one to "
                    + file.string() + " to go on with it\n";
            },
            "" },
        // Following the advice would put the database where another user could take it away again, or over the
        // other file.
        { "another database moved over the file in a folder opened to all",
            [](const World& world, const fs::path& file) {
                fs::rename(make_theirs(world.path("theirs"), false), file);
                fs::permissions(file.parent_path(), fs::perms::all);
                return "Database file " + file.string() + " was replaced by another file: Brindlow ends without "
                    + "writing to it; the open database was saved as {}: close that way to other users and then move "
                    + "that file away and this one to " + file.string() + ", or choose another path for it, to go on "
                    + "with it\n";
            },
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        fs::path file;
        Process program;
        ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));
        const auto line = c.put(world, file);
        const auto put = c.kept ? bytes(file.string() + c.kept) : std::nullopt;
        program->terminate(); // as the close button closes the window
        const auto outcome = finish(*program, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, line.empty() ? 0 : 1);
        const auto copy = saved_as(outcome.errors);
        EXPECT_EQ(outcome.errors, copy ? with_copy(line, *copy) : line);
        if (copy) {
            EXPECT_EQ(query(*copy, "SELECT title FROM tasks"), "Water the plants");
        }
        if (c.kept) {
            EXPECT_TRUE(bytes(file.string() + c.kept) == put) << c.kept << " was changed";
            if (*c.kept)
                fs::rename(file.string() + c.kept, world.path("kept"));
        } else {
            EXPECT_FALSE(fs::exists(file.string() + "-wal"));
        }
        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
        if (std::string(c.name).starts_with("another database moved over the file"))
            EXPECT_EQ(query(file, "SELECT count(*) FROM notes"), "300");
        else
            EXPECT_EQ(query(file, "SELECT title FROM tasks"), "Water the plants");
    }
}

// Qt's objects are used only on Qt's threads, and only while its loop's dispatcher stands: Qt never says that one was
// used elsewhere. In the dark theme, under the renderer the program chooses and under OpenGL, at the ends where it did:
// a close as the window's close button closes it, once the start has drawn, and a close that writes the database out.
// Runs on an X server of its own.
TEST(QtThreads, NoObjectOfQtsIsUsedOffItsThreads) {
    if (!on_an_x_server())
        return;
    for (const char* renderer : { "", "opengl" })
        for (const bool written_out : { false, true }) {
            SCOPED_TRACE(std::string(*renderer ? renderer : "the renderer it chooses")
                + (written_out ? ", written out as it closes" : ", closed"));
            const World world;
            auto environment = on_this_x_server(world.environment(), renderer);
            fs::path file;
            Process program;
            sqlite3* reader = nullptr;
            ASSERT_NO_FATAL_FAILURE(start_logged(
                world, file, program,
                [&](const fs::path& file) {
                    EXPECT_EQ(query(file, "INSERT INTO preferences (key, value) VALUES ('theme', '2')"), "");
                    if (written_out)
                        reader = begin_reading(file);
                },
                environment));
            if (written_out) {
                fs::remove(file.string() + "-wal");
                ASSERT_EQ(first_line(*program, 30s), held_up(file));
            }
            program->terminate(); // as the close button closes the window
            // A second request cuts the wait for the reader short, never the write.
            if (written_out)
                program->terminate();
            const auto outcome = finish(*program, 30s);
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.errors.find(off_qts_threads), std::string::npos) << outcome.errors;
            if (written_out) {
                EXPECT_TRUE(outcome.errors.ends_with(" the open database was written out in its place\n"))
                    << outcome.errors;
            }
            if (reader)
                end_reading(reader);
        }
}

// Another database put in the place of the running program's file opens as it was put there afterwards: the
// program ends without leaving its own log and index at the path, and leaves those the other brought alone.
TEST(DatabaseLog, AReplacedFileOpensAsItWasPutThereAfterTheProgramEnds) {
    for (const bool logged : { false, true }) {
        SCOPED_TRACE(logged ? "with its own log and index" : "alone");
        const World world;
        fs::path file;
        Process program;
        ASSERT_NO_FATAL_FAILURE(start_logged(world, file, program));

        const auto theirs = make_theirs(world.path("theirs"), logged);
        for (const char* suffix : { "", "-wal", "-shm" })
            if (fs::exists(theirs.string() + suffix))
                fs::rename(theirs.string() + suffix, file.string() + suffix);
        const auto outcome = finish(*program, 30s);
        EXPECT_EQ(outcome.status, 1);
        const auto copy = saved_as(outcome.errors);
        ASSERT_TRUE(copy) << outcome.errors;
        EXPECT_EQ(outcome.errors,
            "Database file " + file.string() + " was replaced by another file: Brindlow ends without writing to it; "
                + "the open database was saved as " + copy->string() + ": move that file away and this one to "
                + file.string() + " to go on with it\n");
        for (const char* suffix : { "-wal", "-shm" })
            EXPECT_EQ(fs::exists(file.string() + suffix), logged) << suffix;
        EXPECT_EQ(query(*copy, "SELECT title FROM tasks"), "Water the plants");

        EXPECT_EQ(query(file, "SELECT count(*) FROM notes"), "300");
        EXPECT_EQ(query(file, "PRAGMA integrity_check"), "ok");
    }
}

} // namespace
