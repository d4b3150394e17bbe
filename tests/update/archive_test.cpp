/*
 * Small zip archives built in memory go through update::extract, and each test compares the
 * returned problem, where std::nullopt means success, with what then stands on disk. The target is
 * a temporary folder that held() opens, so the unpacking works from a descriptor as well as a
 * path. Tables of cases run one after another, each against a fresh folder, so that nothing left
 * by one case can change the next. Good archives must keep contents, links, times and modes less
 * the unwanted bits, while refused ones must name their reason and leave nothing outside the
 * target.
 */
#include "app/src/database/location.h"
#include "app/src/update/install.h"
#include "support.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace support;

// The folder at `path`, held as the updater holds its staging folder.
database::Folder held(const fs::path& path) {
    // O_PATH gives a mere reference to the folder, enough to name things relative to it but not to
    // read it. O_DIRECTORY makes the open fail where something else stands at the path, so the
    // folder has to exist before this call.
    return database::Folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), path.string());
}

TEST(Extract, KeepsExecutableBitsAndLinksInsideTheBundle) {
    const Folder root;
    const auto staging = root.path() / "staging";
    fs::create_directory(staging);
    // No entry names Contents/Resources, so the unpacking has to make that folder itself on the
    // way to data.txt. Both links are relative and resolve from the folder that holds them: "up"
    // goes from MacOS to its neighbour Resources.
    const auto archive = zip({
        directory("Brindlow.app/"), directory("Brindlow.app/Contents/"), directory("Brindlow.app/Contents/MacOS/"),
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        file("Brindlow.app/Contents/Resources/data.txt", std::string(200'000, 'x')),
        symlink_to("Brindlow.app/Contents/current", "MacOS/brindlow"),
        symlink_to("Brindlow.app/Contents/MacOS/up", "../Resources/data.txt"),
        file("./Brindlow.app/Contents/dotted", "plain", 04755), // set-id bits are dropped
    });
    ASSERT_EQ(update::extract(archive, held(staging)), std::nullopt);

    const auto bundle = staging / "Brindlow.app";
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "new program");
    EXPECT_EQ(fs::status(bundle / "Contents/MacOS/brindlow").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(read(bundle / "Contents/Resources/data.txt").size(), 200'000u);
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/current"), "MacOS/brindlow");
    // Reading through "up" shows that the link leads to the unpacked file, not just that its text
    // was kept.
    EXPECT_EQ(read(bundle / "Contents/MacOS/up").size(), 200'000u);
    // The mask here is 07777, not the 0777 of perms::all, so a set-user-id bit that survived would
    // show: 04755 has to come out as 0755.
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
    // Links are judged by where they lead once followed, not by their text. In "chain through a
    // link", b leads to x itself, so the first ".." after it already leaves x, though as text each
    // "b/.." cancels out. In "chain made later", a reads as Brindlow.app by its text. With p
    // leading from d/e back up to Brindlow.app, the three ".." that follow climb to the staging
    // folder, its parent and beyond. A loop leads nowhere and is refused with the same words.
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
        // The staging folder lies one level down, so that a climb out of it lands in a folder the
        // test can look at: "Brindlow.app/../../escaped" would end up as "escaped" beside it.
        fs::create_directory(staging);
        const auto problem = update::extract(c.archive, held(staging));
        ASSERT_TRUE(problem);
        // An empty reason is found at position 0 in any text, so those cases only require that
        // some problem is returned.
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
    // The counterpart of the refused chains: "run" passes through Current to MacOS, goes up to
    // Contents, and passes through Current again to the program. "self" leads to the folder it
    // stands in, which is still inside the bundle and so is accepted.
    const auto archive = zip({
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        symlink_to("Brindlow.app/Contents/Current", "MacOS"),
        symlink_to("Brindlow.app/Contents/run", "Current/../Current/brindlow"),
        symlink_to("Brindlow.app/Contents/MacOS/self", "."),
    });
    ASSERT_EQ(update::extract(archive, held(staging)), std::nullopt);
    EXPECT_EQ(read(staging / "Brindlow.app/Contents/run"), "new program");
}

TEST(Extract, RefusesArchivesBeyondTheLimits) {
    // The contents add up to 400 + 400 + 200 = 1000 bytes in three entries, which is exactly what
    // the first case allows.
    const auto three = zip({ file("Brindlow.app/a", std::string(400, 'a')), file("Brindlow.app/b", std::string(400, 'b')),
        file("Brindlow.app/c", std::string(200, 'c')) });
    struct Case {
        const char* name;
        update::Limits limits;
        const char* problem; // empty: unpacked
    };
    // Both limits are inclusive. With 999 bytes allowed, a and b use 800 and c would bring the sum
    // to 1000, so the message names c. The limit on entries is about the archive as a whole and
    // names none of them.
    const std::vector<Case> cases = {
        { "at both limits", { 1000, 3 }, "" },
        { "a byte too many", { 999, 3 }, "Brindlow.app/c: unpacks to more than 999 bytes" },
        { "an entry too many", { 1000, 2 }, "more than 2 entries" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        const auto problem = update::extract(three, held(root.path()), c.limits);
        // Success becomes the empty string here, so one comparison serves both outcomes, and the
        // message has to match in full.
        EXPECT_EQ(problem.value_or(""), c.problem);
    }
    // These pin the library's own constants, 1,073,741,824 bytes and 100,000 entries, so that
    // changing either is a deliberate step made here too.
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
    // The result is only stored here and judged once the mask is back. A failing ASSERT returns
    // from the test at once and would leave the process-wide mask at 0 for the tests after it.
    const auto problem = update::extract(archive, held(root.path()));
    ::umask(mask);
    ASSERT_EQ(problem, std::nullopt);
    // With the mask at 0 nothing but the unpacking itself can clear the write bits: 0777 becomes
    // 0755 and 0666 becomes 0644. The first two names are folders that no entry mentions, and they
    // have to end up closed to others as well.
    for (const auto& [name, mode] : std::vector<std::pair<const char*, int>> { { "Brindlow.app", 0755 },
             { "Brindlow.app/Contents/MacOS", 0755 }, { "Brindlow.app/Contents/MacOS/brindlow", 0755 },
             { "Brindlow.app/Contents/Resources/shared.txt", 0644 } }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::status(root.path() / name).permissions() & fs::perms::all, fs::perms(mode));
    }
}

// Nothing that stands is written over, through or removed: a name that the archive holds twice, or one where something
// stands already, ends the unpacking, and what stood there stays as it was.
TEST(Extract, NeverWritesOverWhatStands) {
    // The link in the last case leads here. It must stay empty, as a write through that link would
    // land in it.
    const Folder outside;
    struct Case {
        const char* name;
        // What stands in the staging folder before.
        std::function<void(const fs::path&)> standing;
        std::string archive;
        const char* problem;
        // Where the archive's first file stands, if anywhere.
        const char* first = nullptr;
    };
    // The inner lambda outlives this call and so captures the name by value; the pointer stays
    // good because the callers pass string literals. For "Brindlow.app" the parent is the staging
    // folder itself, which exists already, and create_directories accepts that.
    const auto their_file = [](const char* name) {
        return [name](const fs::path& staging) {
            fs::create_directories((staging / name).parent_path());
            std::ofstream(staging / name) << "theirs";
        };
    };
    const auto nothing = [](const fs::path&) {};
    // The messages tell two collisions apart: a name that the archive itself has already filled is
    // "held twice", while something that stood there before gives the system's own error. Names
    // are compared by where they lead but reported as spelled, so "Brindlow.app/./a" clashes with
    // the folder made for "a/b". In the last case the link is not followed, hence "Not a
    // directory".
    const std::vector<Case> cases = {
        { "a file named twice", nothing, zip({ file("Brindlow.app/a", "first"), file("Brindlow.app/a", "second") }),
            "Brindlow.app/a: the archive holds this name twice", "Brindlow.app/a" },
        { "a link at a file's name", nothing,
            zip({ file("Brindlow.app/a", "first"), symlink_to("Brindlow.app/a", "b") }),
            "Brindlow.app/a: the archive holds this name twice", "Brindlow.app/a" },
        { "a file at a folder's name", nothing,
            zip({ file("Brindlow.app/a/b", "first"), file("Brindlow.app/./a", "second") }),
            "Brindlow.app/./a: the archive holds this name twice", "Brindlow.app/a/b" },
        { "a folder at a file's name", nothing, zip({ file("Brindlow.app/a", "first"), directory("Brindlow.app/a/") }),
            "Brindlow.app/a/: the archive holds this name twice", "Brindlow.app/a" },
        { "a file where theirs stands", their_file("Brindlow.app/a"), zip({ file("Brindlow.app/a", "new") }),
            "Brindlow.app/a: File exists" },
        { "a folder where theirs stands", their_file("Brindlow.app/a"), zip({ directory("Brindlow.app/a/") }),
            "Brindlow.app/a/: File exists" },
        { "a link where theirs stands", their_file("Brindlow.app/a"), zip({ symlink_to("Brindlow.app/a", "b") }),
            "Brindlow.app/a: File exists" },
        { "into their file", their_file("Brindlow.app"), zip({ file("Brindlow.app/a", "new") }),
            "Brindlow.app/a: Not a directory" },
        { "through their link",
            [&](const fs::path& staging) { fs::create_directory_symlink(outside.path(), staging / "Brindlow.app"); },
            zip({ file("Brindlow.app/a", "new") }), "Brindlow.app/a: Not a directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        c.standing(root.path());
        // Taken after the case has put its things in place, so it holds just what the unpacking
        // must not touch.
        const auto before = tree(root.path());
        EXPECT_EQ(update::extract(c.archive, held(root.path())).value_or(""), c.problem);
        // Only names that stood before are compared, since the unpacking may have added folders or
        // files before it stopped. The copy is not const because operator[] needs that.
        auto after = tree(root.path());
        for (const auto& [name, was] : before)
            EXPECT_EQ(after[name], was) << name;
        // The first file of a name that the archive holds twice stays.
        if (c.first) {
            // rfind with position 0 tests whether the text starts with "first"; "second" in its
            // place would fail.
            EXPECT_EQ(after[c.first].rfind("first", 0), 0u) << after[c.first];
        }
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }
}

// Modification times are kept, and a folder whose mode closes it to writing is closed once all it holds is written.
TEST(Extract, KeepsTimesAndClosesFoldersLast) {
    const Folder root;
    // Contents is closed to writing, yet two entries inside it come later. For an ordinary user,
    // setting 0555 as soon as the folder's own entry is read would make both of them fail.
    const auto archive = with_mode(zip({
                                       directory("Brindlow.app/"),
                                       directory("Brindlow.app/Contents/"),
                                       file("Brindlow.app/Contents/brindlow", "new program", 0755),
                                       symlink_to("Brindlow.app/Contents/current", "brindlow"),
                                   }),
        "Brindlow.app/Contents/", S_IFDIR | 0555);
    const auto problem = update::extract(archive, held(root.path()));
    const auto contents = root.path() / "Brindlow.app/Contents";
    const auto mode = fs::status(contents).permissions() & fs::perms::all;
    // The mode is read first, then writing is opened again before the first ASSERT. Otherwise an
    // ordinary user could not delete what the folder holds, even when the test ends early.
    fs::permissions(contents, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(problem, std::nullopt);
    EXPECT_EQ(mode, fs::perms(0555));
    EXPECT_EQ(read(contents / "brindlow"), "new program");
    // Making Contents inside Brindlow.app changes the outer folder's time, so a folder's time can
    // only be set after what it holds is made.
    for (const auto* name : { "Brindlow.app", "Brindlow.app/Contents/brindlow", "Brindlow.app/Contents/current" }) {
        SCOPED_TRACE(name);
        struct stat status { };
        // lstat looks at the link itself; stat would report the time of the program that "current"
        // leads to.
        ASSERT_EQ(::lstat((root.path() / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mtim.tv_sec, 1'700'000'000);
    }
}

} // namespace
