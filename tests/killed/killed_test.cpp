// The program killed with SIGKILL at random moments while it edits and while it merges a sync reply, 30 times
// over one file: each time the file opens, passes SQLite's integrity check and holds every action the program
// had committed; a merge is there whole or not at all.

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "shared/json.h"
#include "shared/sync.h"
#include "tests/sync/server.h"

#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string goal_id = "6c1d0e2a-8f57-4d3b-9a61-2f0c4b7e5d10";
constexpr int runs = 30;
// Rows of each kind in one sync reply: enough for its merge to take a while.
constexpr int received = 1500;

// The rows of one table's query, as text.
std::vector<std::vector<std::string>> rows(const std::string& path, const std::string& sql) {
    std::vector<std::vector<std::string>> result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return result;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        auto& row = result.emplace_back();
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.emplace_back(text ? text : "");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

std::string scalar(const std::string& path, const std::string& sql) {
    const auto found = rows(path, sql);
    return found.empty() || found[0].empty() ? std::string() : found[0][0];
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program as a child with its output on a pipe and its errors in a file.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

Child spawn(const std::string& database, const std::string& errors) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = KILLED_WRITER;
    std::string goal = goal_id;
    std::string path = database;
    char* argv[] = { program.data(), path.data(), goal.data(), nullptr };
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    child.output = pipe[0];
    return child;
}

// Reads whole lines from the child until `until`, until it has named `enough` lines, or to the end of its
// output; false at the end.
bool read_lines(int fd, std::string& buffer, std::vector<std::string>& lines, Clock::time_point until,
    std::size_t enough = std::size_t(-1)) {
    for (;;) {
        if (lines.size() >= enough)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return true;
        pollfd waiting { fd, POLLIN, 0 };
        if (::poll(&waiting, 1, int(left)) <= 0)
            continue;
        char bytes[4096];
        const auto n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0)
            return false;
        buffer.append(bytes, std::size_t(n));
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            lines.push_back(buffer.substr(0, end));
            buffer.erase(0, end + 1);
        }
    }
}

std::string uuid(int kind, int run, int n) {
    char text[37];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", kind, run * 100000 + n);
    return text;
}

// A sync reply of one run: a goal with its done tasks from January and an hour on each.
shared::sync::SyncResponse reply(int run) {
    shared::sync::SyncResponse response;
    response.cursor = 1000 + run;
    shared::sync::Goal goal;
    goal.id = QUuid::fromString(QString::fromStdString(uuid(1, run, 0)));
    goal.name = "received " + std::to_string(run);
    goal.color = "#8c9a7c";
    goal.updated_at = *shared::parse_rfc3339("2026-01-01T00:00:00Z");
    response.changes.goals.push_back(goal);
    for (int n = 0; n < received; ++n) {
        shared::sync::Task task;
        task.id = QUuid::fromString(QString::fromStdString(uuid(2, run, n)));
        task.goal_id = goal.id;
        task.title = "received " + std::to_string(n);
        task.day = *shared::parse_day("2026-01-05");
        task.completed_at = *shared::parse_rfc3339("2026-01-05T10:00:00Z");
        task.updated_at = goal.updated_at;
        response.changes.tasks.push_back(task);
        shared::sync::Entry entry;
        entry.id = QUuid::fromString(QString::fromStdString(uuid(3, run, n)));
        entry.task_id = task.id;
        entry.started_at = *shared::parse_rfc3339("2026-01-05T09:00:00Z");
        entry.ended_at = *shared::parse_rfc3339("2026-01-05T10:00:00Z");
        entry.updated_at = goal.updated_at;
        response.changes.entries.push_back(entry);
    }
    return response;
}

// How far a task of the child got: 1 added, 2 edited, 3 removed.
struct Progress {
    std::string title;
    int step = 0;
};

} // namespace

TEST(Killed, EveryCommittedActionSurvivesAKillDuringEditsAndMerges) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("brindlow.sqlite").toStdString();
    {
        auto db = database::manager::open(path);
        ASSERT_TRUE(db);
        models::Goal goal;
        goal.id = goal_id;
        goal.name = "Work";
        goal.color = "#8c9a7c";
        ASSERT_TRUE(database::statements::goal_replace(*db, goal));
    }
    // The release check goes to a closed port; the stand-in sync server is reached directly.
    for (const char* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
        ::setenv(proxy, "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);

    std::mt19937 random(17);
    std::map<std::string, Progress> tasks;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Signed in to a server of its own that answers the first sync, after a while, with many rows.
        sync_test::Server server;
        server.add_user("ada@example.org", "correct horse");
        const auto cursor_before = scalar(path, "SELECT value FROM preferences WHERE key = 'cursor'");
        {
            auto db = database::manager::open(path);
            ASSERT_TRUE(db);
            ASSERT_TRUE(database::statements::preference_replace(*db, "server", server.base()));
            ASSERT_TRUE(database::statements::preference_replace(
                *db, "refresh_token", server.session_for("ada@example.org").refresh_token));
        }
        const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random));
        server.script("POST", "/sync", { 200, shared::to_json(reply(run)), delay });

        const auto errors = folder.filePath(QString("run-%1.err").arg(run)).toStdString();
        auto child = spawn(path, errors);
        ASSERT_GT(child.pid, 0);
        std::string buffer;
        std::vector<std::string> lines;
        bool open = read_lines(child.output, buffer, lines, Clock::now() + 30s, 1);
        // Was it still running up to the moment of the kill, not ended on its own or never ready?
        const bool ready = !lines.empty() && lines[0] == "ready";
        if (open && ready) {
            const auto kill_after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 700)(random));
            open = read_lines(child.output, buffer, lines, Clock::now() + kill_after);
        }
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        while (read_lines(child.output, buffer, lines, Clock::now() + 5s)) {
        }
        ::close(child.output);
        ASSERT_TRUE(ready && open && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the program ended before the kill: " << file_text(errors);

        // The file opens as the program opens it and is whole.
        {
            auto db = database::manager::open(path);
            ASSERT_TRUE(db) << db.error().message;
        }
        ASSERT_EQ(scalar(path, "PRAGMA integrity_check"), "ok");

        // Every action it named is in the file, or a later one of the same task that committed unnamed.
        bool merged = false;
        for (const auto& line : lines) {
            std::istringstream words(line);
            std::string action, id;
            words >> action >> id;
            if (action == "merged")
                merged = true;
            else if (action == "added" || action == "edited") {
                std::getline(words >> std::ws, tasks[id].title);
                tasks[id].step = action == "added" ? 1 : 2;
            } else if (action == "removed")
                tasks[id].step = 3;
        }
        std::map<std::string, std::pair<std::string, bool>> stored;
        for (auto& row : rows(path, "SELECT id, title, deleted FROM tasks WHERE goal_id = '" + goal_id + "'"))
            stored[row[0]] = { row[1], row[2] == "1" };
        for (const auto& [id, progress] : tasks) {
            const auto found = stored.find(id);
            ASSERT_NE(found, stored.end()) << id;
            const auto& [title, deleted] = found->second;
            const int step = deleted ? 3 : title.ends_with(" edited") ? 2 : 1;
            EXPECT_GE(step, progress.step) << id;
            if (step == progress.step && step < 3) {
                EXPECT_EQ(title, progress.title);
            }
        }

        // The merge of this run's reply: whole with its cursor, or not there at all.
        const auto count = std::stoi(scalar(path,
            "SELECT count(*) FROM tasks WHERE id BETWEEN '" + uuid(2, run, 0) + "' AND '" + uuid(2, run, received - 1)
                + "'"));
        const auto cursor = scalar(path, "SELECT value FROM preferences WHERE key = 'cursor'");
        if (count == received) {
            EXPECT_EQ(cursor, std::to_string(1000 + run));
        } else {
            EXPECT_EQ(count, 0);
            EXPECT_FALSE(merged);
            EXPECT_EQ(cursor, cursor_before);
        }
        if (merged) {
            EXPECT_EQ(count, received);
        }
    }
    // Every earlier reply that was merged is still whole.
    const auto entries = std::stoi(scalar(path, "SELECT count(*) FROM entries WHERE id LIKE '00000003-%'"));
    const auto merged_tasks = std::stoi(scalar(path, "SELECT count(*) FROM tasks WHERE id LIKE '00000002-%'"));
    EXPECT_EQ(entries % received, 0);
    EXPECT_EQ(entries, merged_tasks);
}
