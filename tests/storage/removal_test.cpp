#include "app/src/database/copy.h"
#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "app/src/database/manager.h"
#include "storage.h"
#include "tests/support/at_removal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage_test;

namespace {

namespace fs = std::filesystem;
using Moment = database::testing::Removing;

using test_support::at_removal;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

database::Identity identity(const fs::path& file) {
    struct stat status { };
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return { status.st_dev, status.st_ino };
}

// The user's own other program puts its file `theirs` at `name` in one step: in the place of what stands there (which
// goes to where `theirs` stood), else where nothing stands.
void put_theirs(const fs::path& theirs, const fs::path& name) {
    if (::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) == 0)
        return;
    ASSERT_EQ(::rename(theirs.c_str(), name.c_str()), 0) << std::strerror(errno);
}

// A removal of the program's: what it removes (made by `make` in a database's folder) and how.
struct Removal {
    const char* name;
    // Readies what is removed; the path of the file at whose name it acts.
    std::function<fs::path(const fs::path& file, database::Connection& connection)> make;
    std::function<void()> remove;
};

// Every removal of a name, at each moment between its look at the name and its act: a file that the user's own other
// program moves onto that name then stays as it is, byte for byte; the program's own file goes once it is its own.
TEST(Removal, NoRemovalTakesAFileMovedOntoItsNameMeanwhile) {
    std::optional<database::Made> made;
    std::optional<database::File> opened;
    std::optional<database::manager::Copied> copied;
    database::Identity own {};
    std::string path;
    const std::vector<Removal> removals = {
        { "the failed start's file (remove_if)",
            [&](const fs::path& file, database::Connection&) {
                const auto target = file.string() + "-made";
                std::ofstream(target) << "made";
                own = identity(target);
                path = target;
                return fs::path(target);
            },
            [&] { database::remove_if(path, own); } },
        { "what a failed start made (remove_made)",
            [&](const fs::path& file, database::Connection&) {
                const auto target = file.parent_path() / "new.sqlite";
                auto connected = ok(database::manager::connect_watched(target.string()));
                if (connected.descriptor >= 0)
                    ::close(connected.descriptor);
                made = std::move(connected.made);
                return target;
            },
            [&] { database::remove_made(*made); } },
        { "the log of a file removed (File::remove_journal)",
            [&](const fs::path& file, database::Connection& connection) {
                opened = ok(database::File::of(connection));
                return fs::path(file.string() + "-wal");
            },
            [&] { opened->remove_journal(); } },
        { "a log readied and not used (File::drop_prepared)",
            [&](const fs::path& file, database::Connection& connection) {
                opened = ok(database::File::of(connection));
                fs::remove(file.string() + "-wal");
                fs::remove(file.string() + "-shm");
                EXPECT_TRUE(ok(opened->prepare_journal()).empty());
                return fs::path(file.string() + "-wal");
            },
            [&] { opened->drop_prepared(); } },
        { "a copy (Copied::remove)",
            [&](const fs::path& file, database::Connection& connection) {
                copied.emplace(ok(database::manager::copy_beside(connection, file.string()).finish()));
                return fs::path(copied->path());
            },
            [&] { copied->remove(); } },
        { "the own name of a copy put at another (Copied::let_go)",
            [&](const fs::path& file, database::Connection& connection) {
                copied.emplace(ok(database::manager::copy_beside(connection, file.string() + "-other").finish()));
                ok(database::manager::place(*copied, file.string() + "-other"));
                return fs::path(copied->path());
            },
            [&] { (void)copied->let_go(); } },
        { "the file that a write-out puts its copy in the place of (place_over)",
            [&](const fs::path& file, database::Connection& connection) {
                copied.emplace(ok(database::manager::copy_beside(connection, file.string()).finish()));
                own = identity(file);
                return file;
            },
            [&] {
                auto placed = database::manager::place_over(*copied, copied->folder.at(copied->beside), own);
                if (!placed) {
                    EXPECT_EQ(placed.error().system, EEXIST) << placed.error().message;
                }
            } },
    };
    for (const auto& removal : removals) {
        for (const auto moment : { Moment::looked, Moment::aside }) {
            // The write-out puts nothing over another file, and so never comes to remove one aside.
            if (moment == Moment::aside && std::string(removal.name).find("place_over") != std::string::npos)
                continue;
            SCOPED_TRACE(std::string(removal.name) + (moment == Moment::looked ? ", as it looked" : ", aside"));
            const Folder folder;
            const auto file = folder.path / "data" / "brindlow.sqlite";
            fs::create_directory(file.parent_path());
            auto connection = ok(database::manager::open(file.string()));
            ok(connection.batch("CREATE TABLE kept (n INTEGER); INSERT INTO kept VALUES (7)"));
            const auto target = removal.make(file, connection);
            ASSERT_TRUE(fs::exists(fs::symlink_status(target)));
            const auto theirs = folder.path / "theirs";
            std::ofstream(theirs) << "Their own file, not the program's.\n";
            const std::string name = target.filename().string();
            bool played = false;
            at_removal = [&](Moment now, const std::string& removed) {
                if (now != moment || removed != name || played)
                    return;
                played = true;
                put_theirs(theirs, target);
            };
            removal.remove();
            at_removal = nullptr;
            EXPECT_TRUE(played);
            EXPECT_EQ(read_all(target), "Their own file, not the program's.\n");
            // Nothing of the removal stays beside it.
            for (const auto& entry : fs::directory_iterator(file.parent_path())) {
                const auto left = entry.path().filename().string();
                EXPECT_FALSE(fs::is_directory(entry.path())) << left;
            }
            copied.reset();
            opened.reset();
            made.reset();
        }
    }
}

// A copy is put at the path only where no other user can reach it there as it is put: the way to the path is looked at
// (a folder on it opened to all), and so is the folder held that it goes into (opened to all after it moved away, with
// a closed folder put at its name). Where either refuses, nothing is put anywhere.
TEST(Removal, APlacementLooksAtTheWayAndAtTheFolderHeld) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& folder)> act;
        std::function<std::string(const fs::path& root, const fs::path& folder)> error;
        // Where the folder held stands after `act`.
        const char* held_at;
    };
    const std::vector<Case> cases = {
        { "a folder on the way opened to all",
            [](const fs::path& root, const fs::path&) { fs::permissions(root / "way", fs::perms::all); },
            [](const fs::path& root, const fs::path&) {
                return "the folder " + (root / "way").string() + " on its way can be written by other users";
            },
            "way/data" },
        { "the folder held opened to all",
            [](const fs::path&, const fs::path& folder) { fs::permissions(folder, fs::perms::all); },
            [](const fs::path&, const fs::path& folder) {
                return "its folder " + folder.string() + " can be written by other users";
            },
            "way/data" },
        { "the folder held moved away and opened to all, a closed one at its name",
            [](const fs::path& root, const fs::path& folder) {
                fs::rename(folder, root / "way" / "moved");
                fs::permissions(root / "way" / "moved", fs::perms::all);
                fs::create_directory(folder);
                fs::permissions(folder, fs::perms::owner_all);
            },
            [](const fs::path&, const fs::path& folder) {
                return "its folder " + folder.string() + " can be written by other users";
            },
            "way/moved" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder root;
        const auto folder = root.path / "way" / "data";
        fs::create_directories(folder);
        fs::permissions(root.path / "way", fs::perms::owner_all);
        fs::permissions(folder, fs::perms::owner_all);
        const auto file = folder / "brindlow.sqlite";
        {
            auto connection = ok(database::manager::open(file.string()));
            ok(connection.batch("CREATE TABLE kept (n INTEGER); INSERT INTO kept VALUES (7)"));
            auto copy = ok(database::manager::copy_beside(connection, file.string() + "-put").finish());
            c.act(root.path, folder);
            const auto placed = database::manager::place(copy, file.string() + "-put");
            EXPECT_FALSE(placed);
            if (!placed) {
                EXPECT_EQ(placed.error().message, c.error(root.path, folder));
            }
            const auto held = root.path / c.held_at / "brindlow.sqlite-put";
            EXPECT_FALSE(fs::exists(fs::symlink_status(held))) << held;
            EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + "-put")));
        }
        fs::permissions(root.path / "way", fs::perms::owner_all);
    }
}

} // namespace
