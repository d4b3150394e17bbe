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
    struct Case {
        const char* name;
        std::string archive;
        const char* reason;
    };
    const std::vector<Case> cases = {
        { "dot-dot", zip({ file("Brindlow.app/../../escaped", "x") }), "names outside the folder" },
        { "absolute", zip({ file("/tmp/brindlow-update-escaped", "x") }), "names outside the folder" },
        { "link up", zip({ symlink_to("Brindlow.app/l", "../../escaped") }), "links that lead out" },
        { "link absolute", zip({ symlink_to("Brindlow.app/l", "/etc/passwd") }), "links that lead out" },
        { "link to parent of root", zip({ symlink_to("top", "..") }), "links that lead out" },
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
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "brindlow-update-escaped"));
    }
}

} // namespace
