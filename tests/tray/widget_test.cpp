/*
 * Checks that the widget file holds exactly the expected JSON for a day's tasks, and how that file
 * comes to be on disk. Two table tests call the byte builder and the path rule directly, without
 * touching the disk. The others share a fixture that gives each test a temporary folder of its
 * own, call `show` on a widget whose path lies in it, then compare the file's bytes, its mode, the
 * folder's entries or the text on stderr with what they expect.
 */
#include "app/src/widget.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fixed day, so the expected strings below can spell out "2026-12-12" and do not depend on the
// clock.
const shared::Day today { date::year { 2026 }, date::month { 12 }, date::day { 12 } };

// A missing file reads as an empty string, just like an empty one, so a comparison with real
// content fails in both cases.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the content in place and follows a link. The temporary stream is closed at the end of
// the statement, so the bytes are in the file before the next line reads it.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class WidgetFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brindlow-widget-XXXXXX").string();
        // mkdtemp overwrites the six X in the buffer it is given, so it needs the mutable string,
        // and `folder` can be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Sorted because a directory iterator gives its entries in no particular order. Hidden names
    // are included, so a leftover temporary file inside the folder shows up.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST(WidgetBytes, ExactCompactJson) {
    struct Case {
        const char* name;
        std::vector<widget::Task> tasks;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "no tasks", {}, R"({"day":"2026-12-12","tasks":[]})" },
        { "colour and done, in the order given", { { "Write", "#7d8b9c", true }, { "Read", "#FFAA00", false } },
            R"({"day":"2026-12-12","tasks":[{"title":"Write","color":"#7d8b9c","done":true},)"
            R"({"title":"Read","color":"#FFAA00","done":false}]})" },
        { "goal gone: colour null", { { "Orphan", std::nullopt, false } },
            R"({"day":"2026-12-12","tasks":[{"title":"Orphan","color":null,"done":false}]})" },
        { "escapes", { { "Say \"hi\" \\ a/b\tx\nÜmläut\b\f\r\x01\x1f\x7f", std::nullopt, false } },
            R"({"day":"2026-12-12","tasks":[{"title":"Say \"hi\" \\ a/b\tx\nÜmläut\b\f\r\u0001\u001f)"
            "\x7f"
            R"(","color":null,"done":false}]})" },
        { "broken UTF-8 from the database becomes U+FFFD",
            { { "a\xff"
                "b",
                std::nullopt, true } },
            R"({"day":"2026-12-12","tasks":[{"title":"a�b","color":null,"done":true}]})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(widget::bytes(today, c.tasks), c.expected);
    }
}

TEST(WidgetPath, LastComponentReplacedOrAppended) {
    struct Case {
        std::string db;
        std::string expected;
    };
    // A trailing slash does not count as a component: "/srv/data/" loses "data" and gives
    // "/srv/widget.json". "/", "." and ".." are no file names to replace, so the name is appended
    // to them, as in "/srv/../widget.json".
    const std::vector<Case> cases {
        { "/home/ana/Library/Application Support/Brindlow/brindlow.sqlite",
            "/home/ana/Library/Application Support/Brindlow/widget.json" },
        { "brindlow.sqlite", "widget.json" },
        { "data/planner.db", "data/widget.json" },
        { "/planner.db", "/widget.json" },
        { "/", "/widget.json" },
        { "", "widget.json" },
        { "/srv/..", "/srv/../widget.json" },
        { ".", "./widget.json" },
        { "/srv/data/", "/srv/widget.json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_EQ(widget::path_for(c.db), c.expected);
    }
}

TEST_F(WidgetFile, WritesOnlyWhenBytesChangeAndLeavesNoTemporaryFile) {
    const auto path = folder / "widget.json";
    widget::Widget file(path.string());
    const std::vector<widget::Task> tasks { { "Write", "#7d8b9c", false } };

    file.show(today, tasks);
    EXPECT_EQ(read(path), widget::bytes(today, tasks));
    // `last()` gives the bytes of the last successful write. The marker step below shows that new
    // bytes are compared with what this object wrote, not with what the file holds now.
    EXPECT_EQ(file.last(), widget::bytes(today, tasks));
    EXPECT_EQ(entries(), std::vector<std::string> { "widget.json" });

    // Same bytes: the file is not touched, so a marker written meanwhile survives.
    write(path, "marker");
    file.show(today, tasks);
    EXPECT_EQ(read(path), "marker");

    // Completing the task changes the bytes.
    const std::vector<widget::Task> done { { "Write", "#7d8b9c", true } };
    file.show(today, done);
    EXPECT_EQ(read(path), widget::bytes(today, done));

    // A new day changes "day" even with the same tasks.
    const shared::Day tomorrow { date::year { 2026 }, date::month { 12 }, date::day { 13 } };
    file.show(tomorrow, done);
    EXPECT_EQ(read(path), widget::bytes(tomorrow, done));
    EXPECT_EQ(entries(), std::vector<std::string> { "widget.json" });
}

TEST_F(WidgetFile, FailedWriteIsRetriedAndDoesNotEndTheProcess) {
    // The parent folder does not exist yet, so the write fails until the test creates it further
    // down.
    const auto path = folder / "missing" / "widget.json";
    widget::Widget file(path.string());
    const std::vector<widget::Task> tasks { { "Write", std::nullopt, false } };

    testing::internal::CaptureStderr();
    file.show(today, tasks);
    // The second failure with the same bytes must add no line; the comparison below is with the
    // whole captured text, so a repeated message would fail it.
    file.show(today, tasks);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Failed to write " + path.string() + ": No such file or directory\n") << "logged once";
    // A failed write must not be remembered as written. Otherwise the last `show`, with the same
    // day and tasks, would count as unchanged and the file would never appear.
    EXPECT_TRUE(file.last().empty());

    fs::create_directories(path.parent_path());
    file.show(today, tasks);
    EXPECT_EQ(read(path), widget::bytes(today, tasks));
}

TEST_F(WidgetFile, ReplacesAnExistingFileWhole) {
    const auto path = folder / "widget.json";
    // Far longer than the 31 bytes written next, so an overwrite without truncation would leave a
    // tail of x behind.
    write(path, std::string(4096, 'x'));
    widget::Widget file(path.string());
    file.show(today, {});
    EXPECT_EQ(read(path), R"({"day":"2026-12-12","tasks":[]})");
}

// It holds today's task titles: owner-only like the database from its first byte, whatever mode the file it replaces
// had, and whatever the umask.
TEST_F(WidgetFile, IsOwnerOnly) {
    const auto path = folder / "widget.json";
    write(path, "left");
    fs::permissions(path, fs::perms(0644));
    // With an empty umask nothing is masked out of the mode, so 0600 below can only come from the
    // widget's own code. The umask belongs to the whole process and is put back right after the
    // write.
    const auto mask = ::umask(0);
    widget::Widget file(path.string());
    file.show(today, {});
    ::umask(mask);
    EXPECT_EQ(read(path), R"({"day":"2026-12-12","tasks":[]})");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    EXPECT_EQ(entries(), std::vector<std::string> { "widget.json" });
}

// Whatever stands at the names it uses, the write neither waits on it nor writes through it: the file is made anew
// and put in the place of what stands at "widget.json" (a folder there is said once), and another program's named
// pipes at any temporary name are left alone. A folder that other users can write gets no file at all.
TEST_F(WidgetFile, NeverWaitsNorWritesThroughALink) {
    const auto path = folder / "widget.json";
    const auto elsewhere = folder / "elsewhere.txt";
    struct Case {
        const char* name;
        std::function<void()> put; // puts something in the way
        std::string line; // what the write says; empty where it writes the file
    };
    const std::vector<Case> cases = {
        { "a named pipe at the file", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "" },
        { "a link at the file",
            [&] {
                write(elsewhere, "kept");
                fs::create_symlink(elsewhere, path);
            },
            "" },
        { "named pipes at temporary names",
            [&] {
                // Takes the names "widget.json.tmp.<pid>" for this process id and the seven after
                // it. Opening such a pipe for writing would block, as it has no reader.
                for (int pid = ::getpid(); pid < ::getpid() + 8; ++pid)
                    ASSERT_EQ(::mkfifo((path.string() + ".tmp." + std::to_string(pid)).c_str(), 0600), 0);
            },
            "" },
        { "a folder at the file", [&] { fs::create_directory(path); },
            "Failed to write " + path.string() + ": Is a directory\n" },
        { "a folder that others can write", [&] { fs::permissions(folder, fs::perms::all); },
            "Failed to write " + path.string() + ": its folder " + folder.string() + " can be written by other users\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        // The mode of a freshly created folder depends on the umask; one that left it writable for
        // the group could set off the refusal that only the last case is meant to see.
        fs::permissions(folder, fs::perms::owner_all);
        c.put();
        // Taken after `put`, so the obstacle itself is part of the list that must survive.
        const auto before = entries();
        // A write that waits ends the suite here rather than hanging it.
        ::alarm(30);
        testing::internal::CaptureStderr();
        widget::Widget file(path.string());
        file.show(today, {});
        const auto said = testing::internal::GetCapturedStderr();
        ::alarm(0);
        EXPECT_EQ(said, c.line);
        if (!c.line.empty()) {
            // A refused write leaves the folder as it was, with no temporary file in it.
            EXPECT_EQ(entries(), before);
            continue;
        }
        // symlink_status looks at the entry itself. Plain status would follow a link left in place
        // and report its target as a regular file.
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        EXPECT_EQ(read(path), R"({"day":"2026-12-12","tasks":[]})");
        // Only the link case creates this file; in the others the check compares "kept" with
        // itself.
        EXPECT_EQ(fs::exists(elsewhere) ? read(elsewhere) : "kept", "kept");
        // The pipe or link at the file already has the name "widget.json", so the list stays the
        // same there. With pipes at the temporary names, exactly that one name is added.
        auto after = before;
        if (std::find(after.begin(), after.end(), "widget.json") == after.end())
            after.push_back("widget.json");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(entries(), after);
    }
}

} // namespace
