#include "app/src/database/location.h"
#include "storage.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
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
    // A file that is no database fails to open and is left as it was, its mode too.
    const auto text = folder.file("notes.txt");
    std::ofstream(text) << "Not a database\n";
    ASSERT_EQ(::chmod(text.c_str(), 0644), 0);
    const auto refused = database::manager::open(text);
    EXPECT_FALSE(refused);
    EXPECT_EQ(mode(text), 0644u);
}

// A symbolic link put at the file's name, or a symbolic or hard link at its log, index or journal, while the program
// has it open leads to another file of the user's: readying the connection again leaves that file as it was, its mode
// too, and still closes the database itself to others.
TEST(Open, LinksAtItsNamesAreNotFollowed) {
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& [suffix, hard] : std::vector<std::pair<std::string, bool>> { { "", false }, { "-wal", false },
             { "-shm", false }, { "-journal", false }, { "-wal", true }, { "-shm", true }, { "-journal", true } }) {
        SCOPED_TRACE((hard ? "hard link at \"" : "symbolic link at \"") + suffix + "\"");
        Folder folder;
        const auto path = folder.file("old.sqlite");
        auto db = ok(database::manager::open(path));
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        const auto notes = folder.file("notes.txt");
        const std::string text = "Notes, not a database.\n";
        std::ofstream(notes) << text;
        ASSERT_EQ(::chmod(notes.c_str(), 0644), 0);
        const auto at = path + suffix;
        if (std::filesystem::exists(at))
            std::filesystem::rename(at, at + ".aside");
        if (hard)
            std::filesystem::create_hard_link(notes, at);
        else
            std::filesystem::create_symlink(notes, at);

        ok(database::manager::ready_opened(db, path));
        EXPECT_EQ(mode(notes), 0644u);
        EXPECT_EQ(bytes(notes), text);
        EXPECT_EQ(std::filesystem::is_symlink(at), !hard);
        if (!suffix.empty()) {
            EXPECT_EQ(mode(path), 0600u);
        }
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

// Another user swaps their folder at a name in a folder open to all with their link to a folder of theirs, again and
// again, while the database is opened on a way through that name and back out of it with "..", then into the user's
// own folder. A look that saw their folder and a later open that followed their link would make the database in
// their folder. Each open is refused, also where SQLite's own look at the links fails in the middle of a swap.
TEST(Open, RefusesAWayThroughANameThatAnotherUserSwaps) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can give a folder and a link to another user here";
    constexpr uid_t stranger = 12345;
    namespace fs = std::filesystem;
    const Folder folder;
    const auto theirs = folder.path / "theirs";
    const auto shared = folder.path / "shared";
    for (const auto& made : { theirs / "deep", theirs / "private", shared / "swapped", shared / "private" })
        fs::create_directories(made);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(shared / "private", fs::perms::owner_all);
    fs::create_directory_symlink(theirs / "deep", shared / "link");
    for (const auto& made : { theirs, theirs / "deep", theirs / "private", shared / "swapped", shared / "link" }) {
        ASSERT_EQ(::lchown(made.c_str(), stranger, stranger), 0);
        if (!fs::is_symlink(made))
            fs::permissions(made, fs::perms::all);
    }

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        while (!stop)
            ::renameat2(AT_FDCWD, (shared / "swapped").c_str(), AT_FDCWD, (shared / "link").c_str(), RENAME_EXCHANGE);
    });
    int opened = 0;
    for (int i = 0; i < 2000; ++i)
        opened += database::manager::connect((shared / "swapped/../private/brindlow.sqlite").string()) ? 1 : 0;
    stop = true;
    swapper.join();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(fs::is_empty(theirs / "private"));
    EXPECT_TRUE(fs::is_empty(shared / "private"));
}

// What `closed_folder` says of a folder that its group may write, in a child that sees `group` and `passwd` as the
// system's lists of groups and users (bound over /etc/group and /etc/passwd in a mount namespace of its own): "open"
// or "closed"; none where the child cannot be made.
std::optional<std::string> seen_with_lists(
    const Folder& folder, const std::string& folder_path, const std::string& group, const std::string& passwd) {
    std::ofstream(folder.file("group")) << group;
    std::ofstream(folder.file("passwd")) << passwd;
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(folder.file("group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0
            || ::mount(folder.file("passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(1);
        const char* said = database::closed_folder(folder_path + "/brindlow.sqlite") ? "closed" : "open";
        ::_exit(::write(channel[1], said, std::strlen(said)) > 0 ? 0 : 1);
    }
    ::close(channel[1]);
    char said[16] = {};
    const auto got = ::read(channel[0], said, sizeof said - 1);
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got <= 0)
        return std::nullopt;
    return std::string(said);
}

// A folder that its group may write is closed to other users only where the group holds none: no other user named in
// it, none with it as their own, and the group known to the system at all.
TEST(ClosedFolder, AGroupThatMayWriteHoldsNoOtherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can give a folder to another group and show the program other lists of users here";
    constexpr gid_t team = 4242;
    const std::string users = "root:x:0:0:root:/root:/bin/sh\nana:x:2000:2000::/:/bin/false\n";
    struct Case {
        const char* name;
        std::string group;
        std::string passwd;
        const char* seen;
    };
    const std::vector<Case> cases = {
        { "no other user in it", "root:x:0:\nteam:x:4242:root\n", users, "closed" },
        { "another user named in it", "root:x:0:\nteam:x:4242:root,ana\n", users, "open" },
        { "a name in it that no user has", "root:x:0:\nteam:x:4242:nobody-here\n", users, "open" },
        { "another user's own group", "root:x:0:\nteam:x:4242:\n", users + "bo:x:2001:4242::/:/bin/false\n", "open" },
        { "a group the system does not know", "root:x:0:\n", users, "open" },
    };
    const Folder folder;
    const auto shared = folder.file("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    ASSERT_EQ(::chown(shared.c_str(), 0, team), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto seen = seen_with_lists(folder, shared, c.group, c.passwd);
        if (!seen)
            GTEST_SKIP() << "This machine gives the tests no mount namespace of their own";
        EXPECT_EQ(*seen, c.seen);
    }
}

} // namespace
