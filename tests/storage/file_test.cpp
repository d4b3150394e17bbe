#include "app/src/database/file.h"
#include "app/src/database/manager.h"
#include "storage.h"

#include <cerrno>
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

} // namespace
