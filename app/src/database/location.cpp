#include "app/src/database/location.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace database {

namespace {

// Followed links on one path at most, as the system counts them.
constexpr int most_links = 40;

// What this user or root owns: no other user can put something else in its place.
bool trusted(const struct stat& status) {
    return status.st_uid == ::geteuid() || status.st_uid == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The components of `path` in front of `rest`, without empty ones and ".".
void put_in_front(std::deque<std::string>& rest, const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        const auto end = std::min(path.find('/', at), path.size());
        if (std::string part = path.substr(at, end - at); !part.empty() && part != ".")
            parts.push_back(std::move(part));
        at = end + 1;
    }
    rest.insert(rest.begin(), parts.begin(), parts.end());
}

// Whether a user other than this one and root is in the group: named in it, or with it as their own. A group that
// the system does not know may hold anyone.
bool holds_another_user(gid_t group) {
    const auto other = [](uid_t user) { return user != ::geteuid() && user != 0; };
    std::vector<char> buffer(4096);
    struct group entry { };
    struct group* found = nullptr;
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return true;
    for (char** member = found->gr_mem; *member; ++member) {
        const struct passwd* user = ::getpwnam(*member);
        if (!user || other(user->pw_uid))
            return true;
    }
    bool holds = false;
    ::setpwent();
    while (const struct passwd* user = ::getpwent())
        if (user->pw_gid == group && other(user->pw_uid)) {
            holds = true;
            break;
        }
    ::endpwent();
    return holds;
}

// Opens what stands at `name` in `folder` without following it, as a place to look at and walk on from.
Descriptor place_at(int folder, const char* name) {
    return Descriptor(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// The access list `name` of what `place` holds. Read through /proc, as the system reads no list through a descriptor
// of a mere place; through `path` where /proc is not there.
ssize_t read_list(int place, const std::string& path, const char* name, char* list, std::size_t size) {
    const std::string held = through_descriptor_path(place);
    const auto read = ::getxattr(held.c_str(), name, list, size);
    if (read < 0 && errno == ENOENT)
        return ::getxattr(path.c_str(), name, list, size);
    return read;
}

// Whether an entry of the folder's access list lets a user other than this one write: a named user or group, or the
// owning group, each within the list's mask. None where the folder has no list beyond its mode.
std::optional<bool> list_lets_others_write(int folder, const std::string& path, const struct stat& status) {
    // The kernel's form: a version, then entries of a tag, permissions and an id.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint16_t named_user = 0x02, owning_group = 0x04, named_group = 0x08, mask = 0x10;
    constexpr std::uint16_t write = 0x02;
    constexpr const char* name = "system.posix_acl_access";
    const auto needed = read_list(folder, path, name, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::vector<char> list(static_cast<std::size_t>(needed));
    const auto size = read_list(folder, path, name, list.data(), list.size());
    if (size < 4 || (size - 4) % ssize_t(sizeof(Entry)) != 0)
        return std::nullopt;
    std::vector<Entry> entries(std::size_t(size - 4) / sizeof(Entry));
    std::memcpy(entries.data(), list.data() + 4, entries.size() * sizeof(Entry));
    std::uint16_t allowed = 0x07;
    for (const auto& entry : entries)
        if (entry.tag == mask)
            allowed = entry.permissions;
    for (const auto& entry : entries) {
        if (!(entry.permissions & allowed & write))
            continue;
        if ((entry.tag == named_user && entry.id != ::geteuid() && entry.id != 0)
            || (entry.tag == named_group && holds_another_user(entry.id))
            || (entry.tag == owning_group && holds_another_user(status.st_gid)))
            return true;
    }
    return false;
}

// Whether a user other than this one may write into the folder: through the write bit for others (sticky or not), the
// group's where the group holds another user, an entry of its access list, or as its owner.
bool open_to_others(int folder, const std::string& path, const struct stat& status) {
    if ((status.st_mode & S_IWOTH) || !trusted(status))
        return true;
    if (const auto listed = list_lets_others_write(folder, path, status))
        return *listed;
    return (status.st_mode & S_IWGRP) && holds_another_user(status.st_gid);
}

// The rule of `closed_folder` for the folder that `folder` holds; none where it cannot be looked at.
Result<void> closed(int folder, const std::string& path) {
    struct stat status { };
    if (folder < 0 || ::fstat(folder, &status) != 0)
        return {};
    if (open_to_others(folder, path, status))
        return Error { "its folder " + path + " can be written by other users", 0, path };
    return {};
}

std::string folder_of(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

enum class Walk {
    to_file, // the last component is the file, which may be missing
    to_folder, // every component is a folder, the last one held
    making_folders, // every component is a folder, made owner-only where missing
};

// Why a path cannot be followed, as the system says it.
Error failed(int error) {
    return Error { std::strerror(error), error };
}

// What the link at `link` leads to. A link of /proc tells its size as 0, and one to a process's folder or open file
// may change between two reads: read until the whole text fits.
Result<std::string> target_of(const Descriptor& link, const struct stat& status) {
    std::string target(std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 256), '\0');
    for (;;) {
        const auto length = ::readlinkat(link.get(), "", target.data(), target.size());
        if (length < 0)
            return failed(errno);
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Where a walk ended: the path without links, and the folder that holds it where the walk passed through it (to a
// folder: that folder).
struct Reached {
    std::string path;
    Descriptor folder;
};

// Follows `path` from the root as the system does, one component at a time, each opened without following it and
// looked at through its descriptor, so that what is looked at is what the walk goes on from. Each folder looked
// into, or stepped out of with "..", must be closed to other users, or sticky and this user's or root's (as the
// temporary folder is): no other user can then move or replace what stands in it on the way, and each folder or
// link in a sticky one is looked at in turn. A link of another user is refused; one of /proc (a process's working
// folder or open file) leads where its text says, which is held to the same rule.
Result<Reached> walk(const std::string& path, Walk mode) {
    std::deque<std::string> rest;
    put_in_front(rest, path);
    if (!path.starts_with('/')) {
        char* current = ::getcwd(nullptr, 0);
        if (!current)
            return failed(errno);
        put_in_front(rest, current);
        std::free(current);
    }
    const auto root = [] { return Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); };
    Descriptor at = root();
    if (!at)
        return failed(errno);
    std::string at_path = "/";
    bool looked = false;
    // The folder that holds the file is held to the stricter rule of `closed_folder` by the caller, where the file is
    // no link.
    const auto look_into = [&]() -> Result<void> {
        if (looked)
            return {};
        struct stat status { };
        if (::fstat(at.get(), &status) != 0)
            return failed(errno);
        if (open_to_others(at.get(), at_path, status) && !((status.st_mode & S_ISVTX) && trusted(status)))
            return Error { "the folder " + at_path + " on its way can be written by other users", 0, at_path };
        looked = true;
        return {};
    };
    const auto move_to = [&](Descriptor place, std::string place_path) {
        at = std::move(place);
        at_path = std::move(place_path);
        looked = false;
    };
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == "..") {
            // Whoever may change the folder could have put it there to lead the walk out into theirs.
            if (auto looked_into = look_into(); !looked_into)
                return looked_into.error();
            Descriptor parent(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent)
                return failed(errno);
            move_to(std::move(parent), folder_of(at_path));
            continue;
        }
        const bool file = rest.empty() && mode == Walk::to_file;
        if (!file)
            if (auto looked_into = look_into(); !looked_into)
                return looked_into.error();
        const std::string next_path = joined(at_path, name);
        Descriptor next = place_at(at.get(), name.c_str());
        if (!next) {
            if (errno == ENOENT && file)
                return Reached { next_path, std::move(at) };
            if (errno != ENOENT || mode != Walk::making_folders)
                return failed(errno);
            if (::mkdirat(at.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                return failed(errno);
            next = place_at(at.get(), name.c_str());
            if (!next)
                return failed(errno);
        }
        struct stat status { };
        if (::fstat(next.get(), &status) != 0)
            return failed(errno);
        if (S_ISLNK(status.st_mode)) {
            if (file)
                if (auto looked_into = look_into(); !looked_into)
                    return looked_into.error();
            if (!trusted(status))
                return Error { "the link " + next_path + " on its way belongs to another user", 0, next_path };
            if (++links > most_links)
                return failed(ELOOP);
            auto target = target_of(next, status);
            if (!target)
                return target.error();
            put_in_front(rest, *target);
            if (target->starts_with('/')) {
                Descriptor top = root();
                if (!top)
                    return failed(errno);
                move_to(std::move(top), "/");
            }
            continue;
        }
        if (file)
            return Reached { next_path, std::move(at) };
        if (!S_ISDIR(status.st_mode))
            return failed(ENOTDIR);
        move_to(std::move(next), next_path);
    }
    return Reached { at_path, mode == Walk::to_folder ? std::move(at) : Descriptor() };
}

} // namespace

Folder::Folder(int descriptor, std::string path)
    : m_descriptor(descriptor)
    , m_path(std::move(path)) {
}

Folder::Folder(Folder&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_path(std::move(other.m_path)) {
}

Folder& Folder::operator=(Folder&& other) noexcept {
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_path, other.m_path);
    return *this;
}

Folder::~Folder() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::string Folder::at(const std::string& name) const {
    return joined(m_path, name);
}

Folder Folder::again() const {
    return Folder(m_descriptor < 0 ? -1 : ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 3), m_path);
}

Result<void> Folder::closed() const {
    return database::closed(m_descriptor, m_path);
}

Result<std::string> Folder::make_new(
    const std::string& prefix, const std::function<bool(const std::string&)>& make) const {
    return made_new(m_path, prefix, make);
}

Result<void> Folder::remove(const std::string& name, const Removal& which) const {
    return remove_in(m_descriptor, m_path, name, which);
}

Result<void> Folder::at_path() const {
    struct stat held { };
    struct stat named { };
    if (::fstat(m_descriptor, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino)
        return {};
    return Error { "its folder " + m_path + " was moved away meanwhile" };
}

Result<void> closed_folder(const std::string& file) {
    const std::string folder = folder_of(file);
    // A folder that cannot be looked at holds nothing of this program's: opening the file there says why.
    const Descriptor place(::open(folder.c_str(), O_PATH | O_CLOEXEC));
    return closed(place.get(), folder);
}

namespace {

// The walk of `closed_way`, with the rule of `closed_folder` for the folder reached.
Result<Reached> walk_closed(const std::string& file) {
    auto reached = walk(file, Walk::to_file);
    if (!reached)
        return reached.error();
    // Where the path ends in a folder, it is no file to open: opening it there says so.
    auto closed_here
        = reached->folder ? closed(reached->folder.get(), folder_of(reached->path)) : closed_folder(reached->path);
    if (!closed_here)
        return closed_here.error();
    return reached;
}

} // namespace

Result<std::string> closed_way(const std::string& file) {
    auto reached = walk_closed(file);
    if (!reached)
        return reached.error();
    return std::move(reached->path);
}

Result<Spot> closed_spot(const std::string& file) {
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..")
        return failed(EISDIR);
    const std::string folder = folder_of(file);
    auto reached = walk(folder, Walk::to_folder);
    if (!reached)
        return reached.error();
    if (auto closed_here = closed(reached->folder.get(), reached->path); !closed_here)
        return closed_here.error();
    // Read-only where it can be, to be synced; a folder that this user may only pass through and write into stays a
    // mere place.
    int descriptor = ::openat(reached->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        descriptor = ::fcntl(reached->folder.get(), F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0)
        return failed(errno);
    return Spot { Folder(descriptor, std::move(reached->path)), name };
}

Result<void> make_folders(const std::string& folder) {
    if (auto made = walk(folder, Walk::making_folders); !made)
        return made.error();
    return {};
}

Result<std::string> default_folder() {
    const char* home = std::getenv("HOME");
    if (!home)
        return Error { "HOME is not set" };
    std::string directory = home;
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    return directory + "Library/Application Support/Brindlow";
}

Result<std::string> location() {
    // An empty value would make SQLite open a temporary database that is lost at exit: read it as not set.
    if (const char* path = std::getenv("BRINDLOW_DATABASE"); path && *path)
        return std::string(path);
    auto directory = default_folder();
    if (!directory)
        return directory;
    if (auto created = make_folders(*directory); !created)
        return Error { "Failed to create " + *directory + ": " + created.error().message };
    return *directory + "/brindlow.sqlite";
}

} // namespace database
