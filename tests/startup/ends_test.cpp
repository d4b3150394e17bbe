// Every way the program can be ended from outside, or ends itself, goes through the close: every signal whose default
// ends a process is a request to end that loses no database, and every end that cannot be turned away stores the
// last refresh token the sync server issued before the program goes.

#include "app/src/database_keeper.h"
#include "ends.h"
#include "left_out.h"
#include "tests/sync/server.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

// Every signal whose default ends a process, KILL (which nothing can catch) aside: all from 1 to SIGRTMAX but those
// whose default ignores, stops or continues.
std::vector<int> ending_signals() {
    std::vector<int> all;
    for (int signal = 1; signal <= SIGRTMAX; ++signal)
        switch (signal) {
        case SIGKILL:
        case SIGSTOP:
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGWINCH:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
            break;
        default:
            all.push_back(signal);
        }
    return all;
}

std::string name_of(int signal) {
    const char* name = ::sigabbrev_np(signal);
    if (name)
        return std::string("SIG") + name;
    if (signal >= SIGRTMIN)
        return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
    return "signal " + std::to_string(signal);
}

constexpr const char* waits = "Brindlow keeps its window open and ends once the open database is put back or saved\n";

} // namespace

// While the open database stands in the program alone and can be saved nowhere, each signal whose default ends a
// process, sent by another process, asks the program to end as SIGTERM does: the window stays and says so, and once
// the disk has room the file is put back with every row and the program ends with status 0. A write to a pipe that
// nobody reads (SIGPIPE) or past the size limit (SIGXFSZ) only fails: the program goes on until asked to end.
TEST(Ends, EverySignalThatEndsAProcessIsARequestToEndThatLosesNothing) {
    struct Run {
        int signal;
        World world;
        fs::path file;
        fs::path flag;
        Process program;
    };
    const auto every = ending_signals();
    // A few programs at a time: each waits a while.
    constexpr std::size_t together = 8;
    for (std::size_t first = 0; first < every.size(); first += together) {
        std::vector<std::unique_ptr<Run>> runs;
        for (std::size_t i = first; i < std::min(every.size(), first + together); ++i) {
            SCOPED_TRACE(name_of(every[i]));
            auto run = std::make_unique<Run>();
            run->signal = every[i];
            run->file = fs::weakly_canonical(run->world.root()) / "data" / "brindlow.sqlite";
            run->flag = run->file.parent_path() / "full";
            make_database(run->file);
            run->program = start_on(run->file, full_while(run->world, run->flag));
            ASSERT_EQ(run->program->state(), QProcess::Running) << run->program->readAllStandardError().toStdString();
            runs.push_back(std::move(run));
        }
        for (auto& run : runs) {
            SCOPED_TRACE(name_of(run->signal));
            corner(run->file, run->flag);
            EXPECT_TRUE(first_line(*run->program, 30s).ends_with(": Brindlow keeps it open and tries again\n"));
        }
        for (auto& run : runs) {
            SCOPED_TRACE(name_of(run->signal));
            const auto pid = static_cast<pid_t>(run->program->processId());
            ASSERT_EQ(::kill(pid, run->signal), 0);
            ASSERT_TRUE(wait_for([&] { return !signal_pending(*run->program, run->signal); }, 10s));
            if (run->signal == SIGPIPE || run->signal == SIGXFSZ) {
                EXPECT_EQ(first_line(*run->program, 2s), "");
                ASSERT_EQ(run->program->state(), QProcess::Running);
                ASSERT_EQ(::kill(pid, SIGTERM), 0);
            }
            auto line = first_line(*run->program, 10s);
            // The C library's own signals below SIGRTMIN: where it has set its handler, which takes none that another
            // process sends, the program goes on unharmed until asked to end.
            if (run->signal > SIGSYS && run->signal < SIGRTMIN && line.empty()
                && run->program->state() == QProcess::Running) {
                ASSERT_EQ(::kill(pid, SIGTERM), 0);
                line = first_line(*run->program, 10s);
            }
            EXPECT_EQ(line, waits);
        }
        for (auto& run : runs) {
            SCOPED_TRACE(name_of(run->signal));
            EXPECT_EQ(run->program->state(), QProcess::Running);
            fs::remove(run->flag);
        }
        for (auto& run : runs) {
            SCOPED_TRACE(name_of(run->signal));
            const auto outcome = finish(*run->program, 60s);
            EXPECT_TRUE(outcome.ended);
            EXPECT_FALSE(outcome.crashed);
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.errors,
                "Database file " + run->file.string() + " was removed: put back from the open database\n");
            EXPECT_EQ(goal_names(run->file), std::vector<std::string> { goal_name });
        }
        if (HasFailure())
            break;
    }
}

namespace {

constexpr const char* email = "ada@example.org";

} // namespace

// Every end, taken while the first sync's refresh is under way and the server has already rotated the token: the
// close's steps run first, in their order, so the token that the answer brings is stored before the program goes.
// The server takes only the last token it issued: the next start stays signed in. A request to end (SIGTERM), an
// `exit` that a library calls on the UI thread (as the toolkit's on a lost display), `std::terminate` there, and the
// X server killed under either renderer (under OpenGL, in the middle of a frame drawn through Xlib).
TEST(Ends, EveryEndStoresTheTokenOfARefreshUnderWay) {
    struct Case {
        const char* name;
        const char* end; // what the preloaded library calls; none: SIGTERM, or the X server killed
        int status; // -1: ended by SIGABRT
        const char* renderer = nullptr; // on an X server of its own, killed under it: the renderer's variable
    };
    const std::vector<Case> cases = {
        { "a request to end", nullptr, 0 },
        { "exit from a library", "exit", 1 },
        { "std::terminate", "terminate", -1 },
        { "its X server killed, drawn in software", nullptr, 1, "LIBGL_ALWAYS_SOFTWARE=1" },
        { "its X server killed, drawn by OpenGL", nullptr, 1, "QSG_RHI_BACKEND=opengl" },
    };
    sync_test::Server server;
    server.add_user(email, "correct horse");
    LeftOut left_out;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const World world;
        const auto file = world.path("home/data/brindlow.sqlite");
        make_database(file);
        sign_in(file, server.base(), server.session_for(email).refresh_token);
        auto environment = reaching_stand_in(world.environment());
        const auto trigger = world.path("end");
        if (one.end) {
            environment.insert("LD_PRELOAD", END_LIBRARY);
            environment.insert("BRINDLOW_END", one.end);
            environment.insert("BRINDLOW_END_WHEN", QString::fromStdString(trigger.string()));
        }
        std::unique_ptr<XServer> display;
        if (one.renderer) {
            display = start_x_server();
            if (!display) {
                left_out.add(one.name, "Xvfb cannot be started");
                continue;
            }
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", QString::fromStdString(display->display));
            const auto setting = QString::fromUtf8(one.renderer).split('=');
            environment.insert(setting[0], setting[1]);
        }
        // The server rotates the token, then holds its answer until the end has begun.
        const auto gate = std::make_shared<sync_test::Gate>();
        server.hold("POST", "/auth/refresh", gate);

        auto process = start_on(file, environment);
        ASSERT_EQ(process->state(), QProcess::Running) << process->readAllStandardError().toStdString();
        ASSERT_TRUE(gate->reached());
        if (one.end) {
            std::ofstream(trigger) << "end";
            EXPECT_TRUE(wait_for([&] { return fs::exists(trigger.string() + ".ending"); }, 10s));
        } else if (display) {
            // Killed while the start's frames are still drawn: under OpenGL, one may be in the middle of its requests
            // through Xlib.
            ::kill(display->pid, SIGKILL);
            const auto said = said_until(*process, "The X11 connection broke", 10s);
            EXPECT_NE(said.find("The X11 connection broke"), std::string::npos) << said;
        } else {
            ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), SIGTERM), 0);
            EXPECT_TRUE(wait_for([&] { return !signal_pending(*process, SIGTERM); }, 10s));
        }
        gate->open();
        const auto outcome = finish(*process, 60s);
        EXPECT_TRUE(outcome.ended);
        if (one.status < 0) {
            EXPECT_TRUE(outcome.crashed) << outcome.errors;
        } else {
            EXPECT_FALSE(outcome.crashed) << outcome.errors;
            EXPECT_EQ(outcome.status, one.status) << outcome.errors;
        }
        const auto token = stored_token(file);
        EXPECT_TRUE(token && server.knows_refresh(*token)) << outcome.errors;
        EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
    }
    left_out.report();
}

// A few seconds of CPU time, then SIGKILL: a fault taken for a request would run into itself again and again.
void limit_cpu() {
    rlimit seconds {};
    seconds.rlim_cur = 3;
    seconds.rlim_max = 5;
    ::setrlimit(RLIMIT_CPU, &seconds);
}

// A request to end that comes while the first start makes its file is taken like any later one: the start goes on,
// its window closes as the loop begins, and the program ends cleanly with the file it made a whole database, rather
// than ending by the signal's default in the middle of making it.
TEST(Ends, ARequestDuringTheFirstStartEndsItCleanly) {
    const World world;
    const auto file = world.path("data/brindlow.sqlite");
    fs::create_directory(file.parent_path());
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    const auto paused = world.path("paused");
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    environment.insert("BRINDLOW_PAUSE_AT_MAKE", QString::fromStdString(paused.string()));
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    auto program = start(environment);
    ASSERT_TRUE(wait_for([&] { return fs::exists(paused); }, 30s)) << "the program never paused";
    ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
    EXPECT_TRUE(wait_for([&] { return !signal_pending(*program, SIGTERM); }, 10s));
    fs::remove(paused);
    const auto outcome = finish(*program, 30s);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.crashed) << outcome.errors;
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(goal_names(file), std::vector<std::string> {}) << outcome.errors;
}

// A fault of the program's own still ends it, as before its signals were taken: its own abort(), a fault signal it
// raises itself, a bad access met (the sanitizers' report first, where they run).
TEST(Ends, AFaultOfItsOwnStillEndsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*fault)();
    };
    const std::vector<Case> cases = {
        { "abort()", [] { std::abort(); } },
        { "SIGSEGV raised", [] { ::raise(SIGSEGV); } },
        { "SIGBUS raised", [] { ::raise(SIGBUS); } },
        { "SIGFPE raised", [] { ::raise(SIGFPE); } },
        { "SIGILL raised", [] { ::raise(SIGILL); } },
        { "SIGTRAP raised", [] { ::raise(SIGTRAP); } },
        { "SIGSYS raised", [] { ::raise(SIGSYS); } },
        { "a write through a null pointer",
            [] {
                volatile int* volatile nowhere = nullptr;
                *nowhere = 1;
            } },
    };
    // Not by the CPU limit's kill, which ends a fault taken for a request that runs into itself again and again.
    const auto ended = [](int status) {
        return !(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        EXPECT_EXIT(
            {
                limit_cpu();
                DatabaseKeeper::end_on_request([] { std::_Exit(3); });
                one.fault();
                std::_Exit(0);
            },
            ended, "");
    }
}

// Every way of ending, once or asked again at once, taken while an animation runs (a page fading in after a switch, a
// dialog appearing), ends as the same end at rest: the same status and lines, no crash, nothing lost, and Qt never says
// that one of its timers or objects was used without its thread's loop, as where its animation driver outlives the
// loop's dispatcher. The keys come again and again, so that one animation or the next still runs whenever the end is
// taken. Under the renderer the program chooses and under OpenGL. Runs on an X server of its own.
TEST(Ends, AnEndWhileAnAnimationRunsEndsAsAtRest) {
    if (!on_an_x_server())
        return;
    struct End {
        const char* name;
        // 0: the window's close button; -1: the display goes.
        int signal;
        // Asked twice at once, as an impatient user does.
        bool twice = false;
    };
    const std::vector<End> ends = {
        { "the window's close button", 0 },
        { "SIGTERM", SIGTERM },
        { "SIGINT", SIGINT },
        { "SIGHUP", SIGHUP },
        { "SIGUSR1", SIGUSR1 },
        { "SIGTERM twice", SIGTERM, true },
        { "the window's close button, then SIGTERM", 0, true },
        { "a lost display", -1 },
    };
    struct Motion {
        const char* name;
        // X keysyms, pressed in turn over and over; none: at rest.
        std::vector<std::uint32_t> keys;
    };
    constexpr std::uint32_t escape = 0xff1b;
    const std::vector<Motion> motions = {
        { "at rest", {} },
        { "as a page fades in", { '2', '1' } },
        { "as a dialog appears", { 'n', escape } },
    };
    // What Qt says where a timer or an object of its own meets a thread without its loop.
    const std::vector<std::string> off_loop = { off_qts_threads, "QBasicTimer", "QObject::startTimer",
        "QObject::killTimer", "Timers cannot", "QSocketNotifier", "different thread", "event dispatcher" };
    for (const char* renderer : { "", "opengl" })
        for (const auto& end : ends) {
            std::optional<Outcome> at_rest;
            for (const auto& motion : motions) {
                SCOPED_TRACE(std::string(*renderer ? renderer : "the renderer it chooses") + ", " + end.name + ", "
                    + motion.name);
                const World world;
                const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
                make_database(file);
                auto environment = on_this_x_server(world.environment(), renderer);
                auto program = start_on(file, environment);
                ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
                const auto pid = program->processId();
                const auto press_on = [&](int rounds) {
                    for (int round = 0; round < rounds && !motion.keys.empty(); ++round) {
                        for (const auto key : motion.keys) {
                            press(pid, { key });
                            std::this_thread::sleep_for(40ms);
                        }
                    }
                };
                if (!motion.keys.empty()) {
                    ASSERT_TRUE(wait_for([&] { return press(pid, { motion.keys.back() }); }, 30s));
                }
                press_on(6);
                press(pid, { motion.keys.empty() ? escape : motion.keys.front() });
                if (end.signal > 0) {
                    ASSERT_EQ(::kill(pid_t(pid), end.signal), 0);
                } else if (end.signal == 0) {
                    ASSERT_TRUE(close_window(pid));
                } else {
                    ASSERT_TRUE(break_display(pid));
                }
                if (end.twice) {
                    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
                }
                press_on(3);
                const auto outcome = finish(*program, 30s);
                EXPECT_TRUE(outcome.ended);
                EXPECT_FALSE(outcome.crashed) << outcome.errors;
                for (const auto& said : off_loop)
                    EXPECT_EQ(outcome.errors.find(said), std::string::npos) << outcome.errors;
                EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
                if (!at_rest) {
                    at_rest = outcome;
                    continue;
                }
                EXPECT_EQ(outcome.status, at_rest->status);
                EXPECT_EQ(outcome.errors, at_rest->errors);
            }
        }
}
