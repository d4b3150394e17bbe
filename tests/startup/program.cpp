#include "program.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/instance.h"
#include "tests/unprivileged/unprivileged.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <unistd.h>

namespace program {

namespace {

// The exit status of a child that could not give up root's power.
constexpr int drop_failed = 97;

} // namespace

World::World() {
    m_root = m_folder.path().toStdString();
    // Open to the user nobody, should the tests have to run the program as nobody.
    fs::permissions(m_root, fs::perms(0755));
    for (const char* folder : { "home", "run", "tmp" })
        fs::create_directory(m_root / folder);
    fs::permissions(m_root / "run", fs::perms(0700));
    // What libdbus keeps for the toolkit's session bus under X is not the program's to free: the sanitizer build's
    // leak check would end every run on an X server with a failure.
    std::ofstream(m_root / "leaks") << "leak:libdbus-1.so\n";
}

QProcessEnvironment World::environment() const {
    QProcessEnvironment environment;
    const auto system = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", system.value("PATH", "/usr/bin:/bin"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(path("home")));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(path("run")));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(path("home/.cache")));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(path("home/.config")));
    environment.insert("TMPDIR", QString::fromStdString(path("tmp")));
    environment.insert("TZ", "UTC");
    environment.insert("LANG", "C.UTF-8");
    environment.insert(
        "LSAN_OPTIONS", QString::fromStdString("suppressions=" + path("leaks").string() + ":print_suppressions=0"));
    // The OpenGL driver stays loaded to the end, so that what it keeps stays in view of the leak check.
    environment.insert("LD_PRELOAD", DRIVER_KEPT_LIBRARY);
    // The release check at start goes to a closed port on this machine.
    for (const char* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
        environment.insert(proxy, "http://127.0.0.1:9");
    return environment;
}

void Stop::operator()(QProcess* process) const {
    process->kill();
    process->waitForFinished();
    delete process;
}

void watch_errors(QProcess& process) {
    // The end of what came before, for a line that comes in two parts of which the test read the first.
    auto before = std::make_shared<std::string>();
    auto said = std::make_shared<bool>(false);
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&process, before, said] {
        const auto channel = process.readChannel();
        process.setReadChannel(QProcess::StandardError);
        const std::string come = *before + process.peek(process.bytesAvailable()).toStdString();
        process.setReadChannel(channel);
        *before = come.substr(come.size() - std::min<std::size_t>(come.size(), 200));
        const auto at = come.find(off_qts_threads);
        if (at == std::string::npos || std::exchange(*said, true))
            return;
        const auto before_line = come.rfind('\n', at);
        const auto begins = before_line == std::string::npos ? 0 : before_line + 1;
        const auto ends = come.find('\n', at);
        const auto line = come.substr(begins, ends == std::string::npos ? std::string::npos : ends - begins);
        std::fprintf(stderr, "The program said: %s\n", line.c_str());
        ADD_FAILURE() << "The program used an object of Qt's on a thread that Qt did not start: " << line;
    });
}

Process start(const QProcessEnvironment& environment, bool ordinary_user, bool errors_unread) {
    Process process(new QProcess);
    watch_errors(*process);
    process->setProgram(BRINDLOW_PROGRAM);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    const bool drop = ordinary_user && unprivileged::drop() != unprivileged::Drop::none;
    process->setChildProcessModifier([drop, errors_unread] {
        if (drop && !unprivileged::give_up())
            ::_exit(drop_failed);
        if (int unread[2]; errors_unread && ::pipe(unread) == 0) {
            ::close(unread[0]);
            ::dup2(unread[1], STDERR_FILENO);
            ::close(unread[1]);
        }
    });
    process->start();
    process->waitForStarted();
    return process;
}

Outcome finish(QProcess& process, std::chrono::milliseconds wait) {
    Outcome outcome;
    if (process.error() == QProcess::FailedToStart) {
        outcome.started = false;
        return outcome;
    }
    // A process already seen to end is not waited for again (its wait would say it did not end).
    outcome.ended = process.state() == QProcess::NotRunning || process.waitForFinished(static_cast<int>(wait.count()));
    if (!outcome.ended) {
        process.kill();
        process.waitForFinished();
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.status = process.exitCode();
    outcome.errors = process.readAllStandardError().toStdString();
    outcome.started = !(outcome.ended && !outcome.crashed && outcome.status == drop_failed);
    return outcome;
}

Outcome run(const QProcessEnvironment& environment, std::chrono::milliseconds wait, bool ordinary_user) {
    auto process = start(environment, ordinary_user);
    return finish(*process, wait);
}

fs::path folder_open_to_all(const World& world) {
    const auto shared = fs::weakly_canonical(world.root()) / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    return shared;
}

Process start_on(const fs::path& file, QProcessEnvironment environment, bool ordinary_user, bool errors_unread) {
    fs::remove(file.parent_path() / "widget.json");
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    auto process = start(environment, ordinary_user, errors_unread);
    // Waiting on the process itself, so that an end at its start is seen at once (a state polled without the
    // process's events stays "running").
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file.parent_path() / "widget.json") && std::chrono::steady_clock::now() < until)
        if (process->waitForFinished(50) || process->state() == QProcess::NotRunning)
            break;
    return process;
}

Outcome start_again(const fs::path& file, QProcessEnvironment environment, bool ordinary_user) {
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    return run(environment, instance::answer_timeout + std::chrono::seconds(30), ordinary_user);
}

void make_database(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // Made as another tool makes it, wherever the test puts it: the program's own look at the way comes at its start.
    auto opened = database::Connection::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error().message;
    auto connection = database::manager::open(std::move(*opened), file.string());
    ASSERT_TRUE(connection) << connection.error().message;
    models::Goal goal;
    goal.id = goal_id;
    goal.name = goal_name;
    goal.color = "#8c9a7c";
    auto stored = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
        if (auto done = database::statements::goal_replace(c, goal); !done)
            return done.error();
        return {};
    });
    ASSERT_TRUE(stored) << stored.error().message;
}

std::optional<std::vector<std::string>> goal_names(const fs::path& file) {
    auto connection = database::Connection::open(file.string(), SQLITE_OPEN_READONLY);
    if (!connection)
        return std::nullopt;
    static const database::Query names { "goal_names", "SELECT name FROM goals ORDER BY name" };
    std::vector<std::string> found;
    auto read = connection->load(names, {}, [&](database::Row& row) -> database::Result<void> {
        auto name = row.text();
        if (!name)
            return name.error();
        found.push_back(*name);
        return {};
    });
    if (!read)
        return std::nullopt;
    return found;
}

std::string query(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result;
    char* error = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        result = std::string("error: ") + sqlite3_errmsg(db);
    else if (sqlite3_exec(
                 db, sql.c_str(),
                 [](void* target, int count, char** values, char**) {
                     auto& text = *static_cast<std::string*>(target);
                     for (int i = 0; i < count; ++i)
                         text.append(text.empty() ? "" : "|").append(values[i] ? values[i] : "NULL");
                     return 0;
                 },
                 &result, &error)
        != SQLITE_OK)
        result = std::string("error: ") + error;
    sqlite3_free(error);
    sqlite3_close(db);
    return result;
}

std::optional<fs::path> saved_as(const std::string& line) {
    const std::string start = "; the open database was saved as ";
    const auto from = line.find(start);
    if (from == std::string::npos)
        return std::nullopt;
    const auto path = from + start.size();
    const auto end = std::min({ line.find(": move ", path), line.find(": close ", path), line.find(": choose ", path) });
    if (end == std::string::npos)
        return std::nullopt;
    return fs::path(line.substr(path, end - path));
}

fs::path home_folder(const World& world) {
    return fs::weakly_canonical(world.path("home")) / "Library/Application Support/Brindlow";
}

std::optional<std::string> bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string first_line(QProcess& process, std::chrono::milliseconds wait) {
    return said_until(process, "", wait);
}

std::string said_until(QProcess& process, const std::string& text, std::chrono::milliseconds wait) {
    // Qt reads the program's standard error as its events are processed.
    std::string errors;
    wait_for(
        [&] {
            QCoreApplication::processEvents();
            errors += process.readAllStandardError().toStdString();
            const auto found = errors.find(text);
            return (found != std::string::npos && errors.find('\n', found) != std::string::npos)
                || process.state() != QProcess::Running;
        },
        wait);
    return errors;
}

bool signal_pending(const QProcess& process, int signal) {
    // A signal sent to the process waits in its shared set until a thread takes it.
    std::ifstream status(fs::path("/proc") / std::to_string(process.processId()) / "status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("State:") && line.find('Z') != std::string::npos)
            return false; // ended by it
        else if (line.starts_with("ShdPnd:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace program
