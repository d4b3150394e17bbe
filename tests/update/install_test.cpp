#include "app/src/update/install.h"
#include "support.h"
#include "tests/support/at_removal.h"
#include "tests/unprivileged/unprivileged.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// What another program does once the staging folder is made, and once it is held.
std::function<void(const std::filesystem::path&)> at_staging;
std::function<void(const std::filesystem::path&)> at_held;

} // namespace

namespace update::testing {

void staging_made(const std::filesystem::path& staging) {
    if (at_staging)
        at_staging(staging);
}

void staging_held(const std::filesystem::path& staging) {
    if (at_held)
        at_held(staging);
}

} // namespace update::testing

namespace {

namespace fs = std::filesystem;
using namespace support;
using test_support::at_removal;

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
}

// A folder at the staging folder's name goes as a leftover only where its top level holds nothing but what the updater
// writes there. A folder that the user's own program put at that name stays as it is, also where it takes the
// leftover's place as the removal looks at the name.
TEST(Remove, ALeftoverGoesOnlyWhereItHoldsNothingButTheUpdatersFiles) {
    using Moment = database::testing::Removing;
    struct Case {
        const char* name;
        // What stands in the folder at the name, each file holding its own name; a name ending in "/" is a folder.
        std::vector<std::string> held;
        // Their folder, holding "notes.txt", takes its place as the removal looks at the name.
        bool swapped;
        // The line; empty: removed.
        const char* said;
    };
    const std::vector<Case> cases = {
        { "only the updater's names",
            { "Brindlow.zip", "Brindlow.app/Contents/MacOS/brindlow", "Brindlow-old.app/Contents/MacOS/brindlow",
                "Brindlow-old.app/notes.txt" },
            false, "" },
        { "empty", {}, false, "" },
        { "another name at its top", { "Brindlow.zip", "Brindlow.app/", "notes.txt" }, false,
            "a folder that holds notes.txt stands there" },
        { "another folder at its top", { "Documents/notes.txt" }, false, "a folder that holds Documents stands there" },
        { "theirs put at the name as the removal looks", { "Brindlow.zip", "Brindlow.app/" }, true,
            "a folder that holds notes.txt stands there" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Folder folder;
        const auto staging = folder.path() / ".Brindlow-0.19.0";
        fs::create_directory(staging);
        for (const auto& name : test.held) {
            fs::create_directories((staging / name).parent_path());
            if (!name.ends_with('/'))
                std::ofstream(staging / name) << name;
        }
        const auto theirs = folder.path() / "theirs";
        fs::create_directory(theirs);
        std::ofstream(theirs / "notes.txt") << "Their own notes.\n";
        const auto standing = tree(test.swapped ? theirs : staging);
        at_removal = [&](Moment now, const std::string& removed) {
            if (!test.swapped || now != Moment::looked || removed != staging.filename())
                return;
            ASSERT_EQ(::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, staging.c_str(), RENAME_EXCHANGE), 0)
                << std::strerror(errno);
        };
        const auto problem = update::remove(staging);
        at_removal = nullptr;
        if (!*test.said) {
            EXPECT_EQ(problem, std::nullopt);
            EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
            continue;
        }
        EXPECT_EQ(problem.value_or(""), "remove " + staging.string() + ": " + test.said);
        EXPECT_EQ(fs::exists(staging) ? tree(staging) : decltype(standing) {}, standing);
        // Nothing of the removal stays beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
    }
}

TEST(Replace, SwapsTheBundleAndRemovesTheStagingFolder) {
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "old program");
    // A leftover of an earlier attempt at this version goes; one of another version stays.
    fs::create_directories(folder.path() / ".Brindlow-0.19.0" / "Brindlow.app" / "junk");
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

// Each removal of the staging folder, at each moment between its look at the name and its act: a file that the user's
// own other program moves onto the name then stays as it is, and a bundle stands in place, old or new.
TEST(Replace, NoRemovalOfTheStagingFolderTakesAFileMovedOntoItsName) {
    using Moment = database::testing::Removing;
    struct Case {
        const char* name;
        // Removals of the staging folder's name let pass first.
        int passed;
        // A leftover of an earlier attempt stands there.
        bool leftover;
        // Theirs is a folder of theirs with their file in it, else their file.
        bool folder;
        // The update ends in place; else it fails and the old bundle stays.
        bool replaced;
        // What its error or note says, as it looked and aside: "{action} {staging}: {reason}"; none where empty.
        std::pair<const char*, const char*> looked;
        std::pair<const char*, const char*> aside;
    };
    const Case cases[] = {
        // Any folder of this user's at a leftover's name is taken for one: their file stands in for what is not.
        { "a leftover of an earlier attempt", 0, true, false, false, { "remove", "another file stands there" },
            { "create", "File exists" } },
        { "the staging folder once the new bundle is in place", 1, false, true, true,
            { "remove", "a folder stands there" }, { "", "" } },
    };
    for (const auto& test : cases) {
        for (const auto moment : { Moment::looked, Moment::aside }) {
            SCOPED_TRACE(std::string(test.name) + (moment == Moment::looked ? ", as it looked" : ", aside"));
            const Folder folder;
            const auto bundle = make_bundle(folder.path(), "old program");
            const auto staging = folder.path() / ".Brindlow-0.19.0";
            if (test.leftover)
                fs::create_directories(staging / "Brindlow.app");
            const auto theirs = folder.path() / "theirs";
            if (test.folder)
                fs::create_directory(theirs);
            const auto their_file
                = test.folder ? std::pair(theirs / "file", staging / "file") : std::pair(theirs, staging);
            std::ofstream(their_file.first) << "Their own file, not the program's.\n";
            int looks = 0;
            bool played = false;
            at_removal = [&](Moment now, const std::string& removed) {
                if (removed != staging.filename())
                    return;
                if (now == Moment::looked)
                    ++looks;
                if (now != moment || played || looks <= test.passed)
                    return;
                played = true;
                // In the place of what stands there, else where nothing stands.
                if (::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, staging.c_str(), RENAME_EXCHANGE) != 0) {
                    ASSERT_EQ(::rename(theirs.c_str(), staging.c_str()), 0) << std::strerror(errno);
                }
            };
            const auto replaced = update::replace(bundle, "0.19.0", new_bundle_archive());
            at_removal = nullptr;
            EXPECT_TRUE(played);
            EXPECT_EQ(read(their_file.second), "Their own file, not the program's.\n");
            EXPECT_EQ(bool(replaced), test.replaced) << (replaced ? "" : replaced.error());
            const auto [action, reason] = moment == Moment::looked ? test.looked : test.aside;
            const std::string said = *action ? std::string(action) + " " + staging.string() + ": " + reason : "";
            if (replaced) {
                EXPECT_EQ(replaced->note.value_or(""), said);
            } else {
                EXPECT_EQ(replaced.error(), said);
            }
            EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), test.replaced ? "new program" : "old program");
            // Nothing of the removal stays beside it.
            for (const auto& entry : fs::directory_iterator(folder.path())) {
                const auto left = entry.path().filename().string();
                EXPECT_TRUE(left == bundle.filename() || left == staging.filename() || left == "theirs") << left;
            }
        }
    }
}

// A folder of the user's put at the staging folder's name as it is made is neither written into nor removed: the update
// ends there, and the old bundle stays.
TEST(Replace, AFolderPutAtTheStagingFolderAsItIsMadeStays) {
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "old program");
    const auto staging = folder.path() / ".Brindlow-0.19.0";
    const auto theirs = folder.path() / "theirs";
    fs::create_directory(theirs);
    std::ofstream(theirs / "file") << "Their own file, not the program's.\n";
    at_staging = [&](const fs::path& made) {
        ASSERT_EQ(::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, made.c_str(), RENAME_EXCHANGE), 0)
            << std::strerror(errno);
    };
    const auto replaced = update::replace(bundle, "0.19.0", new_bundle_archive());
    at_staging = nullptr;
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), "create " + staging.string() + ": another folder stands there");
    EXPECT_EQ(read(staging / "file"), "Their own file, not the program's.\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(staging), fs::directory_iterator()), 1);
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "old program");
}

// A folder of the user's put at the staging folder's name once it is held is never written into: the archive unpacks
// into the folder held, wherever it is by then, and their file at a name that the archive holds stands as it was.
TEST(Replace, AFolderPutAtTheStagingFolderOnceHeldIsNotWrittenInto) {
    const Folder folder;
    const auto bundle = make_bundle(folder.path(), "old program");
    const auto staging = folder.path() / ".Brindlow-0.19.0";
    const auto theirs = folder.path() / "theirs";
    fs::create_directories(theirs / "Brindlow.app/Contents/MacOS");
    std::ofstream(theirs / "Brindlow.app/Contents/MacOS/brindlow") << "Their own file, not the program's.\n";
    const auto standing = tree(theirs);
    at_held = [&](const fs::path& held) {
        ASSERT_EQ(::rename(held.c_str(), (folder.path() / "moved").c_str()), 0) << std::strerror(errno);
        ASSERT_EQ(::rename(theirs.c_str(), held.c_str()), 0) << std::strerror(errno);
    };
    const auto replaced = update::replace(bundle, "0.19.0", new_bundle_archive());
    at_held = nullptr;
    EXPECT_EQ(tree(staging), standing);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(replaced->note.value_or(""), "remove " + staging.string() + ": a folder stands there");
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "new program");
}

// What stands at a folder's name and is not a folder of this user's stays, and the line names it.
TEST(Remove, WhatIsNoFolderOfTheUsersIsNamedAndStays) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* named;
    };
    const std::vector<Case> cases = {
        { "a file", [](const fs::path& at) { std::ofstream(at) << "theirs"; }, "another file" },
        { "a symbolic link to a folder", [](const fs::path& at) { fs::create_directory_symlink(at.parent_path(), at); },
            "a symbolic link" },
        { "a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "a named pipe" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Folder folder;
        const auto staging = folder.path() / ".Brindlow-0.19.0";
        test.make(staging);
        EXPECT_EQ(update::remove(staging), "remove " + staging.string() + ": " + test.named + " stands there");
        EXPECT_TRUE(fs::exists(fs::symlink_status(staging)));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }
}

// A folder's removal opens each folder from the one that holds it and never follows a link: what a link inside the
// staging folder leads to stays.
TEST(Remove, ALinkInsideGoesAsALink) {
    const Folder folder;
    fs::create_directories(folder.path() / "mine" / "inner");
    std::ofstream(folder.path() / "mine" / "inner" / "kept") << "kept";
    const auto staging = folder.path() / ".Brindlow-0.19.0";
    fs::create_directories(staging / "Brindlow.app" / "deep" / "deeper");
    std::ofstream(staging / "Brindlow.app" / "deep" / "deeper" / "file") << "x";
    fs::create_directory_symlink(folder.path() / "mine", staging / "Brindlow.app" / "deep" / "to-mine");
    fs::create_symlink(folder.path() / "mine" / "inner" / "kept", staging / "Brindlow.app" / "to-kept");
    fs::create_directory_symlink(folder.path() / "mine", staging / "Brindlow-old.app");
    EXPECT_EQ(update::remove(staging), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
    EXPECT_EQ(read(folder.path() / "mine" / "inner" / "kept"), "kept");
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
