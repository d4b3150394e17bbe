#include "app/src/database/manager.h"
#include "app/src/instance.h"
#include "program.h"
#include "tests/unprivileged/unprivileged.h"

#include <QSysInfo>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

// A user that neither the tests nor the program run as.
constexpr uid_t stranger = 12345;

std::string already_runs(const fs::path& file) {
    return "Brindlow already runs on " + file.string() + "\n";
}

// Standard error without the warnings Qt itself gives where XDG_RUNTIME_DIR is not set and where the offscreen
// platform is asked to raise a window.
std::string own_errors(const std::string& errors) {
    std::string own;
    std::size_t at = 0;
    while (at < errors.size()) {
        const auto end = std::min(errors.find('\n', at), errors.size() - 1) + 1;
        const std::string_view line(errors.data() + at, end - at);
        if (!line.starts_with("QStandardPaths: XDG_RUNTIME_DIR not set")
            && !line.starts_with("This plugin does not support raise()"))
            own += line;
        at = end;
    }
    return own;
}

TEST(OneProgramPerFile, ASecondStartBringsTheFirstForwardAndEnds) {
    const World world;
    const auto file = world.path("brindlow.sqlite");
    auto first = start_on(file, world.environment());
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();

    const auto before = bytes(file);
    const auto second = start_again(file, world.environment());
    EXPECT_TRUE(second.ended);
    EXPECT_FALSE(second.crashed);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.errors, "");
    EXPECT_EQ(bytes(file), before);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another file is another program, beside the first.
    fs::create_directory(world.path("other"));
    auto other = start_on(world.path("other/brindlow.sqlite"), world.environment());
    EXPECT_EQ(other->state(), QProcess::Running) << other->readAllStandardError().toStdString();

    // However the first ended, the file is free for the next start, which then holds it in turn.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    first->waitForFinished();
    auto third = start_on(file, world.environment());
    ASSERT_EQ(third->state(), QProcess::Running) << third->readAllStandardError().toStdString();
    const auto fourth = start_again(file, world.environment());
    EXPECT_EQ(fourth.status, 0);
    EXPECT_EQ(fourth.errors, "");
}

// The hold belongs to the file: a later start by another name or in another environment never runs beside the
// first. It hands over where it finds the first's socket, and otherwise ends with one line.
TEST(OneProgramPerFile, HoldsWhateverTheEnvironmentAndTheName) {
    const World world;
    const auto file = world.path("brindlow.sqlite");
    make_database(file);
    auto first = start_on(file, world.environment());
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
    const auto before = bytes(file);

    struct Case {
        const char* name;
        std::function<fs::path(QProcessEnvironment&)> prepare; // the name of the file this start is given
        int status;
        bool handed_over;
    };
    const std::vector<Case> cases = {
        { "another runtime folder",
            [&](QProcessEnvironment& environment) {
                fs::create_directory(world.path("run2"));
                fs::permissions(world.path("run2"), fs::perms::owner_all);
                environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(world.path("run2").string()));
                return file;
            },
            1, false },
        { "no runtime folder",
            [&](QProcessEnvironment& environment) {
                environment.remove("XDG_RUNTIME_DIR");
                return file;
            },
            1, false },
        { "a hard link",
            [&](QProcessEnvironment&) {
                fs::create_hard_link(file, world.path("linked.sqlite"));
                return world.path("linked.sqlite");
            },
            0, true },
        // SQLite reads both as the file itself: "mode=memory" in the fragment or in another parameter's value.
        { "a URI with a fragment",
            [&](QProcessEnvironment&) { return fs::path("file:" + file.string() + "#mode=memory"); }, 0, true },
        { "a URI with a parameter",
            [&](QProcessEnvironment&) { return fs::path("file:" + file.string() + "?x=mode=memory"); }, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto environment = world.environment();
        const auto name = c.prepare(environment);
        const auto outcome = start_again(name, environment);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(own_errors(outcome.errors), c.handed_over ? "" : already_runs(name));
        EXPECT_EQ(bytes(file), before);
        EXPECT_EQ(first->state(), QProcess::Running);
    }
}

// What the running program says on standard error until it has said `said` or has ended, waiting up to `wait`.
std::string until_said(QProcess& process, const std::string& said, std::chrono::milliseconds wait) {
    std::string errors;
    wait_for(
        [&] {
            errors += first_line(process, 100ms);
            return errors.find(said) != std::string::npos || process.state() != QProcess::Running;
        },
        wait);
    return errors;
}

std::string put_back(const fs::path& file) {
    return "Database file " + file.string() + " was removed: put back from the open database\n";
}

// The file is removed the moment SQLite has opened it, before the start claims it: the claim is on the file opened
// all the same, and then on the file put back, so a later start hands over to the first and never runs beside it.
TEST(OneProgramPerFile, ALaterStartHandsOverWhenTheFileWentAsTheFirstClaimedIt) {
    const World world;
    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
    make_database(file);
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert("BRINDLOW_REMOVE_OPENED", QString::fromStdString(file.string()));
    // The file put back is held before it stands at the path: no later start finds it there unheld.
    const auto held = world.path("held");
    environment.insert("BRINDLOW_NOTE_HELD", QString::fromStdString(held.string()));
    auto first = start_on(file, environment);
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
    ASSERT_EQ(until_said(*first, put_back(file), 30s), put_back(file));
    EXPECT_EQ(bytes(held), "held\n");

    const auto before = bytes(file);
    const auto second = start_again(file, world.environment());
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(own_errors(second.errors), "");
    EXPECT_TRUE(bytes(file) == before) << "the second start wrote to the file";
    EXPECT_EQ(first->state(), QProcess::Running);
}

// A start that fails (here on a full disk) removes the database file it made where none stood, and nothing else: not
// a file that stood there before it, nor one that another program moved onto the path meanwhile. So a first program
// whose file was removed and could not yet be put back puts back its own once it can, rather than taking what a
// failed start left there for another file.
TEST(OneProgramPerFile, AStartThatFailsRemovesWhatItMadeAndNothingElse) {
    const World world;
    const auto folder = fs::weakly_canonical(world.root()) / "data";
    const auto file = folder / "brindlow.sqlite";
    const auto full_disk = [&] {
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_NO_ROOM", QString::fromStdString(folder.string()));
        return environment;
    };
    const auto side_files = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (const auto name = entry.path().filename().string(); name.starts_with("brindlow.sqlite"))
                found.push_back(name);
        return found;
    };
    const auto fails = [&](const QProcessEnvironment& environment) {
        const auto outcome = start_again(file, environment);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(own_errors(outcome.errors).starts_with("Failed to open database " + file.string() + ": "))
            << outcome.errors;
    };

    {
        SCOPED_TRACE("a file that stood there before");
        make_database(file);
        const auto before = bytes(file);
        fails(full_disk());
        EXPECT_TRUE(bytes(file) == before) << "the file that stood there was changed";
        fs::remove_all(folder);
    }
    {
        SCOPED_TRACE("another file moved onto the path as the start fails");
        fs::create_directories(folder);
        const auto other = world.path("other.sqlite");
        make_database(other);
        const auto theirs = bytes(other);
        auto environment = full_disk();
        environment.insert("BRINDLOW_AFTER_FULL", QString::fromStdString(other.string()));
        fails(environment);
        EXPECT_TRUE(bytes(file) == theirs) << "what was moved there was changed";
        EXPECT_EQ(side_files(), std::vector<std::string> { "brindlow.sqlite" });
        fs::remove_all(folder);
    }
    {
        SCOPED_TRACE("while the first program's file is gone");
        make_database(file);
        // The first can save its database nowhere while the flag stands (its disk tells no room), and keeps it.
        const auto flag = world.path("full");
        auto environment = world.environment();
        environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
        environment.insert("BRINDLOW_FULL", QString::fromStdString(fs::weakly_canonical(world.root()).string()));
        environment.insert("BRINDLOW_FULL_WHILE", QString::fromStdString(flag.string()));
        auto first = start_on(file, environment);
        ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
        std::ofstream(flag) << "no room";
        fs::remove(file);
        EXPECT_NE(until_said(*first, "tries again\n", 30s).find("tries again\n"), std::string::npos);

        fails(full_disk());
        EXPECT_EQ(side_files(), std::vector<std::string> {});
        fs::remove(flag);
        EXPECT_NE(until_said(*first, put_back(file), 60s).find(put_back(file)), std::string::npos);
        ASSERT_EQ(first->state(), QProcess::Running);
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
        const auto later = start_again(file, world.environment());
        EXPECT_EQ(later.status, 0);
        EXPECT_EQ(own_errors(later.errors), "");
    }
}

// Whether another open file description holds the held byte of `file`.
bool held(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock region { };
    region.l_type = F_WRLCK;
    region.l_start = instance::held_byte;
    region.l_len = 1;
    const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &region) == 0 && region.l_type == F_WRLCK;
    ::close(fd);
    return locked;
}

// XDG_RUNTIME_DIR of this process set to `folder` for as long as it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const fs::path& folder) {
        if (const char* before = std::getenv("XDG_RUNTIME_DIR"))
            m_before = before;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (m_before)
            ::setenv("XDG_RUNTIME_DIR", m_before->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::optional<std::string> m_before;
};

// What a start holds is what SQLite opened: the file by any spelling of its name, nothing for an in-memory or
// temporary database (and no file is made for one).
TEST(OneProgramPerFile, HoldsTheFileSQLiteOpened) {
    const World world;
    const RuntimeFolder runtime(world.path("run")); // the holds' sockets go into the world
    const auto in_world = [&](const char* name) { return world.path(name).string(); };
    const std::vector<std::pair<std::string, std::string>> cases = {
        { in_world("plain.sqlite"), in_world("plain.sqlite") },
        { "file:" + in_world("fragment.sqlite") + "#mode=memory", in_world("fragment.sqlite") },
        { "file:" + in_world("parameter.sqlite") + "?x=mode=memory", in_world("parameter.sqlite") },
        { "file:" + in_world("memory.sqlite") + "?mode=memory", "" },
        { "file::memory:", "" },
        { ":memory:", "" },
        { "", "" },
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        auto connection = database::manager::connect_watched(name);
        ASSERT_TRUE(connection) << connection.error().message;
        const auto claim = instance::claim(connection->descriptor);
        EXPECT_EQ(claim.kind, instance::Claim::Kind::held);
        EXPECT_EQ(claim.holder != nullptr, !file.empty());
        if (!file.empty()) {
            EXPECT_TRUE(held(file));
        }
    }
    EXPECT_FALSE(fs::exists(world.path("memory.sqlite")));
}

// A process of another user listening on `socket` that answers every request with "raised". The socket is made
// with root's power, so it may lie in the program's own folder; the user changes before it listens, and the
// peer's credentials are taken there.
class Impostor {
public:
    explicit Impostor(const fs::path& socket) {
        sockaddr_un address { };
        address.sun_family = AF_UNIX;
        socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
        m_child = ::fork();
        if (m_child != 0)
            return;
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::chmod(address.sun_path, 0777) != 0 || ::setgroups(0, nullptr) != 0
            || ::setresgid(stranger, stranger, stranger) != 0 || ::setresuid(stranger, stranger, stranger) != 0
            || ::listen(server, 8) != 0)
            ::_exit(1);
        for (;;) {
            const int connection = ::accept(server, nullptr, nullptr);
            if (connection < 0)
                continue;
            char request[64];
            if (::read(connection, request, sizeof request) > 0)
                (void)::write(connection, "raised\n", 7);
            ::close(connection);
        }
    }
    ~Impostor() {
        if (m_child <= 0)
            return;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    Impostor(const Impostor&) = delete;
    Impostor& operator=(const Impostor&) = delete;

private:
    pid_t m_child = -1;
};

std::string socket_of(const fs::path& file) {
    struct stat status { };
    ::stat(file.c_str(), &status);
    return instance::socket_name(status.st_dev, status.st_ino);
}

// Without XDG_RUNTIME_DIR, anyone can work out the names in the temporary folder. What another user puts there
// first, a folder of the program's name with a socket that answers "raised", neither keeps the program from
// starting nor stands in for it, nor keeps the user's second start from raising the first; and whatever answers in
// the program's own folder must be a process of its user.
TEST(OneProgramPerFile, NothingAnotherUserMakesStandsInForIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root can play another user here";
    if (unprivileged::drop() == unprivileged::Drop::impossible)
        GTEST_SKIP() << unprivileged::impossible_reason;
    const auto user = unprivileged::run([] { return std::to_string(::geteuid()); });
    ASSERT_TRUE(user);

    {
        SCOPED_TRACE("a folder made first in the temporary folder");
        const World world;
        const auto file = world.path("brindlow.sqlite");
        make_database(file);
        unprivileged::hand_over(world.root());
        const auto folder = world.path("tmp/brindlow-" + *user);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        const Impostor impostor(folder / socket_of(file));
        ASSERT_TRUE(wait_for([&] { return fs::exists(folder / socket_of(file)); }, 5s));
        ASSERT_EQ(::chown(folder.c_str(), stranger, stranger), 0);

        auto environment = world.environment();
        environment.remove("XDG_RUNTIME_DIR");
        auto program = start_on(file, environment, true);
        EXPECT_EQ(program->state(), QProcess::Running);
        EXPECT_TRUE(fs::exists(world.path("widget.json")));
        // The user's own second start finds the first in the user's cache and hands over to it.
        const auto second = start_again(file, environment, true);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(own_errors(second.errors), "");
        EXPECT_EQ(program->state(), QProcess::Running);
        EXPECT_EQ(fs::status(world.path("home/.cache/brindlow-" + QSysInfo::machineHostName().toStdString()))
                      .permissions() & fs::perms::all,
            fs::perms::owner_all);
        program->kill();
        program->waitForFinished();
        EXPECT_EQ(own_errors(program->readAllStandardError().toStdString()), "");
    }
    {
        SCOPED_TRACE("an answer from another user in the program's own folder");
        const World world;
        const auto file = world.path("brindlow.sqlite");
        make_database(file);
        unprivileged::hand_over(world.root());
        // The file held as the first program holds it.
        const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        struct flock region { };
        region.l_type = F_WRLCK;
        region.l_start = instance::held_byte;
        region.l_len = 1;
        ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &region), 0);
        const Impostor impostor(world.path("run") / socket_of(file));
        ASSERT_TRUE(wait_for([&] { return fs::exists(world.path("run") / socket_of(file)); }, 5s));

        const auto outcome = start_again(file, world.environment(), true);
        ::close(held);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, already_runs(file));
    }
}

} // namespace
