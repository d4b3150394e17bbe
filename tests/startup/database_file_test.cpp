#include "program.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

// What happens to the database file under the running program, and how the program must take it.
struct Case {
    const char* name;
    std::function<void(const World&, const fs::path& file)> act;
    // The line the program says; it goes on running when it has put the file back, else it ends with status 1.
    std::function<std::string(const fs::path& file)> line;
    bool put_back;
};

// Takes the folder away at once: the running program writes into it (its widget file), and removing it entry by
// entry could meet a file it wrote meanwhile and fail on a folder no longer empty.
void take_away(const World& world, const fs::path& folder) {
    const auto gone = world.path("gone");
    fs::rename(folder, gone);
    fs::remove_all(gone);
}

// The program finds out at its next tick, without an edit: a file removed is put back from its open database,
// its place, ends it with one line before anything more is written, and the other file stays as it was.
TEST(DatabaseFile, TheProgramPutsBackARemovedFileAndNeverWritesOverAnother) {
    const std::vector<Case> cases = {
        { "folder removed",
            [](const World& world, const fs::path& file) { take_away(world, file.parent_path()); },
            [](const fs::path& file) { return "Database file " + file.string() + " was removed: put back from the open database"; },
            true },
        { "file alone removed, its log left",
            [](const World&, const fs::path& file) { fs::remove(file); },
            [](const fs::path& file) { return "Database file " + file.string() + " was removed: put back from the open database"; },
            true },
        { "file renamed away",
            [](const World& world, const fs::path& file) { fs::rename(file, world.path("moved.sqlite")); },
            [](const fs::path& file) { return "Database file " + file.string() + " was removed: put back from the open database"; },
            true },
        { "folder replaced by a plain file",
            [](const World& world, const fs::path& file) {
                take_away(world, file.parent_path());
                std::ofstream(file.parent_path()) << "not a folder";
            },
            [](const fs::path& file) {
                return "Database file " + file.string()
                    + " was removed and cannot be put back: its folder cannot be made (Not a directory)";
            },
            false },
        { "file replaced by another database",
            [](const World& world, const fs::path& file) {
                make_database(world.path("theirs/brindlow.sqlite"));
                fs::rename(world.path("theirs/brindlow.sqlite"), file);
            },
            [](const fs::path& file) {
                return "Database file " + file.string() + " was replaced by another file: Brindlow ends without writing to it";
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
        make_database(file);
        auto program = start_on(file, world.environment());
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();

        c.act(world, file);
        const auto stands = bytes(file);
        if (!c.put_back) {
            const auto outcome = finish(*program, 30s);
            EXPECT_TRUE(outcome.ended);
            EXPECT_FALSE(outcome.crashed);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.errors, c.line(file) + "\n");
            EXPECT_EQ(bytes(file), stands);
            continue;
        }
        const auto errors = first_line(*program, 30s);
        ASSERT_EQ(program->state(), QProcess::Running) << errors;
        EXPECT_EQ(errors, c.line(file) + "\n");
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(wait_for([&] { return fs::exists(file.parent_path() / "widget.json"); }, 30s));
        // The hold went with the file: a later start on it hands over.
        const auto again = start_again(file, world.environment());
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.errors, "");
        EXPECT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    }
}

} // namespace
