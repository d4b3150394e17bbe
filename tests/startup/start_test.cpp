#include "app/src/database/sqlite.h"
#include "left_out.h"
#include "program.h"
#include "tests/unprivileged/unprivileged.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

// A start that cannot run on what it finds.
struct Case {
    const char* name;
    // Sets up the world and the environment; gives the one line the program must print.
    std::function<std::string(const World&, QProcessEnvironment&)> prepare;
    const char* database; // a file in the world that must stay byte for byte as it was; empty: none
};

// Runs each case in a world of its own: the program ends before its window shows, with status 1 (no abort,
// no core dump) and exactly the one line, and leaves the database as it was.
void expect_clear_ends(const std::vector<Case>& cases, bool ordinary_user) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        auto environment = world.environment();
        const auto line = c.prepare(world, environment);
        const auto file = *c.database ? world.path(c.database) : fs::path();
        // Read with the owner's read bit for a moment: a file made unreadable is unreadable to tests without root too.
        const auto before = [&]() -> std::optional<std::string> {
            if (!*c.database)
                return std::nullopt;
            const auto mode = fs::status(file).permissions();
            fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            auto read = bytes(file);
            fs::permissions(file, mode);
            return read;
        }();
        if (ordinary_user)
            unprivileged::hand_over(world.root());

        const auto outcome = run(environment, 30s, ordinary_user);
        if (!outcome.started)
            GTEST_SKIP() << "The program cannot be run as an ordinary user here (the build tree is closed to "
                            "the user nobody)";
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, line + "\n");
        if (*c.database) {
            ASSERT_TRUE(before);
            fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            EXPECT_EQ(bytes(file), before);
        }
    }
}

std::string text(const fs::path& path) {
    return path.string();
}

TEST(Start, EndsWithOneLineWhenTheDatabaseCannotBeFoundOrOpened) {
    const std::vector<Case> cases = {
        { "HOME not set",
            [](const World&, QProcessEnvironment& environment) {
                environment.remove("HOME");
                return std::string("HOME is not set");
            },
            "" },
        { "HOME is a file",
            [](const World& world, QProcessEnvironment& environment) {
                std::ofstream(world.path("plain")) << "not a folder";
                environment.insert("HOME", QString::fromStdString(text(world.path("plain"))));
                return "Failed to create " + text(world.path("plain")) + "/Library/Application Support/Brindlow: "
                    + "Not a directory";
            },
            "" },
        { "folder of the file missing",
            [](const World& world, QProcessEnvironment& environment) {
                const auto file = text(world.path("missing/brindlow.sqlite"));
                environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file));
                return "Failed to open database " + file + ": unable to open database file (No such file or directory)";
            },
            "" },
        { "not a database",
            [](const World& world, QProcessEnvironment& environment) {
                std::ofstream(world.path("notes.sqlite")) << "Only some text, written by another program.\n";
                const auto file = text(world.path("notes.sqlite"));
                environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file));
                return "Failed to open database " + file + ": file is not a database";
            },
            "notes.sqlite" },
    };
    expect_clear_ends(cases, false);
}

TEST(Start, EndsWithOneLineWhenFileModesForbidWhatItNeeds) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    const auto database_in = [](const World& world, QProcessEnvironment& environment, const char* name) {
        const auto file = world.path(name);
        make_database(file);
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(text(file)));
        return file;
    };
    const std::vector<Case> cases = {
        { "a folder that cannot be made",
            [](const World& world, QProcessEnvironment& environment) {
                fs::create_directory(world.path("shut"));
                fs::permissions(world.path("shut"), fs::perms(0555));
                environment.insert("HOME", QString::fromStdString(text(world.path("shut"))));
                return "Failed to create " + text(world.path("shut")) + "/Library/Application Support/Brindlow: "
                    + "Permission denied";
            },
            "" },
        { "unreadable file",
            [&](const World& world, QProcessEnvironment& environment) {
                const auto file = database_in(world, environment, "brindlow.sqlite");
                fs::permissions(file, fs::perms::none);
                return "Failed to open database " + text(file) + ": unable to open database file (Permission denied)";
            },
            "brindlow.sqlite" },
        { "read-only file",
            [&](const World& world, QProcessEnvironment& environment) {
                const auto file = database_in(world, environment, "brindlow.sqlite");
                fs::permissions(file, fs::perms(0444));
                return "Failed to open database " + text(file) + ": the file cannot be written (Permission denied)";
            },
            "brindlow.sqlite" },
        { "read-only folder holding a writable file",
            [&](const World& world, QProcessEnvironment& environment) {
                const auto file = database_in(world, environment, "shelf/brindlow.sqlite");
                fs::permissions(file, fs::perms(0666));
                fs::permissions(world.path("shelf"), fs::perms(0555));
                return "Failed to open database " + text(file) + ": no journal can be made in its folder "
                    + text(world.path("shelf")) + " (Permission denied)";
            },
            "shelf/brindlow.sqlite" },
    };
    expect_clear_ends(cases, true);
}

TEST(Start, ALockThatOutlastsTheWaitEndsItWithOneLine) {
    const World world;
    const auto file = world.path("brindlow.sqlite");
    make_database(file);
    const auto before = bytes(file);
    auto other = database::Connection::open(file.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->batch("BEGIN EXCLUSIVE"));

    auto environment = world.environment();
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(text(file)));
    const auto outcome = run(environment, database::busy_timeout + 30s);
    ASSERT_TRUE(other->batch("ROLLBACK"));
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "Failed to open database " + text(file) + ": database is locked\n");
    EXPECT_EQ(bytes(file), before);
}

// A file that another tool made open to others, with its log and index: a signed-in file holds the refresh token
// in them.
fs::path database_open_to_all(const World& world, std::optional<database::Connection>& writer) {
    const auto file = world.path("brindlow.sqlite");
    make_database(file);
    fs::permissions(file, fs::perms(0644));
    // A writer that keeps the log and index beside the file, made with the file's mode.
    auto opened = database::Connection::open(file.string(), SQLITE_OPEN_READWRITE);
    EXPECT_TRUE(opened);
    writer.emplace(std::move(*opened));
    EXPECT_TRUE(writer->batch("INSERT INTO preferences (key, value) VALUES ('seconds', 'true')"));
    for (const char* suffix : { "", "-wal", "-shm" })
        EXPECT_EQ(fs::status(file.string() + suffix).permissions(), fs::perms(0644)) << suffix;
    return file;
}

TEST(Start, MakesTheDatabaseAndItsSideFilesOwnerOnly) {
    const World world;
    std::optional<database::Connection> writer;
    const auto file = database_open_to_all(world, writer);
    auto program = start_on(file, world.environment());
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    for (const char* suffix : { "", "-wal", "-shm" })
        EXPECT_EQ(fs::status(file.string() + suffix).permissions(), fs::perms(0600)) << suffix;
    // The widget file holds today's task titles.
    EXPECT_EQ(fs::status(file.parent_path() / "widget.json").permissions(), fs::perms(0600));
    program->kill();
    program->waitForFinished();
    EXPECT_EQ(program->readAllStandardError().toStdString(), "");
}

// A user that neither the tests nor the program run as.
constexpr uid_t stranger = 12345;

// A group of files that, as the program sees it, holds another user besides the one it runs as.
constexpr gid_t team = 4242;

// What the program's child is given before it gives up root's power.
struct Setting {
    // A folder whose "group" and "passwd" the program sees as the system's lists of groups and users (bound over
    // theirs in a mount namespace of its own); empty: the system's.
    std::string lists;
    // Its working folder, also held open for it at the descriptor `held`; empty: the tests' own.
    std::string folder;
};
constexpr int held = 100;
// The exit status of a child that could not be given its setting.
constexpr int not_set = 98;

Process start_with(const QProcessEnvironment& environment, const Setting& setting) {
    Process process(new QProcess);
    watch_errors(*process);
    process->setProgram(BRINDLOW_PROGRAM);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    const std::string group = setting.lists + "/group", passwd = setting.lists + "/passwd", folder = setting.folder;
    const bool lists = !setting.lists.empty();
    // Between fork and exec: system calls only.
    process->setChildProcessModifier([=] {
        if (lists
            && (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(group.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0
                || ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0))
            ::_exit(not_set);
        if (!folder.empty()) {
            const int opened = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
            if (::chdir(folder.c_str()) != 0 || opened < 0 || ::dup2(opened, held) != held)
                ::_exit(not_set);
        }
        if (!unprivileged::give_up())
            ::_exit(not_set);
    });
    process->start();
    process->waitForStarted();
    return process;
}

// Whether the child could not be given its setting (then nothing else is known).
bool not_given(const Outcome& outcome) {
    return outcome.ended && outcome.status == not_set && outcome.errors.empty();
}

// Lists of users and groups in which the group of `file` holds another user, "ana", as the program sees it: the group
// shows as itself to a program run as the user nobody, and as the overflow group in a user namespace that maps only
// the tests' own user. Written into `lists`; false where the group cannot be seen.
bool lists_with_another_user(const fs::path& lists, const fs::path& file) {
    const auto seen = unprivileged::run([&] {
        struct stat status { };
        return ::stat(file.c_str(), &status) == 0 ? std::to_string(status.st_gid) : std::string();
    });
    if (!seen || seen->empty())
        return false;
    fs::create_directories(lists);
    std::ofstream(lists / "group") << "root:x:0:\nteam:x:" << *seen << ":ana\n";
    std::ofstream(lists / "passwd") << "root:x:0:0:root:/root:/bin/sh\nana:x:2000:2000::/:/bin/false\n";
    for (const char* name : { "group", "passwd" })
        fs::permissions(lists / name, fs::perms(0644));
    return true;
}

// Why the tests cannot play another user beside the ordinary user that runs the program; none where they can.
std::optional<std::string> no_other_user() {
    if (::geteuid() != 0)
        return "Only root can give files to another user here";
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        return unprivileged::impossible_reason;
    return std::nullopt;
}

// The names in a folder and the bytes of each regular file in it.
std::map<std::string, std::optional<std::string>> contents(const fs::path& folder) {
    std::map<std::string, std::optional<std::string>> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[entry.path().filename().string()] = entry.is_regular_file() ? bytes(entry.path()) : std::nullopt;
    return found;
}

// Gives `folder` the access list `name` ("system.posix_acl_access" for the folder, "system.posix_acl_default" for the
// files made in it) that lets another user write, as `setfacl [-d] -m u:{stranger}:rwx` does; false where its file
// system keeps no such lists.
bool let_stranger_write(const fs::path& folder, const char* name = "system.posix_acl_access") {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t none = 0xffffffff;
    const std::uint32_t version = 2;
    const Entry entries[] = {
        { 0x01, 7, none }, // the owner
        { 0x02, 7, stranger }, // the other user
        { 0x04, 5, none }, // the owning group
        { 0x10, 7, none }, // the mask
        { 0x20, 5, none }, // everyone else
    };
    std::string list(reinterpret_cast<const char*>(&version), sizeof version);
    list.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return ::setxattr(folder.c_str(), name, list.data(), list.size(), 0) == 0;
}

// A folder that another user can write to: they could put their own log or index beside the database, or a link to
// one of this user's files, between any two looks at them, and read what the program writes there. The start
// refuses it with one line before anything is made or read there.
TEST(Start, RefusesADatabaseInAFolderThatOtherUsersCanWrite) {
    if (const auto why = no_other_user())
        GTEST_SKIP() << *why;
    struct Case {
        const char* name;
        bool database; // a database of this user's stands in the folder; else the start would make one
        std::function<bool(const fs::path& folder)> open; // false: this machine cannot do it
        bool team = false; // the folder's group holds another user, as the program's lists of users and groups say
    };
    const std::vector<Case> cases = {
        { "open to all and sticky, as the temporary folder", false,
            [](const fs::path& folder) {
                fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
                return true;
            } },
        { "open to all", true,
            [](const fs::path& folder) {
                fs::permissions(folder, fs::perms::all);
                return true;
            } },
        { "open to a group that holds another user", true,
            [](const fs::path& folder) {
                fs::permissions(folder, fs::perms(0775));
                return ::chown(folder.c_str(), ::geteuid(), team) == 0;
            },
            true },
        { "another user's", true,
            [](const fs::path& folder) { return ::chown(folder.c_str(), stranger, stranger) == 0; } },
        { "open to another user in its access list", true,
            [](const fs::path& folder) { return let_stranger_write(folder); } },
    };
    LeftOut left_out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const QTemporaryDir lists;
        const auto folder = world.path("shared");
        const auto file = folder / "brindlow.sqlite";
        fs::create_directory(folder);
        if (c.database)
            make_database(file);
        const auto before = contents(folder);
        unprivileged::hand_over(world.root());
        if (!c.open(folder)) {
            left_out.add(c.name);
            continue;
        }
        Setting setting;
        if (c.team) {
            ASSERT_TRUE(lists_with_another_user(lists.path().toStdString(), folder));
            setting.lists = lists.path().toStdString();
        }

        auto environment = world.environment();
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(text(file)));
        auto process = start_with(environment, setting);
        const auto outcome = finish(*process, 30s);
        if (not_given(outcome)) {
            left_out.add(c.name, "no mount namespace of the program's own");
            continue;
        }
        ASSERT_TRUE(outcome.started);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors,
            "Failed to open database " + text(file) + ": its folder " + text(folder)
                + " can be written by other users\n");
        // Compared whole without printing: a database shown byte by byte would bury the report.
        EXPECT_TRUE(contents(folder) == before) << "the folder was changed";
    }
    left_out.report();
}

// Every name and kind below `folder`, with the bytes of each regular file.
std::map<std::string, std::optional<std::string>> tree(const fs::path& folder) {
    std::map<std::string, std::optional<std::string>> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto name = fs::relative(entry.path(), folder).string();
        found[name] = entry.is_symlink() ? std::optional<std::string>("link to " + fs::read_symlink(entry.path()).string())
            : entry.is_regular_file()    ? bytes(entry.path())
                                         : std::nullopt;
    }
    return found;
}

// Every folder on the way to the database, and every link on it, is held to the rule of its own folder: another
// user who can write to one above it can swap the user's folder for theirs between any two looks, and one who owns a
// link on the way can turn it elsewhere. The start refuses such a way with one line that names the folder or link,
// before anything is made or read; also where the path is a URI that names another of SQLite's ways to open files.
TEST(Start, RefusesADatabaseWhoseWayOtherUsersCanChange) {
    if (const auto why = no_other_user())
        GTEST_SKIP() << *why;
    struct Case {
        const char* name;
        // Sets up the world (an ordinary user's database at "mine/brindlow.sqlite" stands there) and the environment;
        // gives the line that ends the start, or none where this machine cannot make the case.
        std::function<std::optional<std::string>(const World&, QProcessEnvironment&)> prepare;
        // The folder in the world whose group holds another user, as the program's lists of users and groups say;
        // empty: the system's lists.
        const char* team = "";
    };
    const auto database = [](QProcessEnvironment& environment, const std::string& path) {
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(path));
        return "Failed to open database " + path + ": ";
    };
    // A private folder of the user's inside `above`, which `open` makes writable to another user.
    const auto inside = [&](const std::function<bool(const fs::path&)>& open) {
        return [&, open](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
            const auto above = world.path("above");
            make_database(above / "private/brindlow.sqlite");
            fs::permissions(above / "private", fs::perms::owner_all);
            if (!open(above))
                return std::nullopt;
            return database(environment, text(above / "private/brindlow.sqlite")) + "the folder " + text(above)
                + " on its way can be written by other users";
        };
    };
    // A folder "theirs" of another user's, open to all; none where this machine cannot give it away.
    const auto folder_of_theirs = [](const World& world) -> std::optional<fs::path> {
        const auto theirs = world.path("theirs");
        fs::create_directory(theirs);
        fs::permissions(theirs, fs::perms::all);
        if (::chown(theirs.c_str(), stranger, stranger) != 0)
            return std::nullopt;
        return theirs;
    };
    const std::vector<Case> cases = {
        { "a private folder in one open to all", inside([](const fs::path& above) {
             fs::permissions(above, fs::perms::all);
             return true;
         }) },
        { "a private folder in another user's",
            inside([](const fs::path& above) { return ::chown(above.c_str(), stranger, stranger) == 0; }) },
        { "a private folder in one open to a group that holds another user", inside([](const fs::path& above) {
             fs::permissions(above, fs::perms(0775));
             return ::chown(above.c_str(), ::geteuid(), team) == 0;
         }),
            "above" },
        { "the default folder in a home open to a group that holds another user",
            [](const World& world, QProcessEnvironment&) -> std::optional<std::string> {
                const auto home = world.path("home");
                fs::permissions(home, fs::perms(0775));
                if (::chown(home.c_str(), ::geteuid(), team) != 0)
                    return std::nullopt;
                return "Failed to create " + text(home) + "/Library/Application Support/Brindlow: the folder "
                    + text(home) + " on its way can be written by other users";
            },
            "home" },
        { "a private folder in a sticky one of another user's", inside([](const fs::path& above) {
             fs::permissions(above, fs::perms::all | fs::perms::sticky_bit);
             return ::chown(above.c_str(), stranger, stranger) == 0;
         }) },
        // Another user can turn their folder into a link to one of theirs between the look and the open: the ".."
        // then leads into their folder.
        { "a way out of another user's folder with .., in a folder open to all",
            [&](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                const auto shared = folder_open_to_all(world);
                make_database(shared / "private/brindlow.sqlite");
                fs::permissions(shared / "private", fs::perms::owner_all);
                const auto theirs = shared / "theirs";
                fs::create_directory(theirs);
                fs::permissions(theirs, fs::perms::all);
                if (::chown(theirs.c_str(), stranger, stranger) != 0)
                    return std::nullopt;
                return database(environment, text(theirs) + "/../private/brindlow.sqlite") + "the folder "
                    + text(theirs) + " on its way can be written by other users";
            } },
        { "the user's own link to another user's link, in a folder open to all",
            [&](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                const auto theirs = folder_open_to_all(world) / "planner";
                fs::create_directory_symlink(world.path("mine"), theirs);
                if (::lchown(theirs.c_str(), stranger, stranger) != 0)
                    return std::nullopt;
                fs::create_directory_symlink(theirs, world.path("planner"));
                return database(environment, text(world.path("planner/brindlow.sqlite"))) + "the link " + text(theirs)
                    + " on its way belongs to another user";
            } },
        { "the user's own relative link to another user's folder",
            [&](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                const auto theirs = folder_of_theirs(world);
                if (!theirs)
                    return std::nullopt;
                fs::create_directory_symlink("../theirs", world.path("mine/linked"));
                return database(environment, text(world.path("mine/linked/brindlow.sqlite"))) + "its folder "
                    + text(*theirs) + " can be written by other users";
            } },
        { "the way through /proc/self to a private folder in one open to all",
            [&](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                const auto above = world.path("above");
                make_database(above / "private/brindlow.sqlite");
                fs::permissions(above / "private", fs::perms::owner_all);
                fs::permissions(above, fs::perms::all);
                return database(environment, "/proc/self/root" + text(above / "private/brindlow.sqlite"))
                    + "the folder " + text(above) + " on its way can be written by other users";
            } },
        { "another user's link to the user's database, in a folder open to all",
            [&](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                const auto shared = folder_open_to_all(world);
                const auto link = shared / "brindlow.sqlite";
                fs::create_symlink(world.path("mine/brindlow.sqlite"), link);
                if (::lchown(link.c_str(), stranger, stranger) != 0)
                    return std::nullopt;
                return database(environment, text(link)) + "the link " + text(link) + " on its way belongs to another user";
            } },
        { "the user's own link to another user's folder",
            [&](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                const auto theirs = folder_of_theirs(world);
                if (!theirs)
                    return std::nullopt;
                fs::create_directory_symlink(*theirs, world.path("mine/linked"));
                return database(environment, text(world.path("mine/linked/brindlow.sqlite"))) + "its folder "
                    + text(*theirs) + " can be written by other users";
            } },
    };
    std::vector<Case> uris;
    for (const char* vfs : { "unix", "unix-dotfile", "unix-excl", "unix-none" })
        uris.push_back({ vfs, [&, vfs](const World& world, QProcessEnvironment& environment) -> std::optional<std::string> {
                            const auto shared = folder_open_to_all(world);
                            return database(environment, "file:" + text(shared) + "/brindlow.sqlite?vfs=" + vfs)
                                + "its folder " + text(shared) + " can be written by other users";
                        } });
    LeftOut left_out;
    for (const auto& c : { cases, uris }) {
        for (const auto& each : c) {
            SCOPED_TRACE(each.name);
            const World world;
            const QTemporaryDir lists;
            make_database(world.path("mine/brindlow.sqlite"));
            auto environment = world.environment();
            const auto line = each.prepare(world, environment);
            if (!line) {
                left_out.add(each.name);
                continue;
            }
            unprivileged::hand_over(world.root());
            Setting setting;
            if (*each.team) {
                ASSERT_TRUE(lists_with_another_user(lists.path().toStdString(), world.path(each.team)));
                setting.lists = lists.path().toStdString();
            }
            const auto before = tree(world.root());
            auto process = start_with(environment, setting);
            const auto outcome = finish(*process, 30s);
            if (not_given(outcome)) {
                left_out.add(each.name, "no mount namespace of the program's own");
                continue;
            }
            ASSERT_TRUE(outcome.started);
            EXPECT_TRUE(outcome.ended);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.errors, *line + "\n");
            // Compared whole without printing: a database shown byte by byte would bury the report.
            EXPECT_TRUE(tree(world.root()) == before) << "the world was changed";
        }
    }
    left_out.report();
}

// A folder of the user's own that only the user's own group may write is the user's alone.
TEST(Start, TakesAFolderThatOnlyItsOwnGroupCanWrite) {
    if (!::getgrgid(::getegid()))
        GTEST_SKIP() << "The group of the user that runs the tests has no entry here, so it may hold anyone";
    const World world;
    const auto file = world.path("grouped/brindlow.sqlite");
    make_database(file);
    fs::permissions(file.parent_path(), fs::perms(0770));
    ASSERT_EQ(::chown(file.parent_path().c_str(), ::geteuid(), ::getegid()), 0);
    auto program = start_on(file, world.environment());
    EXPECT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
}

// A private folder, or a link of the user's, in a folder open to all that keeps each name to its owner (sticky, as
// the temporary folder is) is the user's alone: each starts as any other.
TEST(Start, TakesAWayThroughAStickyFolderOpenToAll) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    struct Case {
        const char* name;
        std::function<fs::path(const World&)> prepare; // gives the path to start on
    };
    const std::vector<Case> cases = {
        { "a private folder in it",
            [](const World& world) {
                const auto file = folder_open_to_all(world) / "private/brindlow.sqlite";
                make_database(file);
                fs::permissions(file.parent_path(), fs::perms::owner_all);
                return file;
            } },
        { "the user's own link in it",
            [](const World& world) {
                const auto file = world.path("private/brindlow.sqlite");
                make_database(file);
                const auto link = folder_open_to_all(world) / "planner";
                fs::create_directory_symlink(file.parent_path(), link);
                return link / "brindlow.sqlite";
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto file = c.prepare(world);
        unprivileged::hand_over(world.root());
        auto program = start_on(file, world.environment(), true);
        EXPECT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    }
}

// A way that leads into a folder of the user's own, however it gets there: the walk follows it as the system does,
// through links to links and relative ones, out of a folder with "..", and through the process's own folders in
// /proc (its working folder, an open folder, its root), and each start goes on as any other.
TEST(Start, TakesEveryWayThatLeadsToAFolderOfItsOwn) {
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    struct Case {
        const char* name;
        // Sets up the world, where the user's database stands at "private/brindlow.sqlite"; gives the path to start on.
        std::function<std::string(const World&)> prepare;
        bool in_folder = false; // started in the database's folder, which it also holds open at `held`
    };
    const std::vector<Case> cases = {
        { "a link to a relative link",
            [](const World& world) {
                fs::create_directory_symlink("private", world.path("shelf"));
                fs::create_directory_symlink(world.path("shelf"), world.path("planner"));
                return text(world.path("planner/brindlow.sqlite"));
            } },
        { "a way out of the user's own folder with .., in a folder open to all",
            [](const World& world) {
                const auto shared = folder_open_to_all(world);
                fs::create_directory(shared / "mine");
                fs::permissions(shared / "mine", fs::perms::owner_all);
                fs::create_directory_symlink(world.path("private"), shared / "planner");
                return text(shared / "mine/../planner/brindlow.sqlite");
            } },
        { "its working folder", [](const World&) { return std::string("/proc/self/cwd/brindlow.sqlite"); }, true },
        { "a folder it holds open",
            [](const World&) { return "/proc/self/fd/" + std::to_string(held) + "/brindlow.sqlite"; }, true },
        { "its root",
            [](const World& world) { return "/proc/self/root" + text(world.path("private/brindlow.sqlite")); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto file = world.path("private/brindlow.sqlite");
        make_database(file);
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        const auto path = c.prepare(world);
        unprivileged::hand_over(world.root());
        auto environment = world.environment();
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(path));
        auto program = start_with(environment, { "", c.in_folder ? text(file.parent_path()) : "" });
        // Waiting on the process itself, so that an end at its start is seen at once.
        wait_for(
            [&] {
                return fs::exists(file.parent_path() / "widget.json") || program->state() == QProcess::NotRunning
                    || program->waitForFinished(0);
            },
            60s);
        EXPECT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    }
}

// In a folder of the user's own, the database, its log, index and rollback journal must be regular files of the
// user's own, or missing: another user's (left there, or put there while the folder was open to others) is never
// read or written even where its mode lets everyone write it; SQLite would wait for ever on a named pipe, and give
// its generic texts on the rest. The start ends with one line that names the file and what stands there, and leaves
// it as it is.
TEST(Start, EndsWithOneLineWhereASideFileIsNoRegularFileOfItsOwn) {
    if (const auto why = no_other_user())
        GTEST_SKIP() << *why;
    struct Case {
        const char* name;
        const char* suffix; // where it stands, beside the database
        std::function<void(const World&, const fs::path& made)> make;
        const char* what; // as the line names it
    };
    const auto theirs = [](const fs::path& made) {
        fs::permissions(made, fs::perms(0666));
        ASSERT_EQ(::chown(made.c_str(), stranger, stranger), 0);
    };
    const std::vector<Case> cases = {
        { "a named pipe at the rollback journal", "-journal",
            [](const World&, const fs::path& made) { ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0); },
            "is a named pipe, not a regular file" },
        { "a named pipe at the log", "-wal",
            [](const World&, const fs::path& made) { ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0); },
            "is a named pipe, not a regular file" },
        { "a folder at the index", "-shm", [](const World&, const fs::path& made) { fs::create_directory(made); },
            "is a folder, not a regular file" },
        { "a link at the log to a file of the user's own", "-wal",
            [](const World& world, const fs::path& made) {
                std::ofstream(world.path("notes.txt")) << "Notes, not a log.\n";
                fs::create_symlink(world.path("notes.txt"), made);
            },
            "is a symbolic link, not a regular file" },
        { "a hard link at the log to a file of the user's own", "-wal",
            [](const World& world, const fs::path& made) {
                std::ofstream(world.path("notes.txt")) << "Notes, not a log.\n";
                fs::create_hard_link(world.path("notes.txt"), made);
            },
            "is a hard link, not a file of its own" },
        { "another user's log, open to all", "-wal",
            [&](const World&, const fs::path& made) {
                std::ofstream(made) << "Their notes.\n";
                theirs(made);
            },
            "belongs to another user" },
        { "another user's index, open to all", "-shm",
            [&](const World&, const fs::path& made) {
                std::ofstream(made) << "Their notes.\n";
                theirs(made);
            },
            "belongs to another user" },
        { "a named pipe at the database", "",
            [](const World&, const fs::path& made) {
                fs::remove(made);
                ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0);
            },
            "is a named pipe, not a regular file" },
        { "a folder at the database", "",
            [](const World&, const fs::path& made) {
                fs::remove(made);
                fs::create_directory(made);
            },
            "is a folder, not a regular file" },
        { "another user's database, open to all", "",
            [&](const World&, const fs::path& made) {
                fs::remove(made);
                make_database(made);
                theirs(made);
            },
            "belongs to another user" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto file = world.path("brindlow.sqlite");
        make_database(file);
        const fs::path made = file.string() + c.suffix;
        c.make(world, made);
        unprivileged::hand_over(world.root());
        const auto before = contents(world.root());
        const auto kind = fs::symlink_status(made).type();

        auto environment = world.environment();
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(text(file)));
        const auto outcome = run(environment, 30s, true);
        ASSERT_TRUE(outcome.started);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, "Failed to open database " + text(file) + ": " + text(made) + " " + c.what + "\n");
        EXPECT_EQ(fs::symlink_status(made).type(), kind);
        EXPECT_TRUE(contents(world.root()) == before) << "a file was changed";
    }
}

// Each file the program makes beside its database is closed to other users from its first byte: a descriptor that
// another user opened on it in the moment before a later change of mode would read what is written after. Played
// where the change of mode cannot be made afterwards, so that the mode each file was made with stays to be seen: a new
// database in a folder whose access list gives new files to another user (where the umask counts for nothing), and
// an existing database open to all, whose log and index SQLite makes with its mode.
TEST(Start, MakesEachFileOwnerOnlyFromItsFirstByte) {
    struct Case {
        const char* name;
        const char* refused; // the suffixes of the paths where a change of mode is refused; empty: all
        std::function<bool(const fs::path& file)> prepare; // false: this machine cannot make the case
    };
    const std::vector<Case> cases = {
        { "a new database in a folder that gives new files to another user", "",
            [](const fs::path& file) { return let_stranger_write(file.parent_path(), "system.posix_acl_default"); } },
        { "an existing database open to all", "-wal,-shm",
            [](const fs::path& file) {
                make_database(file);
                fs::permissions(file, fs::perms(0644));
                return true;
            } },
    };
    LeftOut left_out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const World world;
        const auto file = world.path("data/brindlow.sqlite");
        fs::create_directory(file.parent_path());
        if (!c.prepare(file)) {
            left_out.add(c.name);
            continue;
        }
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_REFUSE_CHMOD", c.refused);
        auto program = start_on(file, environment);
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
        for (const auto& made : { "brindlow.sqlite-wal", "brindlow.sqlite-shm", "widget.json" }) {
            SCOPED_TRACE(made);
            EXPECT_EQ(fs::status(file.parent_path() / made).permissions() & fs::perms(077), fs::perms::none);
        }
        if (!*c.refused) {
            EXPECT_EQ(fs::status(file).permissions() & fs::perms(077), fs::perms::none);
        }
    }
    left_out.report();
}

// A file system that cannot restrict modes (a FAT drive) refuses to change them, also on this user's own files:
// each file open to others is named once, and the start goes on.
TEST(Start, SaysSoWhenItCannotMakeTheFileOwnerOnly) {
    const World world;
    const auto file = world.path("brindlow.sqlite");
    make_database(file);
    fs::permissions(file, fs::perms(0644));
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert("BRINDLOW_REFUSE_CHMOD", "");
    auto program = start_on(file, environment);
    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
    EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    program->kill();
    program->waitForFinished();
    std::string lines;
    for (const char* suffix : { "", "-wal", "-shm" })
        lines += "Failed to make " + file.string() + suffix + " owner-only: Operation not permitted\n";
    EXPECT_EQ(program->readAllStandardError().toStdString(), lines);
}

// Without a window system Qt cannot start: the program ends with Qt's own message and status 1, no abort and no
// core file, before it looks for its database.
TEST(Start, EndsWithTheToolkitsMessageWithoutAWindowSystem) {
    for (const char* platform : { "nowhere", "xcb" }) {
        SCOPED_TRACE(platform);
        const World world;
        auto environment = world.environment();
        environment.insert("QT_QPA_PLATFORM", platform);
        environment.remove("DISPLAY"); // none for xcb to connect to
        environment.remove("WAYLAND_DISPLAY");
        const auto outcome = run(environment, 30s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.errors.find("This application failed to start because no Qt platform plugin could be "
                                      "initialized."),
            std::string::npos)
            << outcome.errors;
        EXPECT_TRUE(outcome.errors.ends_with("\n"));
        EXPECT_FALSE(fs::exists(world.path("home/Library")));
    }
}

// A database named the ways SQLite opens besides a path: the widget file goes into the folder of the file that
// SQLite opened, and every write of it succeeds.
TEST(Start, WritesTheWidgetFileBesideADatabaseNamedByAUri) {
    const World world;
    const auto folder = text(world.root());
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>> {
             { "file:" + folder + "/plain.sqlite", "plain.sqlite" },
             { "file://localhost" + folder + "/query.sqlite?mode=rwc&cache=private", "query.sqlite" },
             { "sqlite://" + folder + "/scheme%20name.sqlite", "scheme name.sqlite" },
         }) {
        SCOPED_TRACE(name);
        fs::remove(world.path("widget.json"));
        auto environment = world.environment();
        environment.insert("BRINDLOW_DATABASE", QString::fromStdString(name));
        auto process = start(environment);
        wait_for(
            [&] { return fs::exists(world.path("widget.json")) || process->state() == QProcess::NotRunning; }, 60s);
        EXPECT_EQ(process->state(), QProcess::Running);
        const auto outcome = finish(*process, 0s);
        EXPECT_TRUE(fs::exists(world.path(file)));
        EXPECT_TRUE(bytes(world.path("widget.json")).value_or("").starts_with("{\"day\":"));
        EXPECT_EQ(outcome.errors.find("Failed to write"), std::string::npos) << outcome.errors;
    }
}

} // namespace
