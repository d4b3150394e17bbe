#include "app/src/database/copy.h"
#include "app/src/database/file.h"
#include "app/src/database/manager.h"
#include "storage.h"
#include "tests/support/made_names.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;
using storage_test::Folder;
using storage_test::ok;

// The moment after the database's folder was looked at and held: another user moves it away and puts a folder of
// theirs, open to all, at its name. Everything made in theirs from then on is noted.
struct Swap {
    fs::path folder;
    fs::path moved;
    int notes = -1;

    ~Swap() {
        if (notes >= 0)
            ::close(notes);
    }

    void operator()() {
        fs::rename(folder, moved);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        notes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(notes, 0) << std::strerror(errno);
        ASSERT_GE(::inotify_add_watch(notes, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0) << std::strerror(errno);
    }

    // The names ever made in their folder, and what stands there now.
    std::vector<std::string> made_in_theirs() const { return test_support::made_names(notes, folder); }
};

std::optional<Swap> armed;
bool swapped = false;
// Another hand at the moment the folder is held, once.
std::function<void()> at_hold;

} // namespace

namespace database::testing {

void holding(const std::string& folder) {
    if (auto act = std::exchange(at_hold, nullptr))
        act();
    if (!armed || swapped || fs::path(folder) != armed->folder)
        return;
    swapped = true;
    (*armed)();
}

} // namespace database::testing

namespace {

// Arms the swap of `folder` (moved to `moved`) for the next hold of it.
void arm(const fs::path& folder, const fs::path& moved) {
    armed.emplace();
    armed->folder = folder;
    armed->moved = moved;
    swapped = false;
}

// A database file with a table, left in the rollback journal's mode.
void make_plain(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kept (n INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The numbers in the table `kept` of the file.
std::vector<int> kept(const fs::path& file) {
    std::vector<int> numbers;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "SELECT n FROM kept ORDER BY n",
            [](void* into, int, char** values, char**) {
                static_cast<std::vector<int>*>(into)->push_back(std::atoi(values[0]));
                return 0;
            },
            &numbers, nullptr);
    sqlite3_close(db);
    return numbers;
}

// How the connection on the file comes to be, with the swap armed at its moment; gives the connection that the
// program goes on with.
struct Case {
    const char* name;
    // Readies the file before the swap is armed.
    std::function<void(const fs::path& file)> before;
    std::function<database::Connection(const fs::path& file, const fs::path& moved)> open;
};

database::Connection start(const fs::path& file, const fs::path& moved) {
    arm(file.parent_path(), moved);
    auto connected = ok(database::manager::connect_watched(file.string()));
    if (connected.descriptor >= 0)
        ::close(connected.descriptor);
    ok(database::manager::ready_opened(connected.connection, file.string()));
    return std::move(connected.connection);
}

database::Connection started(const fs::path& file) {
    auto connection = ok(database::manager::open(file.string()));
    ok(connection.batch("CREATE TABLE IF NOT EXISTS kept (n INTEGER); INSERT INTO kept VALUES (1)"));
    return connection;
}

} // namespace

// The database's folder is swapped for another user's, open to all, in the moment after it was looked at: as a first
// start makes the file, as a start opens a file in the rollback journal's mode and switches it to the write-ahead log,
// as the file's log is begun again, and as a removed file is put back. The file, its journal, log and index are made,
// written and removed in the folder looked at, wherever it went; nothing at all is made in theirs.
TEST(HeldFolder, NothingOfTheDatabaseIsMadeInAFolderPutAtItsNameAfterTheLook) {
    const std::vector<Case> cases = {
        { "a first start", [](const fs::path&) {}, start },
        { "a start on a file in the rollback journal's mode", make_plain, start },
        { "the log begun again", [](const fs::path&) {},
            [](const fs::path& file, const fs::path& moved) {
                auto connection = started(file);
                auto opened = *ok(database::File::of(connection));
                fs::remove(file.string() + "-wal");
                EXPECT_TRUE(ok(connection.fold()));
                arm(file.parent_path(), moved);
                EXPECT_TRUE(ok(opened.prepare_journal(connection.held())).empty());
                return std::move(
                    ok(database::manager::reopen(std::move(connection), file.string(), opened.identity(), false))
                        .connection);
            } },
        { "the file put back", [](const fs::path&) {},
            [](const fs::path& file, const fs::path& moved) {
                auto connection = started(file);
                auto opened = *ok(database::File::of(connection));
                fs::remove(file);
                opened.remove_journal();
                auto made = ok(database::manager::copy_beside(connection, file.string()).finish());
                const auto put = ok(database::manager::place(made, file.string()));
                EXPECT_TRUE(made.let_go());
                auto held = made.hold_beside();
                arm(file.parent_path(), moved);
                EXPECT_TRUE(ok(opened.prepare_journal(held)).empty());
                auto again = ok(database::manager::reopen(std::nullopt, file.string(), put, true, held));
                if (again.descriptor >= 0)
                    ::close(again.descriptor);
                connection.leave_journal();
                return std::move(again.connection);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        const auto file = root.path / "data" / "brindlow.sqlite";
        const auto moved = root.path / "moved";
        fs::create_directory(file.parent_path());
        c.before(file);
        {
            auto connection = c.open(file, moved);
            ASSERT_TRUE(swapped) << "the folder was never held";
            ok(connection.batch("CREATE TABLE IF NOT EXISTS kept (n INTEGER); INSERT INTO kept VALUES (7)"));
            // The log and index stand beside the file in the user's own folder.
            EXPECT_TRUE(fs::exists(moved / "brindlow.sqlite-wal"));
            EXPECT_TRUE(fs::exists(moved / "brindlow.sqlite-shm"));
        }
        // Closed, the connection folded its log into the file and removed it with the index, there.
        EXPECT_EQ(armed->made_in_theirs(), std::vector<std::string> {});
        EXPECT_FALSE(fs::exists(moved / "brindlow.sqlite-wal"));
        EXPECT_FALSE(fs::exists(moved / "brindlow.sqlite-shm"));
        const auto numbers = kept(moved / "brindlow.sqlite");
        EXPECT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.back(), 7);
        armed.reset();
    }
}

// A first start that fails after it made the file in the folder it held, which another user swapped for theirs in the
// moment after the look, removes that file from the folder held: nothing of it stays behind in the user's folder, and
// nothing in theirs is touched.
TEST(HeldFolder, AFailedFirstStartRemovesTheFileItMadeFromTheFolderHeld) {
    const Folder root;
    const auto file = root.path / "data" / "brindlow.sqlite";
    const auto moved = root.path / "moved";
    fs::create_directory(file.parent_path());
    arm(file.parent_path(), moved);
    std::optional<database::Made> made;
    {
        auto connected = ok(database::manager::connect_watched(file.string()));
        ASSERT_TRUE(swapped);
        if (connected.descriptor >= 0)
            ::close(connected.descriptor);
        made = std::move(connected.made);
    }
    ASSERT_TRUE(made);
    ASSERT_TRUE(fs::exists(moved / "brindlow.sqlite"));
    std::ofstream(file) << "Theirs.\n";
    database::remove_made(*made);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(moved), fs::directory_iterator()), std::vector<fs::path> {});
    EXPECT_TRUE(fs::exists(file));
    armed.reset();
}

// SQLite's temporary files, here a TEMP table many times its cache and a sort of it, never go to the system's
// temporary folder, which other users can write: nothing is made there.
TEST(HeldFolder, NothingOfAConnectionGoesToTheSystemsTemporaryFolder) {
    const Folder root;
    const auto temporary = root.path / "tmp";
    fs::create_directory(temporary);
    char* const before = sqlite3_temp_directory;
    sqlite3_temp_directory = sqlite3_mprintf("%s", temporary.c_str());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, temporary.c_str(), IN_CREATE | IN_MOVED_TO), 0) << std::strerror(errno);
    {
        auto connection = ok(database::Connection::open(root.file("data.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        const auto done = connection.batch(
            "PRAGMA temp.cache_size = 10;"
            "CREATE TEMP TABLE spilled (x BLOB);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
            "  INSERT INTO spilled SELECT randomblob(1000) FROM n;"
            "CREATE TEMP TABLE sorted AS SELECT x FROM spilled ORDER BY x;");
        EXPECT_TRUE(done) << (done ? "" : done.error().message);
    }
    EXPECT_EQ(test_support::made_names(watch, temporary), std::vector<std::string> {});
    ::close(watch);
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = before;
}

// A link to another file of the user's put at the log's or index's name after the start looked at them, before SQLite
// opens them, on a first start or a later one: that file keeps its bytes and mode, and a start that ends says why with
// a line that names the link. SQLite would have written the log into a hard-linked file and emptied it at the close,
// and the index's pages into one linked at the index.
TEST(HeldFolder, ALinkPutBesideTheFileAfterTheLookIsRefusedWhereSQLiteOpensIt) {
    struct Row {
        std::string suffix;
        bool hard;
        bool first;
    };
    for (const Row& row : std::vector<Row> { { "-wal", true, false }, { "-wal", false, false }, { "-shm", true, false },
             { "-shm", false, false }, { "-wal", true, true }, { "-wal", false, true }, { "-shm", true, true },
             { "-shm", false, true } }) {
        // Named apart, not bound: a lambda takes them.
        const std::string& suffix = row.suffix;
        const bool hard = row.hard;
        const bool first = row.first;
        SCOPED_TRACE(std::string(hard ? "hard link at \"" : "symbolic link at \"") + suffix + "\""
            + (first ? " on a first start" : ""));
        const Folder root;
        const auto file = root.path / "brindlow.sqlite";
        if (!first)
            ok(database::manager::open(file.string()));
        const auto notes = root.path / "notes.txt";
        const std::string text = "Notes, not a database.\n";
        std::ofstream(notes) << text;
        const auto readable
            = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
        fs::permissions(notes, readable);
        const auto at = fs::path(file.string() + suffix);
        at_hold = [&] {
            fs::remove(at);
            if (hard)
                fs::create_hard_link(notes, at);
            else
                fs::create_symlink(notes, at);
        };
        {
            auto opened = database::manager::open(file.string());
            ASSERT_FALSE(at_hold);
            // A first start may begin its log afresh, the link's name removed (never what it leads to).
            EXPECT_TRUE(first || !opened);
            if (opened)
                ok(opened->batch("CREATE TABLE written (n INTEGER)"));
            else
                EXPECT_NE(opened.error().message.find(at.string() + (hard ? " is a hard link" : " is a symbolic link")),
                    std::string::npos)
                    << opened.error().message;
        }
        std::ifstream in(notes, std::ios::binary);
        const std::string kept(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(kept == text) << "the other file now holds " << kept.size() << " bytes";
        EXPECT_EQ(fs::status(notes).permissions() & fs::perms::all, readable);
    }
}

// A named pipe put at the log's or index's name after the look holds neither the start nor SQLite's try again to read
// it, on a first start (where SQLite removes a log it finds) or a later one: the start ends with a line that names it.
TEST(HeldFolder, ANamedPipePutBesideTheFileAfterTheLookHoldsNothing) {
    for (const auto& [suffix, first] : std::vector<std::pair<std::string, bool>> {
             { "-wal", false }, { "-shm", false }, { "-wal", true }, { "-shm", true } }) {
        SCOPED_TRACE("a named pipe at \"" + suffix + "\"" + (first ? " on a first start" : ""));
        const Folder root;
        const auto file = root.path / "brindlow.sqlite";
        if (!first)
            ok(database::manager::open(file.string()));
        const auto at = fs::path(file.string() + suffix);
        at_hold = [at] {
            fs::remove(at);
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << std::strerror(errno);
        };
        const auto opened = database::manager::open(file.string());
        ASSERT_FALSE(at_hold);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().message.find(at.string() + " is a named pipe"), std::string::npos)
            << opened.error().message;
    }
}
