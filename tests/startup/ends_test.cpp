// Every way the program can be ended from outside, or ends itself, goes through the close: every signal whose default
// ends a process is a request to end that loses no database, and every end that cannot be turned away stores the
// last refresh token the sync server issued before the program goes.

#include "app/src/database/encoding.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/database_keeper.h"
#include "ends.h"
#include "left_out.h"
#include "tests/sync/server.h"

#include <QCoreApplication>
#include <chrono>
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

namespace {

// A database with today's eight open tasks, "Task 0" to "Task 7" in that order, each a row 54 high at the list's top.
void make_day(const fs::path& file) {
    ASSERT_NO_FATAL_FAILURE(make_database(file));
    auto connection = database::manager::open(file.string());
    ASSERT_TRUE(connection) << connection.error().message;
    // The program runs in UTC.
    const shared::Day today { std::chrono::floor<date::days>(std::chrono::system_clock::now()) };
    auto stored = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
        for (int i = 0; i < 8; ++i) {
            auto task = models::Task::make(goal_id, "Task " + std::to_string(i), today);
            task.position = i;
            if (auto done = database::statements::task_replace(c, task); !done)
                return done.error();
        }
        return {};
    });
    ASSERT_TRUE(stored) << stored.error().message;
}

// The titles of the stored tasks in list order.
std::string day_order(const fs::path& file) {
    return query(file, "SELECT group_concat(title, ',') FROM (SELECT title FROM tasks WHERE NOT deleted "
                       "ORDER BY position, id)");
}

// The stored time entries, running ones as "running".
std::string entries(const fs::path& file) {
    return query(file, "SELECT group_concat(e, ';') FROM (SELECT tasks.title || ' ' || started_at || ' ' || "
                       "ifnull(ended_at, 'running') || ' ' || entries.deleted AS e FROM entries JOIN tasks "
                       "ON tasks.id = task_id ORDER BY started_at)");
}

} // namespace

// Every way of ending, once or asked again at once, taken while an animation runs (a page fading in after a switch, a
// dialog appearing, a task row dropped as its card settles) or as the Focus clock ticks, ends as the same end at rest:
// the same status and lines, no crash, nothing lost, and Qt never says that one of its timers or objects was used
// without its thread's loop, as where its animation driver outlives the loop's dispatcher. The keys and the drags come
// again and again, so that one animation or the next still runs whenever the end is taken. The dropped task stands at
// its new place or its old, once; the running entry is stored as when it started. Under the renderer the program
// chooses and under OpenGL, at scale 1, and the fade and the drop at 1.5 and 2 too. Runs on an X server of its own.
TEST(Ends, AnEndWhileAnAnimationRunsEndsAsAtRest) {
    if (!on_an_x_server())
        return;
    struct End {
        const char* name;
        // 0: the window's close button; -1: the display goes.
        int signal;
        // Asked twice at once, as an impatient user does.
        bool twice = false;
        // Also at scales 1.5 and 2.
        bool scaled = false;
    };
    const std::vector<End> ends = {
        { "the window's close button", 0, false, true },
        { "SIGTERM", SIGTERM, false, true },
        { "SIGINT", SIGINT },
        { "SIGHUP", SIGHUP },
        { "SIGUSR1", SIGUSR1 },
        { "SIGTERM twice", SIGTERM, true },
        { "the window's close button, then SIGTERM", 0, true },
        { "a lost display", -1, false, true },
    };
    enum class Way { keys, drop, focus };
    struct Motion {
        const char* name;
        Way way;
        // X keysyms, pressed in turn over and over; none: at rest.
        std::vector<std::uint32_t> keys = {};
        bool scaled = false;
    };
    constexpr std::uint32_t escape = 0xff1b;
    constexpr std::uint32_t space = 0x20;
    const std::vector<Motion> motions = {
        { "at rest", Way::keys },
        { "as a page fades in", Way::keys, { '2', '1' }, true },
        { "as a dialog appears", Way::keys, { 'n', escape } },
        { "as a dropped row settles", Way::drop, {}, true },
        { "as the Focus clock ticks", Way::focus },
    };
    // Today's rows, in logical pixels: the third row's middle and the fifth's, two rows of 60 apart.
    constexpr int row_x = 100;
    constexpr int third_row = 271;
    constexpr int fifth_row = 391;
    const std::string in_order = "Task 0,Task 1,Task 2,Task 3,Task 4,Task 5,Task 6,Task 7";
    const std::string dropped = "Task 0,Task 1,Task 3,Task 4,Task 2,Task 5,Task 6,Task 7";
    // What Qt says where a timer or an object of its own meets a thread without its loop.
    const std::vector<std::string> off_loop = { off_qts_threads, "QBasicTimer", "QObject::startTimer",
        "QObject::killTimer", "Timers cannot", "QSocketNotifier", "different thread", "event dispatcher" };
    for (const char* renderer : { "", "opengl" })
        for (const auto& end : ends) {
            std::optional<Outcome> at_rest;
            for (const auto& motion : motions)
                for (const double scale : { 1.0, 1.5, 2.0 }) {
                    if (scale != 1 && !(motion.scaled && end.scaled))
                        continue;
                    SCOPED_TRACE(std::string(*renderer ? renderer : "the renderer it chooses") + ", " + end.name
                        + ", " + motion.name + ", scale " + QString::number(scale).toStdString());
                    const World world;
                    const auto file = fs::weakly_canonical(world.root()) / "data" / "brindlow.sqlite";
                    ASSERT_NO_FATAL_FAILURE(make_day(file));
                    auto environment = on_this_x_server(world.environment(), renderer);
                    if (scale != 1)
                        environment.insert("QT_SCALE_FACTOR", QString::number(scale));
                    auto program = start_on(file, environment);
                    ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
                    const auto pid = program->processId();
                    // A drag of the third row onto the fifth, or back: the task goes to the other of two orders.
                    bool down = true;
                    const auto drop = [&] {
                        const Pixel third { int(row_x * scale), int(third_row * scale) };
                        const Pixel fifth { int(row_x * scale), int(fifth_row * scale) };
                        drag(pid, down ? third : fifth, down ? fifth : third, 8);
                        down = !down;
                        std::this_thread::sleep_for(40ms);
                    };
                    const auto act = [&](int rounds) {
                        for (int round = 0; round < rounds; ++round)
                            if (motion.way == Way::drop)
                                drop();
                            else
                                for (const auto key : motion.keys) {
                                    press(pid, { key });
                                    std::this_thread::sleep_for(40ms);
                                }
                    };
                    // The start's file is written before the window shows.
                    ASSERT_TRUE(wait_for([&] { return press(pid, {}); }, 30s)) << "the window never showed";
                    std::string running;
                    if (motion.way == Way::keys) {
                        if (!motion.keys.empty())
                            press(pid, { motion.keys.back() });
                        act(6);
                        press(pid, { motion.keys.empty() ? escape : motion.keys.front() });
                    } else if (motion.way == Way::drop) {
                        drop();
                        ASSERT_TRUE(wait_for([&] { return day_order(file) == dropped; }, 10s)) << day_order(file);
                        // The last ends 40 ms after its release, as the card settles.
                        act(3);
                    } else {
                        // Started on the first open task from Today, as the Focus page fades in; ended as the clock
                        // ticks, 10 ms past a whole second of the entry.
                        press(pid, { space });
                        ASSERT_TRUE(wait_for([&] { return entries(file).ends_with("running 0"); }, 10s))
                            << entries(file);
                        running = entries(file);
                        const auto started = database::parse_timestamp(
                            query(file, "SELECT started_at FROM entries WHERE ended_at IS NULL"));
                        ASSERT_TRUE(started) << running;
                        const auto since = std::chrono::system_clock::now() - *started;
                        std::this_thread::sleep_until(*started
                            + std::chrono::ceil<std::chrono::seconds>(since + 500ms) + 10ms);
                    }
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
                    act(motion.way == Way::drop ? 2 : 3);
                    const auto outcome = finish(*program, 30s);
                    EXPECT_TRUE(outcome.ended);
                    EXPECT_FALSE(outcome.crashed) << outcome.errors;
                    for (const auto& said : off_loop)
                        EXPECT_EQ(outcome.errors.find(said), std::string::npos) << outcome.errors;
                    EXPECT_EQ(goal_names(file), std::vector<std::string> { goal_name });
                    if (motion.way == Way::drop) {
                        const auto order = day_order(file);
                        EXPECT_TRUE(order == in_order || order == dropped) << order;
                    } else if (motion.way == Way::focus) {
                        EXPECT_EQ(entries(file), running);
                    } else {
                        EXPECT_EQ(day_order(file), in_order);
                    }
                    if (!at_rest) {
                        at_rest = outcome;
                        continue;
                    }
                    EXPECT_EQ(outcome.status, at_rest->status);
                    EXPECT_EQ(outcome.errors, at_rest->errors);
                }
        }
}
