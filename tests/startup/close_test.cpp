// The program signed in through its stored preferences, asked to end with SIGTERM at moments around its first sync:
// while the worker sets libcurl up, waits for the server, reads its answer or hands it back, and after. Each close
// ends the program cleanly, whatever the worker is doing, and leaves a refresh token that the server still takes.

#include "ends.h"
#include "tests/sync/server.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

constexpr int runs = 24;
constexpr const char* email = "ada@example.org";

// A sync answer with some rows, so that reading and merging it take a moment.
std::string answer(int run) {
    shared::sync::SyncResponse response;
    response.cursor = 100 + run;
    for (int n = 0; n < 200; ++n) {
        shared::sync::Task task;
        task.id = QUuid::createUuid();
        task.goal_id = *shared::parse_uuid(goal_id);
        task.title = "received " + std::to_string(n);
        task.day = *shared::parse_day("2026-01-05");
        task.updated_at = *shared::parse_rfc3339("2026-01-05T10:00:00Z");
        response.changes.tasks.push_back(task);
    }
    return shared::to_json(response);
}

bool seen(sync_test::Server& server, const std::string& line) {
    const auto lines = server.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(Close, ARequestToEndAroundTheFirstSyncEndsCleanly) {
    const World world;
    const auto file = world.path("home/data/brindlow.sqlite");
    make_database(file);
    const auto environment = reaching_stand_in(world.environment());

    sync_test::Server server;
    server.add_user(email, "correct horse");
    std::mt19937 random(48);
    int during_sync = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        sign_in(file, server.base(), server.session_for(email).refresh_token);
        server.forget_requests();
        // The answer comes at once or after up to 400 ms; the request to end up to 1 s after the first day is shown,
        // which is when the first sync begins.
        const auto delay = std::chrono::milliseconds(random() % 2 ? 0 : random() % 400);
        server.script("POST", "/sync", { 200, answer(run), delay });
        const auto after = std::chrono::milliseconds(random() % 1000);

        auto process = start_on(file, environment);
        ASSERT_EQ(process->state(), QProcess::Running) << process->readAllStandardError().toStdString();
        std::this_thread::sleep_for(after);
        ASSERT_EQ(process->state(), QProcess::Running) << process->readAllStandardError().toStdString();
        during_sync += seen(server, "POST /auth/refresh");
        ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), SIGTERM), 0);
        const auto outcome = finish(*process, 60s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed) << outcome.errors;
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors.find("Sync has"), std::string::npos) << outcome.errors;
        // The server takes only the last refresh token it issued: the file holds it, whenever the request came.
        const auto token = stored_token(file);
        EXPECT_TRUE(token && server.knows_refresh(*token)) << outcome.errors;
        if (HasFailure())
            break;
    }
    // Most requests to end came while the sync ran, not all before it.
    if (!HasFailure()) {
        EXPECT_GE(during_sync, runs / 2);
    }
}

// Every way a user or the system asks the program to end, as the first sync's refresh arrives: the window's close (as
// a window manager's close button asks it), TERM at a logout, INT from a terminal, HUP as a terminal goes, USR1. The
// stand-in rotates the token as soon as it has the refresh and takes only the last one it issued; it sends the
// answer's head and then its body, each up to 10 s later. However late the answer comes, the window stays until it
// has come and says so, the program ends with status 0, and the file holds the token the server takes: the next start
// is signed in. A body that never comes keeps the window until the exchange's stall rule ends it; the program then
// says that the sign-in may be lost, and ends with status 1.
TEST(Close, AnEndAsARefreshArrivesKeepsItsAnswerHoweverLateItComes) {
    using std::chrono::milliseconds;
    struct Way {
        const char* name;
        int signal; // 0: the window's close
    };
    const std::vector<Way> ways = {
        { "the window's close", 0 },
        { "SIGTERM", SIGTERM },
        { "SIGINT", SIGINT },
        { "SIGHUP", SIGHUP },
        { "SIGUSR1", SIGUSR1 },
    };
    struct Split {
        milliseconds head, body;
        bool stalls = false; // the body never comes: the exchange's stall rule ends it after a minute
    };
    const std::vector<Split> splits = {
        { milliseconds(0), milliseconds(0) },
        { milliseconds(0), milliseconds(10'000) },
        { milliseconds(4'400), milliseconds(2'200) },
        { milliseconds(4'400), milliseconds(4'800) },
        { milliseconds(10'000), milliseconds(10'000) },
        { milliseconds(0), milliseconds(600'000), true },
    };
    struct Run {
        std::string name;
        Split split;
        World world;
        fs::path file;
        std::unique_ptr<sync_test::SplitServer> server;
        Process program;
    };
    // The window is closed on an X server of the test's own.
    const auto display = start_x_server();
    if (!display)
        std::printf("Skipped the window's close: Xvfb cannot be started\n");
    std::vector<std::unique_ptr<Run>> runs;
    for (const auto& split : splits) {
        for (const auto& way : ways) {
            if (!way.signal && !display)
                continue;
            auto run = std::make_unique<Run>();
            run->name = std::string(way.name) + ", head after " + std::to_string(split.head.count()) + " ms, body "
                + (split.stalls ? "never" : std::to_string(split.body.count()) + " ms later");
            SCOPED_TRACE(run->name);
            run->split = split;
            run->file = run->world.path("home/data/brindlow.sqlite");
            make_database(run->file);
            run->server = std::make_unique<sync_test::SplitServer>("r0", split.head, split.body);
            sign_in(run->file, run->server->base(), "r0");
            auto environment = reaching_stand_in(run->world.environment());
            if (!way.signal) {
                environment.insert("QT_QPA_PLATFORM", "xcb");
                environment.insert("DISPLAY", QString::fromStdString(display->display));
                environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
            }
            run->program = start_on(run->file, environment);
            ASSERT_EQ(run->program->state(), QProcess::Running) << run->program->readAllStandardError().toStdString();
            ASSERT_TRUE(run->server->refreshed());
            const auto pid = static_cast<pid_t>(run->program->processId());
            if (way.signal) {
                ASSERT_EQ(::kill(pid, way.signal), 0);
            } else {
                const sync_test::Environment shown("DISPLAY", display->display.c_str());
                ASSERT_TRUE(close_window(pid));
            }
            runs.push_back(std::move(run));
        }
    }
    const std::string waits = "Brindlow keeps its window open and ends once the sync server has answered\n";
    const std::string lost
        = "The sync server did not answer before the end and may have changed the sign-in: Brindlow may start signed "
          "out\n";
    for (auto& run : runs) {
        SCOPED_TRACE(run->name);
        const auto outcome = finish(*run->program, 120s);
        EXPECT_TRUE(outcome.ended);
        EXPECT_FALSE(outcome.crashed) << outcome.errors;
        if (run->split.stalls) {
            // The server has a token the program never had: the program says so (after the sync's own failure), and
            // fails.
            EXPECT_EQ(outcome.status, 1) << outcome.errors;
            EXPECT_TRUE(outcome.errors.starts_with(waits)) << outcome.errors;
            EXPECT_TRUE(outcome.errors.ends_with(lost)) << outcome.errors;
            EXPECT_NE(stored_token(run->file), run->server->refresh_token());
            continue;
        }
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(stored_token(run->file), run->server->refresh_token()) << outcome.errors;
        EXPECT_TRUE(run->server->answered_all());
        // An answer still to come: the window said that it waits, once, and nothing failed.
        std::size_t said = 0;
        for (auto at = outcome.errors.find(waits); at != std::string::npos; at = outcome.errors.find(waits, at + 1))
            ++said;
        if (run->split.head + run->split.body >= milliseconds(4'000)) {
            EXPECT_EQ(said, 1u) << outcome.errors;
        } else {
            EXPECT_LE(said, 1u) << outcome.errors;
        }
        EXPECT_EQ(outcome.errors.find("Sync failed"), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.errors.find(lost), std::string::npos) << outcome.errors;
    }
}
