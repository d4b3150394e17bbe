#include "app/src/database/system_calls.h"

#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "app/src/database/removal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <pthread.h>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace database::manager {

thread_local Watch* watching = nullptr;

namespace {

thread_local std::string beside_refused;

} // namespace

std::string take_beside_refused() {
    return std::exchange(beside_refused, {});
}

thread_local std::vector<const Pin*> pins;

namespace {

// The folders held for connections, seen by every thread.
std::mutex held_mutex;
std::vector<const Pin*> held_pins;

// The first pin, this thread's copies first, for which `match` gives something.
template <class F> auto find_pin(F&& match) -> decltype(match(nullptr)) {
    for (const Pin* pin : pins)
        if (auto found = match(pin))
            return found;
    // The latest hold of a folder's path first: the file put back in a folder made again at the name of the one that
    // went is opened there, while the connection on the one that went still closes.
    const std::lock_guard lock(held_mutex);
    for (auto pin = held_pins.rbegin(); pin != held_pins.rend(); ++pin)
        if (auto found = match(*pin))
            return found;
    return {};
}

// The system's calls that the pin stands in for, as SQLite had them.
struct SystemCalls {
    sqlite3_syscall_ptr open = nullptr;
    sqlite3_syscall_ptr unlink = nullptr;
    sqlite3_syscall_ptr access = nullptr;
    sqlite3_syscall_ptr stat = nullptr;
    sqlite3_syscall_ptr lstat = nullptr;
} system_calls;

template <class F> F system_call(sqlite3_syscall_ptr call) {
    return reinterpret_cast<F>(call);
}

// A file of a pinned copy: its pin, and its name within the pinned folder.
struct Pinned {
    const Pin* pin = nullptr;
    const char* leaf = nullptr;

    explicit operator bool() const { return pin; }
};

// The pinned copy or held file that `name` is a file of; none for any other name.
Pinned pinned_name(const char* name) {
    return find_pin([name](const Pin* pin) -> Pinned {
        if (!pin || !std::string_view(name).starts_with(pin->copy))
            return {};
        const char* leaf = name + pin->copy.rfind('/') + 1;
        if (std::strchr(leaf, '/'))
            return {};
        return { pin, leaf };
    });
}

// The pin whose folder `name` is, or, with `way`, a folder on the way to it; none for any other name.
const Pin* pinned_folder(const char* name, bool way) {
    const std::string_view path = name;
    return find_pin([&](const Pin* pin) -> const Pin* {
        if (!pin)
            return nullptr;
        const std::string_view folder = pin->path;
        if (path == folder
            || (way && !path.empty() && folder.starts_with(path)
                && (path.ends_with('/') || folder[path.size()] == '/')))
            return pin;
        return nullptr;
    });
}

// Refuses SQLite an open beside a file, with the line that says why.
int refuse_beside(std::string line) {
    beside_refused = std::move(line);
    errno = EPERM;
    return -1;
}

// Opens a log, index or journal beside a pinned file as SQLite asked, but only a regular file of this user's own with
// no other name, as the start looked for: one put at the name since (a link to another file of the user's, which the
// log would be written into and emptied) is refused on the descriptor SQLite would get, and what stood there noted
// for the line. Beside a file that a start made, only while that file stands at its name (`Holding::made`).
int open_beside(const Pinned& file, const char* name, int asked, int mode) {
    const Holding* held = file.pin->holding && file.pin->holding->made() ? file.pin->holding : nullptr;
    if (held)
        if (auto stands = held->made_stands(); !stands)
            return refuse_beside(stands.error().message);
    // A named pipe put there must not hold the opening, nor SQLite's try again to read it.
    const int flags = asked | O_NOFOLLOW | O_NONBLOCK;
    // Beside the file made, what is made here is told from what stood there already.
    const bool making = held && (flags & O_CREAT);
    int descriptor = ::openat(file.pin->folder, file.leaf, making ? flags | O_EXCL : flags, mode);
    const bool made = making && descriptor >= 0;
    if (making && !made && errno == EEXIST)
        descriptor = ::openat(file.pin->folder, file.leaf, flags & ~O_CREAT, mode);
    struct stat status { };
    const bool looked = descriptor >= 0
        ? ::fstat(descriptor, &status) == 0
        : errno == ELOOP && ::fstatat(file.pin->folder, file.leaf, &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked) {
        if (descriptor >= 0) {
            ::close(descriptor);
            errno = EIO;
        }
        return -1;
    }
    const auto own = owned_as(name, status, true);
    if (!own) {
        if (descriptor >= 0)
            ::close(descriptor);
        return refuse_beside(own.error().message);
    }
    if (made)
        held->note_made_beside(file.leaf, Identity { status.st_dev, status.st_ino });
    // Another file put at the name of the file made while this one was made: it goes again.
    if (held)
        if (auto stands = held->made_stands(); !stands) {
            ::close(descriptor);
            if (made)
                (void)remove_in(
                    file.pin->folder, file.pin->path, file.leaf, Removal { Identity { status.st_dev, status.st_ino } });
            return refuse_beside(stands.error().message);
        }
    if (!(asked & O_NONBLOCK))
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// Opens `name` as SQLite asked, through the pinned folder where it names a file of a pinned copy or the folder.
int open_named(const char* name, int flags, int mode) {
    if (const auto file = pinned_name(name); file.pin) {
        if (std::strlen(name) > file.pin->copy.size())
            return open_beside(file, name, flags, mode);
        return ::openat(file.pin->folder, file.leaf, flags, mode);
    }
    if (const Pin* pin = pinned_folder(name, false))
        return ::openat(pin->folder, ".", flags, mode);
    return system_call<int (*)(const char*, int, int)>(system_calls.open)(name, flags, mode);
}

int pinned_unlink(const char* name) {
    if (const auto file = pinned_name(name); file.pin) {
        // SQLite's own files beside the copy, which nothing else names.
        if (auto removed = remove_in(file.pin->folder, file.pin->path, file.leaf, Removal {}); !removed) {
            // SQLite says only "disk I/O error" where it could not remove a log it found: the line names what stands
            // there, as where it is refused an open.
            struct stat status { };
            if (removed.error().system == EEXIST
                && ::fstatat(file.pin->folder, file.leaf, &status, AT_SYMLINK_NOFOLLOW) == 0)
                if (auto own = owned_as(name, status, true); !own)
                    beside_refused = own.error().message;
            errno = removed.error().system ? removed.error().system : EIO;
            return -1;
        }
        return 0;
    }
    return system_call<int (*)(const char*)>(system_calls.unlink)(name);
}

int pinned_access(const char* name, int mode) {
    if (const auto file = pinned_name(name); file.pin)
        return ::faccessat(file.pin->folder, file.leaf, mode, 0);
    return system_call<int (*)(const char*, int)>(system_calls.access)(name, mode);
}

int pinned_stat(const char* name, struct stat* status) {
    if (const auto file = pinned_name(name); file.pin)
        return ::fstatat(file.pin->folder, file.leaf, status, 0);
    if (const Pin* pin = pinned_folder(name, true))
        return ::fstat(pin->folder, status);
    return system_call<int (*)(const char*, struct stat*)>(system_calls.stat)(name, status);
}

// SQLite follows each link on the way as it makes a file's full name: on the pinned way there is none to follow.
int pinned_lstat(const char* name, struct stat* status) {
    if (const auto file = pinned_name(name); file.pin)
        return ::fstatat(file.pin->folder, file.leaf, status, AT_SYMLINK_NOFOLLOW);
    if (const Pin* pin = pinned_folder(name, true))
        return ::fstat(pin->folder, status);
    return system_call<int (*)(const char*, struct stat*)>(system_calls.lstat)(name, status);
}

int watched_open(const char* name, int flags, int mode) {
    Watch* const watch = watching;
    if (!watch || watch->name != name)
        return open_named(name, flags, mode);
    // SQLite tries again read-only where read-write fails: that try is looked at as the first.
    if (watch->refused || (watch->seen && watch->held >= 0)) {
        errno = EEXIST;
        return -1;
    }
    watch->seen = true;
    if (watch->held >= 0)
        return ::fcntl(watch->held, F_DUPFD_CLOEXEC, 3);
    // A named pipe put at the name must not hold the opening; the file expected is there already, and none is made in
    // its place where it went.
    const int descriptor = open_named(name, (watch->expected ? flags & ~O_CREAT : flags) | O_NONBLOCK, mode);
    if (descriptor < 0)
        return descriptor;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || (watch->expected && *watch->expected != Identity { status.st_dev, status.st_ino })) {
        ::close(descriptor);
        watch->refused = true;
        errno = EEXIST;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (watch->keep && watch->kept < 0)
        watch->kept = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    return descriptor;
}

// Puts each of `calls` (a name, where the system's goes, and what takes its place) in the place of the system's call of
// that name in SQLite's unix file systems; false where one cannot be.
bool replace_calls(std::initializer_list<std::tuple<const char*, sqlite3_syscall_ptr*, sqlite3_syscall_ptr>> calls) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return false;
    for (const auto& [name, system, replaced] : calls)
        if (!(*system = vfs->xGetSystemCall(vfs, name)))
            return false;
    for (const auto& [name, system, replaced] : calls)
        if (vfs->xSetSystemCall(vfs, name, replaced) != SQLITE_OK)
            return false;
    return true;
}

} // namespace

Holding::Holding(Folder folder, const std::string& name, std::optional<Identity> made)
    : m_folder(std::move(folder))
    , m_name(name)
    , m_pin { m_folder.descriptor(), m_folder.path(), m_folder.at(name), this }
    , m_made(made) {
    const std::lock_guard lock(held_mutex);
    held_pins.push_back(&m_pin);
}

Result<void> Holding::made_stands() const {
    struct stat status { };
    if (m_made && ::fstatat(m_folder.descriptor(), m_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && Identity { status.st_dev, status.st_ino } == *m_made)
        return {};
    return Error { what_took_its_place_in(m_folder.descriptor(), m_name)
        + " took the place of the file that Brindlow made there" };
}

std::vector<std::pair<std::string, Identity>> Holding::made_beside() const {
    const std::lock_guard lock(m_made_lock);
    return m_made_beside;
}

void Holding::note_made_beside(const std::string& name, Identity file) const {
    const std::lock_guard lock(m_made_lock);
    m_made_beside.emplace_back(name, file);
}

Holding::~Holding() {
    const std::lock_guard lock(held_mutex);
    std::erase(held_pins, &m_pin);
}

std::shared_ptr<const Holding> hold(Folder folder, const std::string& name, std::optional<Identity> made) {
    // A child forked while another thread looks up a folder held would find the lock taken for ever.
    static const bool forks
        = ::pthread_atfork([] { held_mutex.lock(); }, [] { held_mutex.unlock(); }, [] { held_mutex.unlock(); }) == 0;
    if (!install_pin() || !forks)
        return nullptr;
    return std::make_shared<const Holding>(std::move(folder), name, made);
}

std::string full_name(const std::string& file) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs)
        return file;
    std::string full(std::size_t(vfs->mxPathname) + 1, '\0');
    if ((vfs->xFullPathname(vfs, file.c_str(), vfs->mxPathname + 1, full.data()) & 0xff) != SQLITE_OK)
        return file;
    full.resize(std::strlen(full.c_str()));
    return full;
}

bool install_watch() {
    static const bool installed
        = replace_calls({ { "open", &system_calls.open, reinterpret_cast<sqlite3_syscall_ptr>(&watched_open) } });
    return installed;
}

bool install_pin() {
    static const bool installed = install_watch()
        && replace_calls({
            { "unlink", &system_calls.unlink, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_unlink) },
            { "access", &system_calls.access, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_access) },
            { "stat", &system_calls.stat, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_stat) },
            { "lstat", &system_calls.lstat, reinterpret_cast<sqlite3_syscall_ptr>(&pinned_lstat) },
        });
    return installed;
}

} // namespace database::manager
