#include "app/src/database/location.h"
#include "storage.h"

#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage_test;

namespace {

unsigned mode(const std::string& path) {
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(Location, DefaultIsBelowHomeInOwnerOnlyFolders) {
    Folder home;
    Environment database("BRINDLOW_DATABASE", nullptr);
    Environment variable("HOME", home.path.c_str());
    const std::string folder = home.file("Library/Application Support/Brindlow");

    EXPECT_EQ(ok(database::location()), folder + "/brindlow.sqlite");
    EXPECT_EQ(mode(home.file("Library")), 0700u);
    EXPECT_EQ(mode(home.file("Library/Application Support")), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    // An existing folder is fine.
    EXPECT_EQ(ok(database::location()), folder + "/brindlow.sqlite");
}

TEST(Location, EmptyDatabaseVariableCountsAsUnset) {
    Folder home;
    Environment database("BRINDLOW_DATABASE", "");
    Environment variable("HOME", home.path.c_str());
    EXPECT_EQ(ok(database::location()), home.file("Library/Application Support/Brindlow/brindlow.sqlite"));
}

TEST(Location, DatabaseVariableIsUsedUnchanged) {
    Folder home;
    Environment database("BRINDLOW_DATABASE", "relative/dir/x.sqlite");
    Environment variable("HOME", home.path.c_str());
    EXPECT_EQ(ok(database::location()), "relative/dir/x.sqlite");
    EXPECT_FALSE(std::filesystem::exists(home.file("Library")));
}

TEST(Location, Failures) {
    Environment database("BRINDLOW_DATABASE", nullptr);
    {
        Environment variable("HOME", nullptr);
        auto path = database::location();
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().message, "HOME is not set");
    }
    Folder home;
    const std::string blocker = home.file("Library");
    ASSERT_TRUE(std::fopen(blocker.c_str(), "w") != nullptr);
    Environment variable("HOME", home.path.c_str());
    auto path = database::location();
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message,
        "Failed to create " + home.file("Library/Application Support/Brindlow") + ": Not a directory");
}

TEST(Open, NewFileIsOwnerOnly) {
    Folder folder;
    const auto path = folder.file("new.sqlite");
    ok(database::manager::open(path));
    EXPECT_EQ(mode(path), 0600u);
}

// Before anything is written to it, whatever the umask.
TEST(Open, NewFileIsOwnerOnlyFromItsFirstMoment) {
    Folder folder;
    const auto path = folder.file("new.sqlite");
    const auto mask = ::umask(022);
    auto connection = database::manager::connect(path);
    ::umask(mask);
    ASSERT_TRUE(connection) << connection.error().message;
    EXPECT_EQ(mode(path), 0600u);
}

// A file that another tool left open to others is closed to them; the owner's bits stay as they were.
TEST(Open, ExistingFileIsMadeOwnerOnly) {
    Folder folder;
    const auto path = folder.file("old.sqlite");
    ok(database::manager::open(path));
    for (const auto& [before, after] : { std::pair { 0640u, 0600u }, { 0666u, 0600u }, { 0700u, 0700u } }) {
        ASSERT_EQ(::chmod(path.c_str(), before), 0);
        ok(database::manager::open(path));
        EXPECT_EQ(mode(path), after) << std::oct << before;
    }
}

std::string text_of(database::Connection& db, const std::string& sql) {
    std::string text;
    ok(db.load(database::Query { "text_of", sql, database::Cache::none }, {}, [&](database::Row& row) {
        text = ok(row.text());
        return database::Result<void> {};
    }));
    return text;
}

// A file of the rollback journal switches to the write-ahead log at its open. A clean close folds the log back
// into the file, even while another connection keeps the log open, so that the file alone holds every commit.
TEST(Open, WriteAheadLogFoldedBackAtAClose) {
    Folder folder;
    const auto path = folder.file("old.sqlite");
    {
        auto old = ok(database::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ok(old.batch("PRAGMA journal_mode = DELETE; CREATE TABLE kept (n INTEGER)"));
    }
    auto other = ok(database::Connection::open(path, SQLITE_OPEN_READWRITE));
    {
        auto db = ok(database::manager::open(path));
        EXPECT_EQ(text_of(db, "PRAGMA journal_mode"), "wal");
        ok(db.batch("INSERT INTO kept VALUES (7)"));
        EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0u);
    }
    EXPECT_EQ(text_of(other, "SELECT group_concat(n) FROM kept"), "7");
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    const auto alone = folder.file("alone.sqlite");
    std::filesystem::copy_file(path, alone);
    auto copy = ok(database::Connection::open(alone, SQLITE_OPEN_READWRITE));
    EXPECT_EQ(text_of(copy, "SELECT group_concat(n) FROM kept"), "7");
}

// With checkpoints deferred a commit only appends to the log; the owner is told once that the log is full and
// folds it back when it chooses, after which the file alone holds every commit.
TEST(Open, DeferredCheckpointsWaitForTheOwner) {
    Folder folder;
    const auto path = folder.file("deferred.sqlite");
    auto db = ok(database::manager::open(path));
    int due = 0;
    db.defer_checkpoints(1, [&] { ++due; });
    ok(db.batch("CREATE TABLE kept (n INTEGER)"));
    ok(db.batch("INSERT INTO kept VALUES (7)"));
    EXPECT_EQ(due, 1);
    const auto alone = [&](const std::string& name) {
        std::filesystem::copy_file(path, folder.file(name));
        return ok(database::Connection::open(folder.file(name), SQLITE_OPEN_READWRITE));
    };
    EXPECT_FALSE(alone("before.sqlite").batch("SELECT n FROM kept"));
    ok(db.checkpoint());
    auto after = alone("after.sqlite");
    EXPECT_EQ(text_of(after, "SELECT group_concat(n) FROM kept"), "7");
    ok(db.batch("INSERT INTO kept VALUES (8)"));
    EXPECT_EQ(due, 2);
}

TEST(Open, PathForms) {
    Folder folder;
    // "sqlite://" is read as a "file:" URI.
    const std::string file = folder.file("uri.sqlite");
    ok(database::manager::open("sqlite://" + file + "?mode=rwc"));
    EXPECT_TRUE(std::filesystem::exists(file));

    struct Case {
        std::string path;
        std::string message;
    };
    const Case failures[] = {
        { folder.file("missing/x.sqlite"), "Failed to open database " + folder.file("missing/x.sqlite") + ": " },
        { folder.file("bad\xff.sqlite"), "Database path is not UTF-8" },
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path);
        auto opened = database::manager::open(c.path);
        ASSERT_FALSE(opened);
        EXPECT_TRUE(opened.error().message.starts_with(c.message)) << opened.error().message;
    }
}

} // namespace
