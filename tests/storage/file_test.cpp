#include "app/src/database/copy.h"
#include "app/src/database/file.h"
#include "app/src/database/manager.h"
#include "storage.h"
#include "tests/support/sqlite_locks.h"

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace storage_test;

namespace {

// What a test changes between the looks of `File::standing` at the log and at the file.
std::function<void()> between;

} // namespace

namespace database::testing {

void between_looks() {
    if (between)
        std::exchange(between, nullptr)();
}

} // namespace database::testing

namespace {

namespace fs = std::filesystem;
using Standing = database::File::Standing;

// The line that says what took the place of the program's file names it as the user would, and never says "nothing":
// something stood there when the program looked, and one that is gone again by the line was a file all the same.
TEST(File, WhatTookItsPlaceIsNamedEvenWhenItIsGoneAgain) {
    const Folder folder;
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        { "another file", [](const std::string& path) { std::ofstream(path) << "theirs"; } },
        { "another file", [](const std::string&) {} },
        { "a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "a folder", [](const std::string& path) { fs::create_directory(path); } },
        { "a symbolic link", [](const std::string& path) { fs::create_symlink("elsewhere", path); } },
    };
    int n = 0;
    for (const auto& [said, make] : cases) {
        const auto path = folder.file("taken-" + std::to_string(++n));
        make(path);
        EXPECT_EQ(database::what_took_its_place(path), said) << path;
    }
}

// A folder taken away between the looks at the log and at the file reads as the file gone, never as the log removed
// from beside a file that still stands.
TEST(File, AFolderTakenAwayBetweenItsLooksReadsAsTheFileGone) {
    const Folder folder;
    const auto file = folder.path / "data" / "brindlow.sqlite";
    fs::create_directory(file.parent_path());
    auto connection = ok(database::manager::open(file.string()));
    auto opened = ok(database::File::of(connection));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(fs::exists(file.string() + "-wal"));
    between = [&] { fs::rename(file.parent_path(), folder.path / "gone"); };
    EXPECT_EQ(opened->standing(), Standing::gone);
    EXPECT_FALSE(between);
}

// A log that another hand moves onto the path of the one readied for the opening again, in the moment before SQLite
// opens it, is told apart: the program must never take it for the file's own.
TEST(File, AnotherLogInThePlaceOfTheReadiedOneIsToldApart) {
    const Folder folder;
    const auto file = folder.path / "brindlow.sqlite";
    auto connection = ok(database::manager::open(file.string()));
    ok(connection.batch("CREATE TABLE kept (n INTEGER); INSERT INTO kept VALUES (7)"));
    auto opened = ok(database::File::of(connection));
    ASSERT_TRUE(opened);
    fs::remove(file.string() + "-wal");
    ASSERT_EQ(opened->standing(), Standing::unlogged);
    ASSERT_TRUE(ok(connection.fold()));
    ASSERT_EQ(ok(opened->prepare_journal()), std::vector<std::string> {});

    std::ofstream(folder.path / "notes.txt") << "Notes, not a log.\n";
    fs::rename(folder.path / "notes.txt", file.string() + "-wal");
    auto again = ok(database::manager::reopen(std::move(connection), file.string(), opened->identity(), false));
    EXPECT_EQ(ok(opened->take_journal(again.connection)), std::optional(file.string() + "-wal"));
}

// Opened again as one file, SQLite takes nothing else that stands at the path by then: neither another database nor a
// named pipe (which must not hold the opening either), and what stands there is left as it is. The file itself opens,
// under any of its names.
TEST(File, OpensAgainOnlyTheFileItExpects) {
    const Folder folder;
    const auto file = folder.path / "brindlow.sqlite";
    ok(database::manager::open(file.string()));
    const auto mine = ok(database::manager::open_watched(file.string(), std::nullopt));
    const auto expected = database::identity_of(mine.descriptor);
    ASSERT_TRUE(expected);

    const auto other = folder.path / "other.sqlite";
    ok(database::manager::open(other.string()));
    const auto before = fs::file_size(other);
    auto refused = database::manager::open_watched(other.string(), expected);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().system, EEXIST);
    EXPECT_EQ(fs::file_size(other), before);

    const auto pipe = folder.path / "pipe.sqlite";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& expecting : { expected, std::optional<database::Identity>() }) {
        auto piped = database::manager::open_watched(pipe.string(), expecting);
        ASSERT_FALSE(piped);
        EXPECT_EQ(piped.error().system, EEXIST);
    }

    fs::create_hard_link(file, folder.path / "again.sqlite");
    auto again = ok(database::manager::open_watched((folder.path / "again.sqlite").string(), expected));
    EXPECT_EQ(database::identity_of(again.descriptor), expected);
    ::close(again.descriptor);
    ::close(mine.descriptor);
}

// A database still held through a descriptor reads whole after its name went, and another file at the name is never
// read in its place.
TEST(File, ReadsTheHeldFileWhateverStandsAtItsName) {
    const Folder folder;
    const auto file = folder.path / "brindlow.sqlite";
    {
        auto connection = ok(database::manager::open(file.string()));
        ok(connection.batch("CREATE TABLE kept (n INTEGER); INSERT INTO kept VALUES (7)"));
    }
    auto opened = ok(database::manager::open_watched(file.string(), std::nullopt));
    fs::remove(file);
    {
        auto theirs = ok(database::manager::open(file.string()));
        ok(theirs.batch("CREATE TABLE notes (body TEXT)"));
    }
    auto held = ok(database::manager::open_held(file.string(), opened.descriptor));
    std::string kept;
    ok(held.load(
        database::Query { "kept", "SELECT n FROM kept" }, {}, [&](database::Row& row) -> database::Result<void> {
            kept = std::to_string(ok(row.bigint()));
            return {};
        }));
    EXPECT_EQ(kept, "7");
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
    ::close(opened.descriptor);
}

// The copies besides the database file: files named after it with six characters more.
std::vector<std::string> copies_of(const fs::path& file) {
    std::vector<std::string> found;
    const auto start = file.filename().string() + "-";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (const auto name = entry.path().filename().string();
            name.starts_with(start) && name.size() >= start.size() + 6 && name != start + "wal" && name != start + "shm")
            found.push_back(name);
    return found;
}

// The bytes of a file.
std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Readying a connection again, as the program does once it has put its file back, looks at the file's header without
// letting go of the locks by which SQLite tells other programs that the file is in use (closing a descriptor that
// opened the file drops every lock of the process on it): with or without the descriptor the caller keeps. Where the
// caller keeps one, another file at the name is left as it stands.
TEST(File, ReadyingAgainKeepsTheLocksOfTheFileInUse) {
    for (const bool kept : { false, true }) {
        SCOPED_TRACE(kept ? "with the descriptor kept" : "without a descriptor");
        Database database;
        const auto file = database.folder.file("brindlow.sqlite");
        EXPECT_EQ(database.scalar("SELECT count(*) FROM tasks"), "0");
        const int descriptor = kept ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        ok(database::manager::ready_opened(database.db, file, descriptor));
        for (const auto& lock : test_support::sqlite_locks_in_use) {
            SCOPED_TRACE(lock.name);
            EXPECT_EQ(test_support::lock_holder(file, lock), ::getpid());
        }
        if (kept) {
            // Another database moved onto the name keeps its mode: it is not the file that this program holds.
            const auto theirs = database.folder.file("theirs.sqlite");
            ok(database::manager::open(theirs));
            ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
            ASSERT_EQ(::rename(theirs.c_str(), file.c_str()), 0);
            ok(database::manager::ready_opened(database.db, file, descriptor));
            struct stat status { };
            ASSERT_EQ(::stat(file.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0644u);
        }
        { auto closing = std::move(database.db); }
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

// A copy of the whole database made a part at a time, from the connection or from the file held open: what is committed
// through the connection between two parts is in it, a row changed in a part already copied too; dropped before it
// ends, it leaves nothing behind.
TEST(File, ACopyMadeAPartAtATimeHoldsEveryCommitAndDroppedLeavesNothing) {
    const Folder folder;
    const auto file = folder.path / "brindlow.sqlite";
    auto connection = ok(database::manager::open(file.string()));
    ok(connection.batch("CREATE TABLE kept (n INTEGER, b BLOB); WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                        "FROM i WHERE n < 8) INSERT INTO kept SELECT n, randomblob(1048576) FROM i"));
    const auto sum = [](database::Connection& db) {
        std::int64_t total = 0;
        ok(db.load(database::Query { "sum", "SELECT sum(n) FROM kept" }, {}, [&](database::Row& row) -> database::Result<void> {
            total = ok(row.bigint());
            return {};
        }));
        return total;
    };
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "from the file held open" : "from the connection");
        const int descriptor = held ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        const auto begin = [&] {
            return held ? database::manager::copy_held(descriptor, file.string())
                        : database::manager::copy_beside(connection, file.string());
        };
        {
            auto dropped = begin();
            EXPECT_FALSE(dropped.step(database::manager::Copy::part));
            EXPECT_FALSE(copies_of(file).empty());
        }
        EXPECT_EQ(copies_of(file), std::vector<std::string> {});

        if (held) {
            ASSERT_TRUE(ok(connection.fold()));
        }
        auto copy = begin();
        int parts = 0;
        for (; !copy.step(database::manager::Copy::part); ++parts)
            if (parts == 2 && !held)
                ok(connection.batch("UPDATE kept SET n = 100 WHERE n = 1; INSERT INTO kept VALUES (1000, NULL)"));
        EXPECT_GE(parts, 8);
        const auto made = ok(copy.take());
        EXPECT_EQ(copies_of(file), std::vector<std::string> { fs::path(made).filename().string() });
        if (held) {
            EXPECT_TRUE(bytes_of(made) == bytes_of(file));
        } else {
            auto copied = ok(database::Connection::open(made, SQLITE_OPEN_READWRITE));
            EXPECT_EQ(sum(copied), sum(connection));
            EXPECT_EQ(sum(copied), 2 + 3 + 4 + 5 + 6 + 7 + 8 + 100 + 1000);
        }
        fs::remove(made);
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

} // namespace
