#include "app/src/update/install.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace support;

TEST(Extract, KeepsExecutableBitsAndLinksInsideTheBundle) {
    const Folder root;
    const auto staging = root.path() / "staging";
    fs::create_directory(staging);
    const auto archive = zip({
        directory("Brindlow.app/"), directory("Brindlow.app/Contents/"), directory("Brindlow.app/Contents/MacOS/"),
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        file("Brindlow.app/Contents/Resources/data.txt", std::string(200'000, 'x')),
        symlink_to("Brindlow.app/Contents/current", "MacOS/brindlow"),
        symlink_to("Brindlow.app/Contents/MacOS/up", "../Resources/data.txt"),
        file("./Brindlow.app/Contents/dotted", "plain", 04755), // set-id bits are dropped
    });
    ASSERT_EQ(update::extract(archive, staging), std::nullopt);

    const auto bundle = staging / "Brindlow.app";
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "new program");
    EXPECT_EQ(fs::status(bundle / "Contents/MacOS/brindlow").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(read(bundle / "Contents/Resources/data.txt").size(), 200'000u);
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/current"), "MacOS/brindlow");
    EXPECT_EQ(read(bundle / "Contents/MacOS/up").size(), 200'000u);
    EXPECT_EQ(fs::status(bundle / "Contents/dotted").permissions() & fs::perms::mask, fs::perms(0755));
}

TEST(Extract, RefusesEntriesThatLeaveTheFolder) {
    const auto device = with_mode(zip({ file("Brindlow.app/tty", "") }), "Brindlow.app/tty", S_IFCHR | 0644);
    // An absolute name leads into a folder of the test's own, which must stay empty.
    const Folder outside;
    const auto escaped = (outside.path() / "escaped").string();
    struct Case {
        const char* name;
        std::string archive;
        const char* reason;
    };
    const std::vector<Case> cases = {
        { "dot-dot", zip({ file("Brindlow.app/../../escaped", "x") }), "names outside the folder" },
        { "absolute", zip({ file(escaped, "x") }), "names outside the folder" },
        { "link up", zip({ symlink_to("Brindlow.app/l", "../../escaped") }), "links that lead out" },
        { "link absolute", zip({ symlink_to("Brindlow.app/l", "/etc/passwd") }), "links that lead out" },
        { "link to parent of root", zip({ symlink_to("top", "..") }), "links that lead out" },
        { "link at the top level", zip({ symlink_to("Brindlow.app", "elsewhere") }), "links that lead out" },
        { "link out of its top folder", zip({ symlink_to("Brindlow.app/l", "../Other.app") }), "links that lead out" },
        // Each link alone stays inside; followed through the first, the second climbs out.
        { "chain through a link", zip({ symlink_to("x/b", "."), symlink_to("x/a", "b/../b/../b/..") }),
            "links that lead out" },
        // The second link, unpacked later, changes where the first one leads.
        { "chain made later",
            zip({ symlink_to("Brindlow.app/a", "d/e/p/../../.."), symlink_to("Brindlow.app/d/e/p", "../..") }),
            "Brindlow.app/a: links that lead out" },
        { "loop", zip({ symlink_to("Brindlow.app/a", "b"), symlink_to("Brindlow.app/b", "a/x") }),
            "links that lead out" },
        { "write through a link", zip({ symlink_to("Brindlow.app/l", "."), file("Brindlow.app/l/x", "x") }), "" },
        { "device node", device, "only files, folders and links" },
        { "not an archive", "plain text, not a zip", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        const auto staging = root.path() / "staging";
        fs::create_directory(staging);
        const auto problem = update::extract(c.archive, staging);
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
        for (const auto& entry : fs::directory_iterator(root.path()))
            EXPECT_EQ(entry.path(), staging);
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }
}

TEST(Extract, FollowsChainsThatStayInsideTheBundle) {
    const Folder root;
    const auto staging = root.path() / "staging";
    fs::create_directory(staging);
    const auto archive = zip({
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        symlink_to("Brindlow.app/Contents/Current", "MacOS"),
        symlink_to("Brindlow.app/Contents/run", "Current/../Current/brindlow"),
        symlink_to("Brindlow.app/Contents/MacOS/self", "."),
    });
    ASSERT_EQ(update::extract(archive, staging), std::nullopt);
    EXPECT_EQ(read(staging / "Brindlow.app/Contents/run"), "new program");
}

TEST(Extract, RefusesArchivesBeyondTheLimits) {
    const auto three = zip({ file("Brindlow.app/a", std::string(400, 'a')), file("Brindlow.app/b", std::string(400, 'b')),
        file("Brindlow.app/c", std::string(200, 'c')) });
    struct Case {
        const char* name;
        update::Limits limits;
        const char* problem; // empty: unpacked
    };
    const std::vector<Case> cases = {
        { "at both limits", { 1000, 3 }, "" },
        { "a byte too many", { 999, 3 }, "Brindlow.app/c: unpacks to more than 999 bytes" },
        { "an entry too many", { 1000, 2 }, "more than 2 entries" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        const auto problem = update::extract(three, root.path(), c.limits);
        EXPECT_EQ(problem.value_or(""), c.problem);
    }
    EXPECT_EQ(update::max_unpacked_bytes, 1u << 30);
    EXPECT_EQ(update::max_entries, 100'000u);
}

TEST(Extract, ClearsGroupAndOtherWriteBits) {
    const Folder root;
    const auto archive = zip({
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0777),
        file("Brindlow.app/Contents/Resources/shared.txt", "text", 0666),
    });
    // Folders that no entry names are made by the reader under the file-creation mask.
    const auto mask = ::umask(0);
    const auto problem = update::extract(archive, root.path());
    ::umask(mask);
    ASSERT_EQ(problem, std::nullopt);
    for (const auto& [name, mode] : std::vector<std::pair<const char*, int>> { { "Brindlow.app", 0755 },
             { "Brindlow.app/Contents/MacOS", 0755 }, { "Brindlow.app/Contents/MacOS/brindlow", 0755 },
             { "Brindlow.app/Contents/Resources/shared.txt", 0644 } }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::status(root.path() / name).permissions() & fs::perms::all, fs::perms(mode));
    }
}

} // namespace
