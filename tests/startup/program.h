#pragma once

// The real program, started as a user starts it: offscreen, with a fresh folder as its home, its runtime and
// temporary folders, and no way out to the network.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace program {

namespace fs = std::filesystem;

// A fresh folder for one test; removed at the end.
class World {
public:
    World();

    const fs::path& root() const { return m_root; }
    fs::path path(const std::string& name) const { return m_root / name; }
    // HOME, runtime, cache and temporary folders inside the world, no proxy that leads anywhere, UTC,
    // offscreen; BRINDLOW_DATABASE unset.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_folder;
    fs::path m_root;
};

// A folder "shared" in `world` that every user may write to, sticky as the temporary folder is.
fs::path folder_open_to_all(const World& world);

// How a run ended.
struct Outcome {
    // False when it could not be started, or could not give up root's power (then nothing else is known).
    bool started = true;
    bool ended = false; // false: still running when the wait was over, then killed
    bool crashed = false;
    int status = -1;
    std::string errors; // standard error
};

// Kills a program that still runs when its test ends.
struct Stop {
    void operator()(QProcess* process) const;
};
using Process = std::unique_ptr<QProcess, Stop>;

// What Qt says where one of its objects is used on a thread that Qt did not start (a timer of QBasicTimer's or
// QObject's); the suites fail on it.
inline constexpr const char* off_qts_threads = "only be used with threads started with QThread";

// Watches the standard error of `process` as it comes, whoever reads it: where the program says `off_qts_threads`,
// the test fails, and the line is said on the test's own standard error too.
void watch_errors(QProcess& process);

// Starts the program; `ordinary_user` runs it without root's power over files; `errors_unread` gives it a standard
// error that nobody reads any more (a pipe whose reader has gone). Its errors are watched (`watch_errors`).
Process start(const QProcessEnvironment& environment, bool ordinary_user = false, bool errors_unread = false);

// Waits up to `wait` for it to end (killing it then) and says how it ended.
Outcome finish(QProcess& process, std::chrono::milliseconds wait);

// Starts the program on the database `file` and waits until it has shown its first day (its widget file appears)
// or has ended.
Process start_on(
    const fs::path& file, QProcessEnvironment environment, bool ordinary_user = false, bool errors_unread = false);

// Starts the program on the database `file` and waits for it to end, as long as a later start may wait for the
// first.
Outcome start_again(const fs::path& file, QProcessEnvironment environment, bool ordinary_user = false);

// Starts the program and waits for it to end.
Outcome run(const QProcessEnvironment& environment, std::chrono::milliseconds wait, bool ordinary_user = false);

// A database as the program leaves it: migrated, with one goal (`goal_name`). Made with its missing folders.
inline constexpr const char* goal_id = "0b3f7a53-1d4e-4a55-9a3a-3f1f1d2b6c01";
inline constexpr const char* goal_name = "Garden";
void make_database(const fs::path& file);

// The names of the goals stored in a database file, or none when it cannot be read.
std::optional<std::vector<std::string>> goal_names(const fs::path& file);

// What a query of the file gives, as another tool on it sees it (read and write, so a log it finds there is
// folded in): the values in order, joined by "|", or SQLite's error.
std::string query(const fs::path& file, const std::string& sql);

// Where the line of a program that gave up its path says it saved the open database ("…; the open database was saved
// as {path}: move …", "…: close …" or "…: choose …"); none where it says no such thing.
std::optional<fs::path> saved_as(const std::string& line);

// The folder under `world`'s home where a database is saved that cannot stay in its own folder.
fs::path home_folder(const World& world);

// The bytes of a file, or none when it cannot be read.
std::optional<std::string> bytes(const fs::path& file);

// What the running program writes on standard error up to the end of its first line, waiting up to `wait` for it
// (less where the program ends first).
std::string first_line(QProcess& process, std::chrono::milliseconds wait);

// What the running program writes on standard error up to the end of the first line that contains `text`, waiting up to
// `wait` for it (less where the program ends first).
std::string said_until(QProcess& process, const std::string& text, std::chrono::milliseconds wait);

// Whether `signal` was sent to the running program and it has not yet taken it.
bool signal_pending(const QProcess& process, int signal);

// Polls `done` every 50 ms for up to `wait`.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds wait);

} // namespace program
