#pragma once

// One program per database file. The first start on a file holds it for its whole run; a later start on the
// same file asks the first to bring its window forward and ends. Another file is another program.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;

namespace instance {

// How long a later start waits for the running program to answer.
inline constexpr std::chrono::milliseconds answer_timeout { 10'000 };

// This process's hold on its database file: a lock that the system drops when the process ends, however it
// ends, and a local socket on which later starts ask for the window.
class Holder {
public:
    Holder(int lock, std::unique_ptr<QLocalServer> server);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Runs `raise` on the UI thread each time a later start asks for the window.
    void on_raise(std::function<void()> raise);

private:
    int m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};

// What a start on a database file found.
struct Claim {
    enum class Kind {
        held, // this process runs on the file
        forwarded, // another program runs on it and has brought its window forward
        unanswered, // another program holds it but did not answer
    };
    Kind kind = Kind::held;
    // With `held`: the hold, or none where no lock can be taken (an in-memory database, no place for the lock).
    std::unique_ptr<Holder> holder;
};

// The file that SQLite opens for a database path ("file:" and "sqlite://" names read as SQLite reads them),
// absolute, with links resolved as far as it exists; none for an in-memory or temporary database.
std::optional<std::filesystem::path> database_file(const std::string& path);

// Claims the database file at `path` for this process, or asks the program that holds it for its window.
Claim claim(const std::string& path);

} // namespace instance
