#include "app/src/widget.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const shared::Day today { date::year { 2026 }, date::month { 12 }, date::day { 12 } };

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class WidgetFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brindlow-widget-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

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
    const auto path = folder / "missing" / "widget.json";
    widget::Widget file(path.string());
    const std::vector<widget::Task> tasks { { "Write", std::nullopt, false } };

    testing::internal::CaptureStderr();
    file.show(today, tasks);
    file.show(today, tasks);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Failed to write " + path.string() + ": No such file or directory\n") << "logged once";
    EXPECT_TRUE(file.last().empty());

    fs::create_directories(path.parent_path());
    file.show(today, tasks);
    EXPECT_EQ(read(path), widget::bytes(today, tasks));
}

TEST_F(WidgetFile, ReplacesAnExistingFileWhole) {
    const auto path = folder / "widget.json";
    write(path, std::string(4096, 'x'));
    widget::Widget file(path.string());
    file.show(today, {});
    EXPECT_EQ(read(path), R"({"day":"2026-12-12","tasks":[]})");
}

// It holds today's task titles: owner-only like the database, whatever mode the file it replaces or a temporary
// file left by an earlier run had, and whatever the umask.
TEST_F(WidgetFile, IsOwnerOnly) {
    const auto path = folder / "widget.json";
    for (const auto& left : { path, fs::path(path.string() + ".tmp." + std::to_string(::getpid())) }) {
        write(left, "left");
        fs::permissions(left, fs::perms(0644));
    }
    const auto mask = ::umask(0);
    widget::Widget file(path.string());
    file.show(today, {});
    ::umask(mask);
    EXPECT_EQ(read(path), R"({"day":"2026-12-12","tasks":[]})");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));
    EXPECT_EQ(entries(), std::vector<std::string> { "widget.json" });
}

} // namespace
