#pragma once

// One program per database file. The first start on a file holds it for its whole run; a later start on the
// same file, by whatever name and in whatever environment, asks the first to bring its window forward, or ends
// when it cannot reach it. Another file is another program.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class QLocalServer;

namespace instance {

// How long a later start waits for the running program to answer.
inline constexpr std::chrono::milliseconds answer_timeout { 10'000 };
// How long a later start looks for the running program's socket before it ends: the holder listens at once
// after it has taken the file, so a socket that is still missing by then lies where this start cannot see it.
inline constexpr std::chrono::milliseconds socket_grace { 2'000 };

// The byte of the database file whose write lock is the hold: far beyond the bytes SQLite locks, so the hold
// and SQLite's own locks never meet.
inline constexpr off_t held_byte = off_t(1) << 40;

// This process's hold on its database file: a write lock on the file itself (which only a user who may write the
// file can take, and which the system drops when the process ends, however it ends), and a local socket in the
// user's private folder on which later starts ask for the window.
class Holder {
public:
    Holder(int file, std::unique_ptr<QLocalServer> server);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Runs `raise` on the UI thread each time a later start asks for the window.
    void on_raise(std::function<void()> raise);

    // Holds the file open at `descriptor` too, and answers later starts there from now on: the copy of the open
    // database that is put back at the path once that file was lost, before it stands there. True at once when it is
    // the one held; false when another program holds it. What was held before stays held until the process ends.
    bool hold(int descriptor);

private:
    void listen(std::unique_ptr<QLocalServer> server);

    int m_file;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};

// What a start on a database file found.
struct Claim {
    enum class Kind {
        held, // this process runs on the file
        forwarded, // another program runs on it and has brought its window forward
        unanswered, // another program holds it and cannot be reached or did not answer
    };
    Kind kind = Kind::held;
    // With `held`: the hold, or none where no lock can be taken (an in-memory database, a file that cannot be
    // opened for writing, which the database's own opening then reports).
    std::unique_ptr<Holder> holder;
};

// The user's private folder for the sockets: XDG_RUNTIME_DIR when it is the user's own and closed to others, else
// "brindlow-{uid}" in the temporary folder, else "brindlow-{host}" in the user's cache, made owner-only; none when
// none of them is the user's alone.
std::optional<std::string> socket_folder();

// The socket's name in that folder for the file with this device and inode, whatever its path.
std::string socket_name(dev_t device, ino_t inode);

// Claims the database file open at `descriptor` for this process, or asks the program that holds it for its window:
// the very file that SQLite opened (as `database::manager::connect_watched` keeps it), never what stands at its name
// a moment later, which may be nothing or another file by then. -1 (an in-memory or temporary database): nothing to
// hold.
Claim claim(int descriptor);

} // namespace instance
