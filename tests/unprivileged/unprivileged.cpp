/*
 * Finds a way for a root process to lose its power over files, and applies it in child processes,
 * since a process cannot take it back. `drop` tries the ways in forked children and keeps the
 * answer for the life of the process; `give_up` repeats the one that worked in the calling
 * process. `run` puts fork, `give_up` and a pipe together to bring a string back. Call `drop`
 * before forking, because its first call does more than system calls.
 */
#include "tests/unprivileged/unprivileged.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <string_view>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

namespace {

constexpr uid_t nobody = 65534;

// One write for the whole text: the kernel takes an id map only in a single write, so a partial
// write counts as failure.
bool write_file(const char* file, const char* text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
    ::close(fd);
    return written;
}

// Filled before any fork: the child may only make system calls.
char identity_map[64];

// In the new user namespace this user is uid 1000, its files stay its own; the capabilities that the namespace
// grants are dropped at once, so file modes bind as they bind any user.
bool enter_user_namespace() {
    // The order matters: the maps belong to the new namespace, and without privilege in the parent
    // one, gid_map is accepted only after setgroups is denied.
    if (::unshare(CLONE_NEWUSER) != 0 || !write_file("/proc/self/setgroups", "deny")
        || !write_file("/proc/self/uid_map", identity_map) || !write_file("/proc/self/gid_map", identity_map))
        return false;
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    // Version 3 of the interface spreads each capability set over two structs; all zeros clears
    // them all.
    __user_cap_data_struct none[2] {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

bool become_nobody() {
    // Groups first, user last: once the user id has changed, the process may no longer change its
    // groups.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0
        && ::setresuid(nobody, nobody, nobody) == 0;
}

bool succeeds_in_child(bool (*attempt)()) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(attempt() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

Drop drop() {
    static const Drop found = [] {
        if (::geteuid() != 0)
            return Drop::none;
        // Inside id, outside id, count: for root this gives "1000 0 1".
        std::snprintf(identity_map, sizeof identity_map, "1000 %u 1", static_cast<unsigned>(::geteuid()));
        // A machine without user namespaces, played where it has them.
        const char* played = std::getenv("BRINDLOW_TEST_DROP");
        if (!(played && std::string_view(played) == "nobody") && succeeds_in_child(enter_user_namespace))
            return Drop::user_namespace;
        if (succeeds_in_child(become_nobody))
            return Drop::nobody;
        return Drop::impossible;
    }();
    return found;
}

bool give_up() {
    switch (drop()) {
    case Drop::none:
        return true;
    case Drop::user_namespace:
        return enter_user_namespace();
    case Drop::nobody:
        return become_nobody();
    case Drop::impossible:
        break;
    }
    return false;
}

void hand_over(const std::filesystem::path& root) {
    if (drop() != Drop::nobody)
        return;
    // What a test gave to yet another user stays theirs.
    const auto hand = [](const std::filesystem::path& path) {
        // lstat and lchown act on a link itself, so its target keeps its owner.
        struct stat status { };
        if (::lstat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid())
            ::lchown(path.c_str(), nobody, nobody);
    };
    // The iterator below does not yield the root itself.
    hand(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        hand(entry.path());
}

std::optional<std::string> run(const std::function<std::string()>& work) {
    drop();
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!give_up())
            ::_exit(1);
        const auto answer = work();
        const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    // Read to the end before waiting: a child with an answer larger than the pipe holds would
    // block in its write and never exit. An empty answer is still an answer, not none.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

} // namespace unprivileged
