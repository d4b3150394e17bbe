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
