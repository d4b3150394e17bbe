#include "app/src/database/file.h"
#include "storage.h"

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

} // namespace
