#include "app/src/update/install.h"
#include "support.h"
#include "tests/unprivileged/unprivileged.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace support;

std::string new_bundle_archive() {
    return zip({
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        symlink_to("Brindlow.app/Contents/current", "MacOS/brindlow"),
    });
}

TEST(Bundle, OnlyAnExecutableAtXAppContentsMacOSBrindlow) {
    struct Case {
        const char* executable;
        const char* bundle; // null: none
    };
    const Case cases[] = {
        { "/Applications/Brindlow.app/Contents/MacOS/brindlow", "/Applications/Brindlow.app" },
        { "/home/u/Other Name.app/Contents/MacOS/brindlow", "/home/u/Other Name.app" },
        { "/Brindlow.app/Contents/MacOS/brindlow", "/Brindlow.app" },
        { "/home/u/Brindlow.APP/Contents/MacOS/brindlow", nullptr },
        { "/home/u/Brindlow.app.old/Contents/MacOS/brindlow", nullptr },
        { "/home/u/.app/Contents/MacOS/brindlow", nullptr },
        { "/home/u/build/app/src/brindlow", nullptr },
        { "/home/u/Brindlow.app/Contents/MacOS/other", nullptr },
        { "/home/u/Brindlow.app/Contents/Linux/brindlow", nullptr },
        { "Contents/MacOS/brindlow", nullptr },
        { "/brindlow", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto bundle = update::bundle_of(c.executable);
        if (c.bundle)
            EXPECT_EQ(bundle, std::optional<fs::path>(c.bundle));
        else
            EXPECT_EQ(bundle, std::nullopt);
    }
}

TEST(Bundle, TheTestProgramIsNotInABundle) {
    EXPECT_EQ(update::installed(), std::nullopt);
}

TEST(Remove, AMissingFolderCountsAsRemoved) {
    const Folder folder;
    EXPECT_EQ(update::remove(folder.path() / "missing"), std::nullopt);
    fs::create_directories(folder.path() / "full" / "inner");
    std::ofstream(folder.path() / "full" / "inner" / "file") << "x";
    EXPECT_EQ(update::remove(folder.path() / "full"), std::nullopt);
    EXPECT_FALSE(fs::exists(folder.path() / "full"));
}

TEST(Replace, SwapsTheBundleAndRemovesTheStagingFolder) {
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "old program");
    // A leftover of an earlier attempt at this version goes; one of another version stays.
    fs::create_directories(folder.path() / ".Brindlow-0.19.0" / "junk");
    fs::create_directories(folder.path() / ".Brindlow-0.18.9");

    const auto replaced = update::replace(bundle, "0.19.0", new_bundle_archive());
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(replaced->note, std::nullopt);
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "new program");
    EXPECT_EQ(fs::status(bundle / "Contents/MacOS/brindlow").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/current"), "MacOS/brindlow");
    EXPECT_FALSE(fs::exists(folder.path() / ".Brindlow-0.19.0"));
    EXPECT_TRUE(fs::exists(folder.path() / ".Brindlow-0.18.9"));
}

TEST(Replace, AnArchiveWithoutBrindlowAppPutsTheOldBundleBack) {
    const Folder folder;
    const auto bundle = folder.path() / "Mine.app";
    fs::rename(make_bundle(folder.path(), "old program"), bundle);
    const auto archive = zip({ file("Other.app/Contents/MacOS/brindlow", "new program", 0755) });

    const auto replaced = update::replace(bundle, "0.19.0", archive);
    ASSERT_FALSE(replaced);
    const auto staging = folder.path() / ".Brindlow-0.19.0";
    EXPECT_EQ(replaced.error(),
        "move " + (staging / "Brindlow.app").string()
            + " into place: No such file or directory, restored: yes, the old bundle is back in place");
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "old program");
    EXPECT_TRUE(fs::exists(staging / "Brindlow.zip")); // left for the next attempt to remove
}

TEST(Replace, AnUnwritableFolderFailsBeforeAnythingChanges) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "old program");
    const auto before = tree(folder.path());
    unprivileged::hand_over(folder.path());
    fs::permissions(folder.path(), fs::perms(0555));

    const auto problem = unprivileged::run([&] {
        const auto replaced = update::replace(bundle, "0.19.0", new_bundle_archive());
        return replaced ? std::string("replaced") : replaced.error();
    });
    fs::permissions(folder.path(), fs::perms(0755));
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "create " + (folder.path() / ".Brindlow-0.19.0").string() + ": Permission denied");
    EXPECT_EQ(tree(folder.path()), before);
}

TEST(Replace, AnEscapingArchiveIsRefusedAndTheBundleStays) {
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "old program");
    const auto archive = zip({
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        symlink_to("Brindlow.app/Contents/escape", "../../../.."),
    });
    const auto replaced = update::replace(bundle, "0.19.0", archive);
    ASSERT_FALSE(replaced);
    const auto archive_path = folder.path() / ".Brindlow-0.19.0" / "Brindlow.zip";
    EXPECT_EQ(replaced.error().rfind("unpack " + archive_path.string() + ": ", 0), 0u) << replaced.error();
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "old program");
}

TEST(Launch, StartsTheBundlesExecutableInItsOwnSession) {
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "");
    fs::copy_file(UPDATE_MARKER, bundle / "Contents/MacOS/brindlow", fs::copy_options::overwrite_existing);

    ASSERT_EQ(update::launch(bundle), std::nullopt);
    ASSERT_TRUE(wait_for([&] { return fs::exists(folder.path() / "marker"); }));
    EXPECT_EQ(read(folder.path() / "marker"), (bundle / "Contents/MacOS/brindlow").string() + "\nown session\n");
}

TEST(Launch, ReportsAnExecutableThatCannotStart) {
    const Folder folder;
    const auto problem = update::launch(folder.path() / "Missing.app");
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "No such file or directory");
}

} // namespace
