#include "app/src/database/file.h"
#include "storage.h"

#include <fstream>
#include <functional>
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
    auto again = ok(database::manager::reopen(std::move(connection), file.string()));
    EXPECT_EQ(ok(opened->take_journal(again)), std::optional(file.string() + "-wal"));
}

} // namespace
