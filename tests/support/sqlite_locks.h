#pragma once

#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// A lock by which SQLite tells other programs that a database file is in use.
struct SqliteLock {
    const char* name;
    // Beside the database file: "" for the file itself.
    const char* suffix;
    off_t start;
    off_t length;
};

// Without the index's lock of use, the next program to open the file takes the index for unused and cuts it short
// under the running one; without the file's shared lock, another program that ends takes itself for the last and
// removes the log and the index.
inline constexpr SqliteLock sqlite_locks_in_use[] = {
    { "the index's lock of use", "-shm", 128, 1 },
    { "the file's shared lock", "", 0x40000002, 510 },
};

// The process that holds a lock on `lock` of the database `file`, as another process finds it; 0 for none. Asked from
// a child: a descriptor of the file opened and closed in this process would let go of this process's own locks.
inline pid_t lock_holder(const std::string& file, const SqliteLock& lock) {
    // The child of a process with threads makes only system calls: any other call may wait for ever on a lock that
    // another thread held at the fork.
    const std::string path = file + lock.suffix;
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock held { };
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        held.l_start = lock.start;
        held.l_len = lock.length;
        const pid_t holder
            = descriptor >= 0 && ::fcntl(descriptor, F_GETLK, &held) == 0 && held.l_type != F_UNLCK ? held.l_pid : 0;
        ::_exit(::write(answer[1], &holder, sizeof holder) == sizeof holder ? 0 : 1);
    }
    ::close(answer[1]);
    pid_t holder = -1;
    if (child < 0 || ::read(answer[0], &holder, sizeof holder) != sizeof holder)
        holder = -1;
    ::close(answer[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return holder;
}

} // namespace test_support
