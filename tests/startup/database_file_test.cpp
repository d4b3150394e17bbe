#include "ends.h"
#include "left_out.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "tests/support/made_names.h"
#include "tests/support/sqlite_locks.h"
#include "tests/unprivileged/unprivileged.h"

#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

// A user that neither the tests nor the program run as.
constexpr uid_t stranger = 12345;

// Where a program that gives up its path saves the open database.
enum class Saved {
    no, // it needs not: every commit stands at the path
    beside, // in a new file beside the path
    home, // in the default folder under HOME: its own folder no longer takes it
};

// What the line says to do with the saved database: move it to the path; move what stands there away first; or,
// where another user could reach it at the path, not move it there before that is mended.
std::string move_it(const fs::path& file) {
    return "move it to " + file.string();
}
std::string move_away(const fs::path& file) {
    return "move that file away and this one to " + file.string();
}
std::string elsewhere(const fs::path& file) {
    return "close that way to other users and then move it to " + file.string() + ", or choose another path for it,";
}
// Where what other users could change on the way is not the user's to close.
std::string another_path(const fs::path&) {
    return "choose another path for it";
}

// What happens to the database file under the running program, and how the program must take it.
struct Case {
    const char* name;
    std::function<void(const World&, const fs::path& file)> act;
    // The line the program says (where it saves the database, up to what it says of that); it goes on running when it
    // has put the file back, else it ends with status 1.
    std::function<std::string(const fs::path& file)> line;
    bool put_back;
    // Where it is not put back: the file at the path that must stay byte for byte as it stands after `act`.
    const char* kept = "";
    Saved saved = Saved::no;
    // What the line says to do with the saved database.
    std::function<std::string(const fs::path& file)> advice = move_it;
};

// The end of the line where the program saved the open database as `copy`, and what to do with it.
std::string saved_line(const fs::path& copy, const std::string& advice) {
    return "; the open database was saved as " + copy.string() + ": " + advice + " to go on with it";
}

// Checks that the program's line names a new owner-only file in `folder` that holds every commit, and that it ends
// as `saved_line` says with `advice`; gives the file.
fs::path expect_saved(const std::string& errors, const std::string& line, const fs::path& folder,
    const fs::path& file, const std::string& advice) {
    const auto copy = saved_as(errors);
    EXPECT_TRUE(copy) << errors;
    if (!copy)
        return {};
    EXPECT_EQ(errors, line + saved_line(*copy, advice) + "\n");
    EXPECT_EQ(copy->parent_path(), folder);
    EXPECT_TRUE(copy->filename().string().starts_with(file.filename().string() + "-")) << *copy;
    EXPECT_EQ(fs::status(*copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(goal_names(*copy), std::vector<std::string> { goal_name });
    return *copy;
}

// Takes the folder away at once: the running program writes into it (its widget file), and removing it entry by
// entry could meet a file it wrote meanwhile and fail on a folder no longer empty.
void take_away(const World& world, const fs::path& folder) {
    const auto gone = world.path("gone");
    fs::rename(folder, gone);
    fs::remove_all(gone);
}

// Swaps the database's folder in one step for one that holds only other files beside the database's path, their
// names ending in `suffixes`, open to all and of `owner` where given: the program's tick cannot come between.
void swap_folder(const World& world, const fs::path& file, std::vector<const char*> suffixes, std::optional<uid_t> owner) {
    const auto staged = world.path("staged");
    fs::create_directory(staged);
    for (const char* suffix : suffixes) {
        const auto other = staged / (file.filename().string() + suffix);
        std::ofstream(other) << "Notes, not a log.\n";
        fs::permissions(other, fs::perms(0666));
        if (owner) {
            ASSERT_EQ(::chown(other.c_str(), *owner, *owner), 0);
        }
    }
    // The user's own folder, made by the user; another user's file in it stays theirs.
    unprivileged::hand_over(staged);
    const auto folder = file.parent_path();
    ASSERT_EQ(::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE), 0)
        << std::strerror(errno);
}

// The line where the file was put back beside other files that stand at the paths of its log or index.
std::string beside_another(const fs::path& file, std::vector<const char*> suffixes) {
    std::string standing = "another file stands at " + file.string() + suffixes.front();
    for (std::size_t i = 1; i < suffixes.size(); ++i)
        standing += " and another file at " + file.string() + suffixes[i];
    return "Database file " + file.string() + " was removed and put back from the open database, but " + standing
        + "; move " + (suffixes.size() > 1 ? "them" : "it") + " away before starting Brindlow again";
}

// A database of the program large enough (64 MB) that writing it out takes a while.
void make_large_database(const fs::path& file) {
    make_database(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TABLE ballast (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                  "i < 64) INSERT INTO ballast SELECT randomblob(1048576) FROM n",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// The program has begun to put the removed file back: it has removed its own log and index.
bool putting_back(const fs::path& file) {
    return wait_for(
        [&] { return !fs::exists(file.string() + "-wal") && !fs::exists(file.string() + "-shm"); }, 30s);
}

// The program, run as an ordinary user, finds out at its next tick, without an edit: a file removed is put back from
// its open database; another file in its place, or beside it where it cannot be put back, ends the program with one
// line before anything more is written, and the other file stays as it was.
TEST(DatabaseFile, TheProgramPutsBackARemovedFileAndNeverWritesOverAnother) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    std::vector<Case> cases = {
        { "folder removed",
            [](const World& world, const fs::path& file) { take_away(world, file.parent_path()); },
            [](const fs::path& file) { return "Database file " + file.string() + " was removed: put back from the open database"; },
            true },
        { "file alone removed, its log left",
            [](const World&, const fs::path& file) { fs::remove(file); },
            [](const fs::path& file) { return "Database file " + file.string() + " was removed: put back from the open database"; },
            true },
        { "file renamed away",
            [](const World& world, const fs::path& file) { fs::rename(file, world.path("moved.sqlite")); },
            [](const fs::path& file) { return "Database file " + file.string() + " was removed: put back from the open database"; },
            true },
        { "folder replaced by a plain file",
            [](const World& world, const fs::path& file) {
                // In one step: the program's tick cannot come between and make the folder again.
                const auto plain = world.path("plain");
                std::ofstream(plain) << "not a folder";
                ASSERT_EQ(::renameat2(AT_FDCWD, plain.c_str(), AT_FDCWD, file.parent_path().c_str(), RENAME_EXCHANGE), 0)
                    << std::strerror(errno);
                fs::remove_all(plain);
            },
            [](const fs::path& file) {
                return "Database file " + file.string()
                    + " was removed and cannot be put back: its folder cannot be made (Not a directory)";
            },
            false, "", Saved::home },
        { "file replaced by another database",
            [](const World& world, const fs::path& file) {
                make_database(world.path("theirs/brindlow.sqlite"));
                fs::rename(world.path("theirs/brindlow.sqlite"), file);
            },
            [](const fs::path& file) {
                return "Database file " + file.string()
                    + " was replaced by another file: Brindlow ends without writing to it";
            },
            false, "", Saved::beside, move_away },
        { "file replaced by a named pipe",
            [](const World& world, const fs::path& file) {
                ASSERT_EQ(::mkfifo(world.path("pipe").c_str(), 0600), 0);
                fs::rename(world.path("pipe"), file);
            },
            [](const fs::path& file) {
                return "Database file " + file.string()
                    + " was replaced by a named pipe: Brindlow ends without writing to it";
            },
            false, "", Saved::beside, move_away },
        { "folder swapped for one that holds another file at the log",
            [](const World& world, const fs::path& file) { swap_folder(world, file, { "-wal" }, std::nullopt); },
            [](const fs::path& file) { return beside_another(file, { "-wal" }); }, false, "-wal" },
        { "folder swapped for one that holds other files at the log and the index",
            [](const World& world, const fs::path& file) { swap_folder(world, file, { "-wal", "-shm" }, std::nullopt); },
            [](const fs::path& file) { return beside_another(file, { "-wal", "-shm" }); }, false, "-shm" },
    };
    LeftOut left_out;
    const char* strangers = "folder swapped for one that holds another user's index, open to all";
    if (::geteuid() == 0)
        cases.push_back({ strangers,
            [](const World& world, const fs::path& file) { swap_folder(world, file, { "-shm" }, stranger); },
            [](const fs::path& file) { return beside_another(file, { "-shm" }); }, false, "-shm" });
    else
        left_out.add(strangers, "only root can play another user here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        unprivileged::hand_over(world.root());
        auto program = start_on(file, world.environment(), true);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        c.act(world, file);
        const fs::path kept = file.string() + c.kept;
        const auto kind = fs::symlink_status(kept).type();
        const auto stands = kind == fs::file_type::regular ? bytes(kept) : std::nullopt;
        if (!c.put_back) {
            const auto outcome = finish(*program, 30s);
            EXPECT_TRUE(outcome.ended);
            EXPECT_FALSE(outcome.crashed);
            EXPECT_EQ(outcome.status, 1);
            if (c.saved == Saved::no)
                EXPECT_EQ(outcome.errors, c.line(file) + "\n");
            else
                expect_saved(outcome.errors, c.line(file),
                    c.saved == Saved::beside ? file.parent_path() : home_folder(world), file, c.advice(file));
            EXPECT_EQ(fs::symlink_status(kept).type(), kind);
            EXPECT_EQ(kind == fs::file_type::regular ? bytes(kept) : std::nullopt, stands);
            continue;
        }
        const auto errors = first_line(*program, 30s);
        ASSERT_EQ(program->state(), QProcess::Running) << errors;
        EXPECT_EQ(errors, c.line(file) + "\n");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(wait_for([&] { return fs::exists(file.parent_path() / "widget.json"); }, 30s));
        // The hold went with the file: a later start on it hands over.
        const auto again = start_again(file, world.environment(), true);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.errors, "");
        EXPECT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    }
    left_out.report();
}

// A file moved onto the log or index while the program writes the removed file out again from its open database (a
// backup's, put back by hand) stays as it is: the program takes it neither for its own nor away, puts its database
// back beside it with every commit, and ends with one line that says which file to move away first. Another database
// moved onto the path itself in that time stays too: the database written out stays beside it, and the line names it.
TEST(DatabaseFile, WhatArrivesWhileItIsPutBackStaysAsItIs) {
    for (const char* suffix : { "-wal", "-shm", "" }) {
        SCOPED_TRACE(*suffix ? suffix : "the file");
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        ASSERT_NO_FATAL_FAILURE(make_large_database(file));
        if (!*suffix)
            make_database(world.path("theirs/theirs.sqlite"));
        auto program = start_on(file, world.environment());
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        fs::remove(file);
        ASSERT_TRUE(putting_back(file));
        const auto moved = *suffix ? world.path("notes.txt") : world.path("theirs/theirs.sqlite");
        if (*suffix)
            std::ofstream(moved) << "Notes, not a log.\n";
        const auto put = bytes(moved);
        fs::rename(moved, file.string() + suffix);

        const auto outcome = finish(*program, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(bytes(file.string() + suffix) == put) << "what was moved there was changed";
        // Nothing is left of the copy but the file.
        const auto copy = *suffix ? file : saved_as(outcome.errors).value_or(file);
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            const auto name = entry.path().filename();
            EXPECT_TRUE(name == file.filename() || name == file.filename().string() + suffix || name == copy.filename()
                || name == "widget.json")
                << name;
        }
        if (*suffix) {
            EXPECT_EQ(outcome.errors, beside_another(file, { suffix }) + "\n");
            fs::rename(file.string() + suffix, world.path("notes.txt"));
            EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        } else {
            expect_saved(outcome.errors,
                "Database file " + file.string() + " was removed and cannot be put back: another file stands there now",
                file.parent_path(), file, move_away(file));
        }
    }
}

// Another database, made by a program other than this one.
void make_other_database(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('theirs')", nullptr, nullptr,
                  nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// A program that watches the folder moves a file of its own onto the path the moment the put back's link appears
// there: the program never takes it for its database, leaves it as it is, and ends with its own database saved beside
// the path, named in the line.
TEST(DatabaseFile, WhatIsMovedOntoThePathAsItIsPutBackIsNeverTakenForIt) {
    for (const bool pipe : { false, true }) {
        SCOPED_TRACE(pipe ? "a named pipe" : "another database");
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        const auto theirs = world.path("theirs.sqlite");
        if (pipe) {
            ASSERT_EQ(::mkfifo(theirs.c_str(), 0600), 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(make_other_database(theirs));
        }
        const auto put = pipe ? std::nullopt : bytes(theirs);
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_AFTER_LINK", QString::fromStdString(theirs.string()));
        auto program = start_on(file, environment);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        fs::remove(file);
        const auto outcome = finish(*program, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        expect_saved(outcome.errors,
            "Database file " + file.string() + " was removed and cannot be put back: "
                + (pipe ? "a named pipe" : "another file") + " stands there now",
            file.parent_path(), file, move_away(file));
        EXPECT_EQ(fs::symlink_status(file).type(), pipe ? fs::file_type::fifo : fs::file_type::regular);
        if (!pipe) {
            EXPECT_TRUE(bytes(file) == put) << "what was moved there was changed";
        }
        EXPECT_FALSE(fs::exists(file.string() + "-wal"));
        EXPECT_FALSE(fs::exists(file.string() + "-shm"));
    }
}

// Starts the program on `file` with the stand-in file system playing what `played` names, removes the file once the
// program shows its first day, and waits for the program to end.
Outcome removed_under(const World& world, const fs::path& file, const std::vector<std::pair<QString, QString>>& played) {
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    for (const auto& [name, value] : played)
        environment.insert(name, value);
    auto program = start_on(file, environment);
    if (program->state() != QProcess::Running) {
        ADD_FAILURE() << program->readAllStandardError().toStdString();
        return { false };
    }
    fs::remove(file);
    return finish(*program, 30s);
}

// The user's own program opens the database's folder to all at a moment while the program runs: just before the file
// or its log is removed; as the put back makes its copy there, puts it at the path, or makes its log; as the removed
// log is begun again; while it runs on; or just as the window closes. The look that finds it so (each of the put
// back's and the renewal's, every later one, the close's) never lets go of the database while it stands only where
// others can reach it: it saves it in the default folder, names it in one line, and leaves nothing of the user's in
// the opened folder, neither the database, its log, index or copy, nor the widget's file.
TEST(DatabaseFile, NothingOfTheUsersStaysInAFolderOpenedToOthers) {
    enum class Then { removed, log_removed, runs, closes };
    // Which look finds the folder open, as its line says.
    enum class Look { put_back, renewal, later };
    struct Moment {
        const char* name;
        Then then;
        // The moment at which the stand-in file system opens the folder; none: the test opens it itself, first.
        const char* opened_at;
        Look look;
    };
    const std::vector<Moment> moments = {
        { "just before the file is removed", Then::removed, nullptr, Look::put_back },
        { "as the put back makes its copy", Then::removed, "copy", Look::put_back },
        { "as the put back puts it at the path", Then::removed, "link", Look::put_back },
        { "as the put back makes its log", Then::removed, "log", Look::put_back },
        { "just before the log is removed", Then::log_removed, nullptr, Look::renewal },
        { "as the log is begun again", Then::log_removed, "log", Look::later },
        { "while it runs", Then::runs, nullptr, Look::later },
        { "as the window closes", Then::closes, nullptr, Look::later },
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        const World world;
        const auto folder = fs::weakly_canonical(world.root()) / "data";
        const auto file = folder / "brindlow.sqlite";
        make_database(file);
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        if (moment.opened_at)
            environment.insert("BRINDLOW_OPEN_FOLDER_AT", moment.opened_at);
        auto program = start_on(file, environment, true);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
        if (!moment.opened_at)
            fs::permissions(folder, fs::perms::all);
        if (moment.then == Then::removed)
            fs::remove(file);
        if (moment.then == Then::log_removed)
            fs::remove(file.string() + "-wal");
        if (moment.then == Then::closes)
            program->terminate();
        const auto outcome = finish(*program, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        const std::string open = ": its folder " + folder.string() + " can be written by other users";
        const std::string standing = "Database file " + file.string() + " stands where other users can reach it" + open;
        std::string line = moment.look == Look::put_back
            ? "Database file " + file.string() + " was removed and cannot be put back" + open
            : moment.look == Look::renewal
            ? "Database log of " + file.string() + " was removed and cannot be made again" + open
            : standing;
        // Opened here before the removal: a tick between the two finds the file still standing in the opened folder,
        // and saves the database all the same.
        if (!moment.opened_at && outcome.errors.starts_with(standing))
            line = standing;
        expect_saved(outcome.errors, line, home_folder(world), file, elsewhere(file));
        for (const auto& entry : fs::directory_iterator(folder))
            ADD_FAILURE() << entry.path() << " stays in the opened folder";
    }
}

// The database file, or its folder, removed at a moment of the start after SQLite has opened it: the start takes it as
// the running program does, puts it back from the file it has open, and goes on there, holding it as in use.
TEST(DatabaseFile, AFileRemovedWhileItStartsIsPutBack) {
    struct Moment {
        const char* name;
        const char* at; // the side file whose first opening is the moment
        bool folder;
        bool rollback; // a file in the rollback journal's mode, which the start switches
    };
    const std::vector<Moment> moments = {
        { "as it writes into a rollback journal", "-journal", false, true },
        { "its folder, as it writes into a rollback journal", "-journal", true, true },
        { "as it opens the log", "-wal", false, false },
        { "its folder, as it opens the log", "-wal", true, false },
        { "as it opens the index", "-shm", false, false },
        { "its folder, as it opens the index", "-shm", true, false },
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        if (moment.rollback) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_REMOVE_AT", moment.at);
        if (moment.folder)
            environment.insert("BRINDLOW_REMOVE_FOLDER", "1");
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
        auto program = start(environment);

        const auto errors = first_line(*program, 30s);
        ASSERT_EQ(program->state(), QProcess::Running) << errors;
        EXPECT_EQ(errors, "Database file " + file.string() + " was removed: put back from the open database\n");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        EXPECT_TRUE(wait_for([&] { return fs::exists(file.parent_path() / "widget.json"); }, 30s));
        // Readied again there without letting go of the locks by which SQLite tells other programs it is in use.
        for (const auto& lock : test_support::sqlite_locks_in_use) {
            SCOPED_TRACE(lock.name);
            EXPECT_EQ(test_support::lock_holder(file.string(), lock), program->processId());
        }
        program->terminate();
        const auto outcome = finish(*program, 30s);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, "");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    }
}

// Requests to end that come while the removed file is written out again do not cut that short: the file is put back
// whole, and the program then closes as asked.
TEST(DatabaseFile, RequestsToEndWhileItPutsBackLoseNothing) {
    const World world;
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    ASSERT_NO_FATAL_FAILURE(make_large_database(file));
    auto program = start_on(file, world.environment());
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

    fs::remove(file);
    ASSERT_TRUE(putting_back(file));
    program->terminate();
    // The second only once the program has taken the first: two sent at once arrive as one.
    ASSERT_TRUE(wait_for([&] { return !signal_pending(*program, SIGTERM); }, 10s));
    program->terminate();
    const auto outcome = finish(*program, 60s);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "Database file " + file.string() + " was removed: put back from the open database\n");
    EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
}

// Where the open database can be saved nowhere (its folder open to other users, and the default folder impossible to
// make), the program says so once and keeps it open, also when asked to end: the next look after the folder is
// closed again puts it back.
TEST(DatabaseFile, KeepsTheDatabaseOpenWhereItCanBeSavedNowhere) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    for (const bool asked_to_end : { false, true }) {
        SCOPED_TRACE(asked_to_end ? "asked to end meanwhile" : "running");
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        std::ofstream(world.path("home/Library")) << "not a folder";
        unprivileged::hand_over(world.root());
        auto program = start_on(file, world.environment(), true);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        fs::permissions(file.parent_path(), fs::perms::all);
        fs::remove(file);
        EXPECT_EQ(first_line(*program, 30s),
            "Database file " + file.string() + " was removed and cannot be put back: its folder "
                + file.parent_path().string() + " can be written by other users; nor can the open database be saved (in "
                + home_folder(world).string()
                + ": its folder cannot be made (Not a directory)): Brindlow keeps it open and tries again\n");
        // Asked to end, it says that it waits for the save, with its window kept.
        if (asked_to_end) {
            program->terminate();
            EXPECT_EQ(first_line(*program, 10s),
                "Brindlow keeps its window open and ends once the open database is put back or saved\n");
        }
        // Said once, and the program stays.
        EXPECT_EQ(first_line(*program, 3s), "");
        ASSERT_EQ(program->state(), QProcess::Running);

        fs::permissions(file.parent_path(), fs::perms::owner_all);
        EXPECT_EQ(first_line(*program, 30s),
            "Database file " + file.string() + " was removed: put back from the open database\n");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        if (!asked_to_end)
            program->terminate();
        const auto outcome = finish(*program, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, "");
    }
}

// On a disk with less free space than the database takes, no copy of it is begun (a copy would fill the disk, then
// go): the program says once that it can save it nowhere, keeps it open, and puts the file back as soon as there is
// room again.
TEST(DatabaseFile, BeginsNoCopyWhereTheDiskHasNoRoomForIt) {
    const World world;
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database(file);
    const auto flag = file.parent_path() / "full";
    auto program = start_on(file, full_while(world, flag));
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

    const auto size = fs::file_size(file);
    corner(file, flag);
    // The free space found changes from try to try; the line is said once all the same.
    const auto line = first_line(*program, 30s);
    const auto full = "its disk is full (the database needs " + std::to_string(size) + " bytes, ";
    EXPECT_TRUE(line.starts_with("Database file " + file.string() + " was removed and cannot be put back: " + full))
        << line;
    EXPECT_NE(line.find("; nor can the open database be saved (in " + home_folder(world).string() + ": " + full),
        std::string::npos)
        << line;
    EXPECT_TRUE(line.ends_with(" are free)): Brindlow keeps it open and tries again\n")) << line;
    EXPECT_EQ(first_line(*program, 4s), "");
    ASSERT_EQ(program->state(), QProcess::Running);
    for (const auto& folder : { file.parent_path(), home_folder(world) })
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().starts_with("brindlow.sqlite")) << entry.path();

    fs::remove(flag);
    EXPECT_EQ(first_line(*program, 30s),
        "Database file " + file.string() + " was removed: put back from the open database\n");
    EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    program->terminate();
    const auto outcome = finish(*program, 30s);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
}

// While the open database stands in the program alone and can be saved nowhere, no way to end the program that it can
// see ends it: requests to end, one after another, and a standard error that nobody reads any more. Once the disk has
// room, the file is put back with every row, and the program ends as asked.
TEST(DatabaseFile, NoRequestToEndLosesADatabaseThatCanBeSavedNowhere) {
    struct Case {
        const char* name;
        std::vector<int> requests; // signals sent one after another
        bool unread = false; // its standard error a pipe whose reader has gone
    };
    const std::vector<Case> cases = {
        { "SIGHUP, as its terminal closes", { SIGHUP } },
        { "SIGQUIT", { SIGQUIT } },
        { "SIGINT, then SIGHUP", { SIGINT, SIGHUP } },
        { "SIGTERM, then SIGQUIT", { SIGTERM, SIGQUIT } },
        { "SIGTERM, its standard error read by nobody", { SIGTERM }, true },
    };
    struct Run {
        World world;
        fs::path file;
        fs::path flag;
        Process program;
    };
    // All at once: each waits a while.
    std::vector<std::unique_ptr<Run>> runs;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        auto run = std::make_unique<Run>();
        run->file = fs::weakly_canonical(run->world.root()) / "data" / "brindlow.sqlite";
        run->flag = run->file.parent_path() / "full";
        make_database(run->file);
        run->program = start_on(run->file, full_while(run->world, run->flag), false, one.unread);
        ASSERT_EQ(run->program->state(), QProcess::Running) << run->program->readAllStandardError().toStdString();
        runs.push_back(std::move(run));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& run = *runs[i];
        corner(run.file, run.flag);
        if (!cases[i].unread) {
            EXPECT_TRUE(first_line(*run.program, 30s).ends_with(": Brindlow keeps it open and tries again\n"));
        }
        for (const int signal : cases[i].requests) {
            ASSERT_EQ(::kill(static_cast<pid_t>(run.program->processId()), signal), 0);
            // The next only once the program has taken this one.
            ASSERT_TRUE(wait_for([&] { return !signal_pending(*run.program, signal); }, 10s));
        }
    }
    // Said once, that the close waits for the save, and every program stays.
    std::this_thread::sleep_for(3s);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& run = *runs[i];
        EXPECT_FALSE(run.program->waitForFinished(100));
        if (!cases[i].unread) {
            EXPECT_EQ(run.program->readAllStandardError().toStdString(),
                "Brindlow keeps its window open and ends once the open database is put back or saved\n");
        }
        fs::remove(run.flag);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& run = *runs[i];
        const auto outcome = finish(*run.program, 60s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 0);
        if (!cases[i].unread) {
            EXPECT_EQ(
                outcome.errors, "Database file " + run.file.string() + " was removed: put back from the open database\n");
        }
        EXPECT_EQ(goal_names(run.file), std::vector<std::string> { goal_name });
    }
}

// Its display gone (the X server ends its connection, as when the server ends) while the open database stands in the
// program alone and can be saved nowhere: the program says that it runs on, puts the file back with every row once
// the disk has room, and only then ends as the toolkit ends it. Under either renderer, and under OpenGL also where a
// frame meets the loss first, through Xlib in its swap, and then goes on asking the X server: a frame that the UI
// thread waits for (one of an expose). Runs on an X server of its own.
TEST(DatabaseFile, ALostDisplayWaitsUntilTheDatabaseIsPutBack) {
    if (!on_an_x_server())
        return;
    struct Case {
        const char* name;
        const char* renderer; // QSG_RHI_BACKEND; empty: the renderer it chooses
        bool frame_first = false;
    };
    const std::vector<Case> cases = {
        { "the renderer it chooses", "" },
        { "OpenGL", "opengl" },
        { "OpenGL, in the middle of a frame", "opengl", true },
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        const auto flag = file.parent_path() / "full";
        const auto trigger = world.path("lose");
        make_database(file);
        auto environment = on_this_x_server(full_while(world, flag), one.renderer);
        if (one.frame_first) {
            environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + END_LIBRARY);
            environment.insert("BRINDLOW_END", "display");
            environment.insert("BRINDLOW_END_WHEN", QString::fromStdString(trigger.string()));
        }
        auto program = start_on(file, environment);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
        corner(file, flag);
        EXPECT_TRUE(first_line(*program, 30s).ends_with(": Brindlow keeps it open and tries again\n"));

        // Where a frame meets the loss first: as it swaps, the next frame is held.
        if (one.frame_first) {
            std::ofstream(trigger) << "lose";
            ASSERT_TRUE(expose(program->processId()));
            ASSERT_TRUE(wait_for([&] { return fs::exists(trigger.string() + ".ending"); }, 30s));
        }
        ASSERT_TRUE(break_display(program->processId()));
        fs::remove(trigger);
        // The toolkit's line, then the program's own that it runs on; nothing more while it waits.
        constexpr const char* runs_on
            = "The display is gone: Brindlow runs on until the open database is put back or saved\n";
        const auto errors = said_until(*program, runs_on, 30s);
        EXPECT_TRUE(errors.starts_with("The X11 connection broke")) << errors;
        EXPECT_TRUE(errors.ends_with(runs_on)) << errors;
        ASSERT_FALSE(program->waitForFinished(2000)) << program->readAllStandardError().toStdString();

        fs::remove(flag);
        const auto outcome = finish(*program, 60s);
        EXPECT_TRUE(outcome.ended) << outcome.errors;
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, "Database file " + file.string() + " was removed: put back from the open database\n");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    }
}

// On a file system that keeps no second links, the removed file is put back by a rename that replaces nothing; where
// it has neither (exFAT through FUSE), as a new file made at the path, into which the database is copied: the program
// goes on there, and nothing is left beside it.
TEST(DatabaseFile, PutsItBackWithoutSecondLinks) {
    for (const bool rename_too : { false, true }) {
        SCOPED_TRACE(rename_too ? "nor renames that replace nothing" : "no second links");
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_REFUSE_LINK", "1");
        if (rename_too)
            environment.insert("BRINDLOW_REFUSE_NOREPLACE", "1");
        auto program = start_on(file, environment);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        fs::remove(file);
        const auto errors = first_line(*program, 30s);
        ASSERT_EQ(program->state(), QProcess::Running) << errors;
        EXPECT_EQ(errors, "Database file " + file.string() + " was removed: put back from the open database\n");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(file.filename().string() + "-")
                && entry.path().string() != file.string() + "-wal" && entry.path().string() != file.string() + "-shm")
                << entry.path();
        program->terminate();
        const auto outcome = finish(*program, 30s);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, "");
    }
}

// What another user makes at `made` in a folder that everyone may write: a folder of theirs open to all, or a link of
// theirs to such a folder of theirs ("theirs" in the world).
void make_their_folder(const World&, const fs::path& made) {
    fs::create_directory(made);
    fs::permissions(made, fs::perms::all);
    ASSERT_EQ(::chown(made.c_str(), stranger, stranger), 0);
}
void make_their_link(const World& world, const fs::path& made) {
    fs::create_directory_symlink(world.path("theirs"), made);
    ASSERT_EQ(::lchown(made.c_str(), stranger, stranger), 0);
}

// Runs the program as an ordinary user on `file`, whose folder lies in a folder that everyone may write, with the
// stand-in file system playing `played` and pausing at the moment `pause` names; removes the file, and once the
// program pauses moves the folder to `moved` and has `make` put another user's at its name; then lets the program go on
// and waits for it to end.
Outcome swapped_while_paused(const World& world, const fs::path& file, const char* pause,
    const std::vector<std::pair<QString, QString>>& played, void (*make)(const World&, const fs::path&),
    const fs::path& moved) {
    const auto folder = file.parent_path();
    make_database(file);
    const auto paused = world.path("paused");
    unprivileged::hand_over(world.root());
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert(pause, QString::fromStdString(paused.string()));
    for (const auto& [name, value] : played)
        environment.insert(name, value);
    auto program = start_on(file, environment, true);
    if (program->state() != QProcess::Running) {
        ADD_FAILURE() << program->readAllStandardError().toStdString();
        return { false };
    }
    fs::remove(file);
    if (!wait_for([&] { return fs::exists(paused); }, 30s)) {
        ADD_FAILURE() << "the program never paused";
        return { false };
    }
    fs::rename(folder, moved);
    make(world, folder);
    fs::remove(paused);
    return finish(*program, 30s);
}

// The database's folder lies in a folder that everyone may write, as under /tmp. As the program makes its copy there
// to put the file back, or is about to put the copy at the path, the folder goes and another user makes one at its
// name, open to all: the program puts nothing into it, saves its database where no other user reaches it, and, as that
// folder is not the user's to close, advises another path.
TEST(DatabaseFile, PutsNothingBackIntoAFolderAnotherUserMadeMeanwhile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can play another user here";
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    for (const char* moment : { "BRINDLOW_PAUSE_AT_COPY", "BRINDLOW_PAUSE_AT_LINK" }) {
        SCOPED_TRACE(moment);
        const World world;
        const auto shared = folder_open_to_all(world);
        const auto folder = shared / "data";
        const auto file = folder / "brindlow.sqlite";
        const auto outcome = swapped_while_paused(world, file, moment, {}, make_their_folder, shared / "gone");
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        // Why it cannot be put back is said as the step that met the change says it.
        const auto copy = saved_as(outcome.errors);
        ASSERT_TRUE(copy) << outcome.errors;
        EXPECT_TRUE(outcome.errors.starts_with("Database file " + file.string() + " was removed and cannot be put back: "))
            << outcome.errors;
        EXPECT_TRUE(outcome.errors.ends_with(saved_line(*copy, another_path(file)) + "\n")) << outcome.errors;
        EXPECT_EQ(copy->parent_path(), home_folder(world));
        EXPECT_EQ(goal_names(*copy), std::vector<std::string> { goal_name });
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// Where the file system has neither second links nor renames that replace nothing, the file put back is made anew at
// the path and the database copied into it: a file that another program moves there a moment before is never opened
// and written over, and a copy that does not read back as it was written is never taken for the database. Either way
// the program ends with its database saved beside the path and named.
TEST(DatabaseFile, PutsBackWithoutLinksOnlyAFileItMadeAndReadBack) {
    for (const bool spoiled : { false, true }) {
        SCOPED_TRACE(spoiled ? "a copy that reads back otherwise" : "another file moved onto the path");
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        const auto theirs = world.path("theirs.sqlite");
        ASSERT_NO_FATAL_FAILURE(make_other_database(theirs));
        const auto put = bytes(theirs);
        const auto outcome = removed_under(world, file,
            { { "BRINDLOW_REFUSE_LINK", "1" }, { "BRINDLOW_REFUSE_NOREPLACE", "1" },
                spoiled ? std::pair<QString, QString> { "BRINDLOW_SPOIL_COPY_TO", QString::fromStdString(file.string()) }
                        : std::pair<QString, QString> { "BRINDLOW_AFTER_NOREPLACE", QString::fromStdString(theirs.string()) } });
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        const std::string failed = "Database file " + file.string() + " was removed and cannot be put back: ";
        if (spoiled) {
            expect_saved(outcome.errors,
                failed + "its folder takes neither a second link nor a rename that replaces nothing (Invalid argument), "
                    + "and the copy made there failed (Input/output error)",
                file.parent_path(), file, move_it(file));
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        } else {
            expect_saved(outcome.errors, failed + "another file stands there now", file.parent_path(), file,
                move_away(file));
            EXPECT_TRUE(bytes(file) == put) << "what was moved there was changed";
        }
    }
}

// A copy whose commit fails midway leaves its rollback journal beside it: the failed try removes it with the copy, so
// that nothing of it stays beside the path, and the database is saved in the default folder.
TEST(DatabaseFile, AFailedCopyLeavesNothingBeside) {
    const World world;
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database(file);
    const auto outcome = removed_under(world, file, { { "BRINDLOW_KEEP_JOURNAL", "1" } });
    EXPECT_EQ(outcome.status, 1);
    const auto copy = saved_as(outcome.errors);
    ASSERT_TRUE(copy) << outcome.errors;
    EXPECT_EQ(copy->parent_path(), home_folder(world));
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(file.filename().string() + "-")) << entry.path();
}

// The folder is synced once the file is put back in it, before the program opens the file there again: a power cut
// then cannot take the file's new name away with the commits that follow.
TEST(DatabaseFile, SyncsTheFolderOfTheFilePutBack) {
    const World world;
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database(file);
    const auto notes = world.path("notes");
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert("BRINDLOW_NOTE", QString::fromStdString(notes.string()));
    auto program = start_on(file, environment);
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    fs::remove(notes);

    fs::remove(file);
    EXPECT_EQ(first_line(*program, 30s), "Database file " + file.string() + " was removed: put back from the open database\n");
    std::ifstream read(notes);
    std::vector<std::string> lines;
    for (std::string line; std::getline(read, line);)
        lines.push_back(line);
    const auto linked = std::find(lines.begin(), lines.end(), "link " + file.string());
    ASSERT_NE(linked, lines.end()) << testing::PrintToString(lines);
    const auto logged = std::find(linked, lines.end(), "log " + file.string() + "-wal");
    EXPECT_NE(std::find(linked, logged, "sync " + file.parent_path().string()), logged) << testing::PrintToString(lines);
}

// The database's folder lies in a folder that everyone may write, as under /tmp. It goes, and another user puts
// something of theirs at its name in the same instant (the two swapped at once): the program never puts the file back
// into it, nor through it, and saves the open database in the default folder under its home before it ends with one
// line.
TEST(DatabaseFile, NeverPutsItBackIntoWhatAnotherUserMade) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can play another user here";
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    struct Case {
        const char* name;
        std::function<void(const World&, const fs::path& made)> make; // what the other user makes at `made`
        std::function<std::string(const fs::path& folder)> why; // why the file cannot be put back
        std::function<std::string(const fs::path& folder)> open; // how the way reaches other users
    };
    const std::vector<Case> cases = {
        { "a link to a folder of theirs", make_their_link,
            [](const fs::path& folder) {
                return "its folder cannot be made (the link " + folder.string() + " on its way belongs to another user)";
            },
            [](const fs::path& folder) { return "the link " + folder.string() + " on its way belongs to another user"; } },
        { "a folder of theirs open to all", make_their_folder,
            [](const fs::path& folder) { return "its folder " + folder.string() + " can be written by other users"; },
            [](const fs::path& folder) { return "its folder " + folder.string() + " can be written by other users"; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto shared = folder_open_to_all(world);
        ASSERT_NO_FATAL_FAILURE(make_their_folder(world, world.path("theirs")));
        const auto folder = shared / "data";
        const auto file = folder / "brindlow.sqlite";
        make_database(file);
        unprivileged::hand_over(world.root());
        auto program = start_on(file, world.environment(), true);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        c.make(world, shared / "made");
        ASSERT_EQ(::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (shared / "made").c_str(), RENAME_EXCHANGE), 0)
            << std::strerror(errno);
        fs::remove_all(shared / "made");
        const auto outcome = finish(*program, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        // A look that found the file standing just before the swap meets the way through what they put there
        // next, before the file's removal: the database goes where only the user reaches it all the same.
        const std::string named = "Database file " + file.string();
        const auto line = outcome.errors.starts_with(named + " stands where")
            ? named + " stands where other users can reach it: " + c.open(folder)
            : named + " was removed and cannot be put back: " + c.why(folder);
        expect_saved(outcome.errors, line, home_folder(world), file, another_path(file));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_TRUE(fs::is_empty(world.path("theirs")));
    }
}

// The database's folder lies in a folder that everyone may write, as under /tmp. The program has found the folder
// closed and is about to put the file back: it has not yet made its copy there, or (on a file system with neither
// second links nor renames that replace nothing) it is about to make the file anew at the path. In that moment the
// folder is moved away, and another user puts a folder of theirs open to all at its name, or a link to one. Nothing of
// the database ever lands in what they put there: the program works on in the folder it looked at, says that it was
// moved away, and ends with its database saved in the default folder; no copy is left behind in the folder moved.
TEST(DatabaseFile, NothingLandsInWhatAnotherUserPutsAtTheFolderAfterItsLook) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can play another user here";
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    struct Moment {
        const char* name;
        const char* pause;
        bool links; // the file system keeps second links
    };
    const Moment moments[] = {
        { "before the copy is made", "BRINDLOW_PAUSE_BEFORE_COPY", true },
        { "before the file is made anew at the path", "BRINDLOW_PAUSE_AT_LINK", false },
    };
    const std::pair<const char*, void (*)(const World&, const fs::path&)> theirs[] = {
        { "a folder of theirs open to all", make_their_folder },
        { "a link to a folder of theirs", make_their_link },
    };
    for (const auto& moment : moments)
        for (const auto& [what, make] : theirs) {
            SCOPED_TRACE(std::string(moment.name) + ", " + what);
            const World world;
            const auto shared = folder_open_to_all(world);
            ASSERT_NO_FATAL_FAILURE(make_their_folder(world, world.path("theirs")));
            const auto folder = shared / "data";
            const auto file = folder / "brindlow.sqlite";
            const auto moved = shared / "moved";
            const auto outcome = swapped_while_paused(world, file, moment.pause,
                moment.links ? std::vector<std::pair<QString, QString>> {}
                             : std::vector<std::pair<QString, QString>> { { "BRINDLOW_REFUSE_LINK", "1" },
                                 { "BRINDLOW_REFUSE_NOREPLACE", "1" } },
                make, moved);
            EXPECT_TRUE(outcome.ended);
            EXPECT_FALSE(outcome.crashed);
            EXPECT_EQ(outcome.status, 1);
            expect_saved(outcome.errors,
                "Database file " + file.string() + " was removed and cannot be put back: its folder " + folder.string()
                    + " was moved away meanwhile",
                home_folder(world), file, another_path(file));
            EXPECT_TRUE(fs::is_empty(folder));
            EXPECT_TRUE(fs::is_empty(world.path("theirs")));
            for (const auto& entry : fs::directory_iterator(moved))
                EXPECT_FALSE(entry.path().filename().string().starts_with(file.filename().string())) << entry.path();
        }
}

// The folder goes while the program writes its copy there to put the file back: moved away with another made at its
// name, or removed with everything in it. The line says that the folder was moved away, not what the disk said of the
// copy's files that went with it, and the database is saved in the default folder.
TEST(DatabaseFile, AFolderThatGoesDuringTheCopyIsSaidToHaveGone) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    const std::pair<const char*, void (*)(const World&, const fs::path&)> ways[] = {
        { "moved away, another made at its name",
            [](const World&, const fs::path& made) {
                fs::create_directory(made);
                fs::permissions(made, fs::perms::owner_all);
                unprivileged::hand_over(made);
            } },
        { "removed", [](const World& world, const fs::path&) { fs::remove_all(world.path("moved")); } },
    };
    for (const auto& [way, make] : ways) {
        SCOPED_TRACE(way);
        const World world;
        const auto folder = fs::weakly_canonical(world.root()) / "data";
        const auto file = folder / "brindlow.sqlite";
        const auto outcome = swapped_while_paused(world, file, "BRINDLOW_PAUSE_AT_COPY", {}, make, world.path("moved"));
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        expect_saved(outcome.errors,
            "Database file " + file.string() + " was removed and cannot be put back: its folder " + folder.string()
                + " was moved away meanwhile",
            home_folder(world), file, move_it(file));
    }
}

// The user moves the folder of the file away just as the program puts the file back into it, and makes a new one at its
// name: the program says that the folder was moved away, saves the database in the default folder, and leaves nothing
// unnamed in the folder moved, neither the file put there nor its copy.
TEST(DatabaseFile, NothingIsLeftUnnamedInAFolderMovedAwayAsItIsPutBack) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    for (const bool links : { true, false }) {
        SCOPED_TRACE(links ? "as a second link" : "made anew");
        const World world;
        const auto folder = fs::weakly_canonical(world.root()) / "data";
        const auto file = folder / "brindlow.sqlite";
        const auto moved = fs::weakly_canonical(world.root()) / "moved";
        const auto outcome = swapped_while_paused(world, file, "BRINDLOW_PAUSE_AT_LINK",
            links ? std::vector<std::pair<QString, QString>> {}
                  : std::vector<std::pair<QString, QString>> { { "BRINDLOW_REFUSE_LINK", "1" },
                      { "BRINDLOW_REFUSE_NOREPLACE", "1" } },
            [](const World&, const fs::path& made) {
                fs::create_directory(made);
                fs::permissions(made, fs::perms::owner_all);
                unprivileged::hand_over(made);
            },
            moved);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        expect_saved(outcome.errors,
            "Database file " + file.string() + " was removed and cannot be put back: its folder " + folder.string()
                + " was moved away meanwhile",
            home_folder(world), file, move_it(file));
        for (const auto& entry : fs::directory_iterator(moved))
            EXPECT_FALSE(entry.path().filename().string().starts_with(file.filename().string())) << entry.path();
    }
}

} // namespace

// A first start on a folder that lies in a folder everyone may write, as under /tmp. In the moment after the program
// looked at the folder and before it makes the database file, the folder is moved away and another user puts a folder
// of theirs, open to all, at its name: the file, its journal, log and index are made in the folder looked at, where
// the migrated database stays, and nothing at all lands in theirs; the program, whose path no longer leads to its
// file, ends with its database saved where no other user reaches it.
TEST(DatabaseFile, AFirstStartMakesNothingInAFolderPutAtItsNameAfterItsLook) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can play another user here";
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    const World world;
    const auto shared = fs::weakly_canonical(folder_open_to_all(world));
    const auto folder = shared / "data";
    const auto moved = shared / "moved";
    const auto file = folder / "brindlow.sqlite";
    fs::create_directory(folder);
    const auto paused = world.path("paused");
    unprivileged::hand_over(world.root());
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert("BRINDLOW_PAUSE_AT_MAKE", QString::fromStdString(paused.string()));
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    auto program = start(environment, true);
    ASSERT_TRUE(wait_for([&] { return fs::exists(paused); }, 30s)) << "the program never paused";
    fs::rename(folder, moved);
    ASSERT_NO_FATAL_FAILURE(make_their_folder(world, folder));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0) << std::strerror(errno);
    fs::remove(paused);
    const auto outcome = finish(*program, 30s);
    EXPECT_EQ(test_support::made_names(watch, folder), std::vector<std::string> {});
    ::close(watch);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(goal_names(moved / "brindlow.sqlite"), std::vector<std::string> {}) << outcome.errors;
    // Its first refresh cannot write the widget file into their folder, and the end that this takes saves the
    // database first.
    const auto copy = saved_as(outcome.errors);
    ASSERT_TRUE(copy) << outcome.errors;
    const std::string theirs = "its folder " + folder.string() + " can be written by other users";
    EXPECT_EQ(outcome.errors,
        "Failed to write " + (folder / "widget.json").string() + ": " + theirs + "\nDatabase file " + file.string()
            + " was removed and cannot be put back: " + theirs + saved_line(*copy, another_path(file)) + "\n");
    EXPECT_EQ(copy->parent_path(), home_folder(world));
    EXPECT_EQ(goal_names(*copy), std::vector<std::string> {});
}

// Another database of the program's own kind, as another setup of it left it: 50 tasks of a day long past, readable
// by all (0644); with `logged`, the tasks lie in its log, beside it with its index, as copies taken while it is open.
void make_their_database(const fs::path& file, bool logged) {
    const auto kept = file.parent_path() / "kept" / file.filename();
    ASSERT_NO_FATAL_FAILURE(make_database(kept));
    {
        auto connection = database::manager::open(kept.string());
        ASSERT_TRUE(connection) << connection.error().message;
        auto stored = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
            for (int i = 0; i < 50; ++i) {
                auto task
                    = models::Task::make(goal_id, "Their task " + std::to_string(i), *shared::parse_day("2020-01-06"));
                task.position = i;
                if (auto done = database::statements::task_replace(c, task); !done)
                    return done.error();
            }
            return {};
        });
        ASSERT_TRUE(stored) << stored.error().message;
        if (logged)
            for (const char* suffix : { "", "-wal", "-shm" })
                fs::copy_file(kept.string() + suffix, file.string() + suffix);
    }
    if (!logged)
        fs::rename(kept, file);
    fs::remove_all(kept.parent_path());
    for (const char* suffix : { "", "-wal", "-shm" })
        if (fs::exists(file.string() + suffix))
            fs::permissions(file.string() + suffix, fs::perms(0644));
}

// A first start on an empty folder, run as an ordinary user, whose own other program moves another database onto the
// path at a moment of the start before it has written anything: the moment the file is made (a program waiting for it
// with inotify; also with that database's log and index, which hold its last commits), as SQLite opens it, as the log
// or the index is first made beside it, on a full disk as it is made, and as the start fails on a full disk. The start
// never takes that database for its own: it stays byte for byte with its log and index, their mode too, with nothing
// of this program's beside them; one line says that another file took the place of the one it made, and it ends
// with 1.
TEST(DatabaseFile, AFirstStartNeverTakesAFileMovedOntoItsPathForItsOwn) {
    struct Moment {
        const char* name;
        // The stand-in's moment at which their file is moved onto the path.
        const char* played;
        // Their commits lie in their log, moved beside the path with their file.
        bool logged;
        bool full;
        // What stays in the folder beside theirs: the file this start made, where their program moved it.
        std::vector<std::string> beside = {};
    };
    const std::vector<Moment> moments = {
        { "as it is made", "BRINDLOW_AFTER_MAKE", false, false },
        { "as it is made, with its log and index", "BRINDLOW_AFTER_MAKE", true, false },
        { "as SQLite opens it", "BRINDLOW_AFTER_OPEN", false, false },
        { "as its log is made", "BRINDLOW_AT_FIRST_LOG", false, false, { "brindlow.sqlite.moved" } },
        { "as its index is made", "BRINDLOW_AT_FIRST_INDEX", false, false, { "brindlow.sqlite.moved" } },
        { "as it is made, on a full disk", "BRINDLOW_AFTER_MAKE", false, true },
        { "as the start fails on a full disk", "BRINDLOW_AFTER_FULL", false, true },
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        const World world;
        const auto theirs = world.path("theirs/brindlow.sqlite");
        ASSERT_NO_FATAL_FAILURE(make_their_database(theirs, moment.logged));
        const auto folder = fs::weakly_canonical(world.root()) / "data";
        const auto file = folder / "brindlow.sqlite";
        std::vector<std::string> names = moment.beside;
        std::map<std::string, std::optional<std::string>> put;
        for (const auto& entry : fs::directory_iterator(theirs.parent_path())) {
            const auto name = entry.path().filename().string();
            names.push_back(name);
            put[name] = bytes(entry.path());
        }
        std::sort(names.begin(), names.end());
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
        environment.insert(moment.played, QString::fromStdString(theirs.string()));
        if (moment.full)
            environment.insert("BRINDLOW_NO_ROOM", QString::fromStdString(folder.string()));
        auto program = start(environment, true);
        const auto outcome = finish(*program, 30s);
        ASSERT_TRUE(outcome.started) << unprivileged::impossible_reason;
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors,
            "Failed to open database " + file.string()
                + ": another file took the place of the file that Brindlow made there\n");
        for (const auto& [name, before] : put) {
            EXPECT_TRUE(bytes(folder / name) == before) << name << ", which their program moved there, was changed";
            EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms(0644)) << name;
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, names);
    }
}
