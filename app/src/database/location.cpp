#include "app/src/database/location.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/random.h>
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

namespace {

// The `make_new` of the folder whose path is `path`.
Result<std::string> made_new(
    const std::string& path, const std::string& prefix, const std::function<bool(const std::string&)>& make) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            return failed(errno);
        std::string made = prefix;
        for (const unsigned char value : random)
            made += letters[value % letters.size()];
        if (make(made))
            return made;
        if (errno != EEXIST)
            return failed(errno);
    }
    return Error { "no new name is free in " + path, EEXIST };
}

} // namespace

Result<std::string> Folder::make_new(
    const std::string& prefix, const std::function<bool(const std::string&)>& make) const {
    return made_new(m_path, prefix, make);
}

Result<void> Folder::remove(const std::string& name, const Removal& which) const {
    return remove_in(m_descriptor, m_path, name, which);
}

Result<Aside> Aside::take(int folder, const std::string& path, const std::string& name) {
    auto aside = made_new(
        path, name + "-", [&](const std::string& made) { return ::mkdirat(folder, made.c_str(), 0700) == 0; });
    if (!aside)
        return aside.error();
    const int held = ::openat(folder, aside->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0 || ::renameat2(folder, name.c_str(), held, name.c_str(), 0) != 0) {
        const int error = errno;
        if (held >= 0)
            ::close(held);
        ::unlinkat(folder, aside->c_str(), AT_REMOVEDIR);
        return failed(error);
    }
    Aside moved(folder, path, name, std::move(*aside), held);
    // Nothing but this program can change what stands in its own folder: what is looked at here is what is acted on.
    if (::fstatat(held, name.c_str(), &moved.m_status, AT_SYMLINK_NOFOLLOW) != 0)
        moved.m_status = {};
    return moved;
}

Aside::Aside(int folder, std::string path, std::string name, std::string aside, int held)
    : m_folder(folder)
    , m_path(std::move(path))
    , m_name(std::move(name))
    , m_aside(std::move(aside))
    , m_held(held) {
}

Aside::Aside(Aside&& other) noexcept
    : m_folder(other.m_folder)
    , m_path(std::move(other.m_path))
    , m_name(std::move(other.m_name))
    , m_aside(std::move(other.m_aside))
    , m_held(std::exchange(other.m_held, -1))
    , m_status(other.m_status)
    , m_done(std::exchange(other.m_done, true)) {
}

Aside::~Aside() {
    if (m_held < 0)
        return;
    if (!m_done)
        (void)put_back();
    ::close(m_held);
    // Not empty where what was moved aside could go nowhere: it stays there, named by the error that said so.
    ::unlinkat(m_folder, m_aside.c_str(), AT_REMOVEDIR);
}

bool Aside::is(const Removal& which) const {
    if (m_status.st_nlink == 0)
        return false;
    if (which.file) {
        if (Identity { m_status.st_dev, m_status.st_ino } != *which.file)
            return false;
    } else if ((m_status.st_mode & S_IFMT) != which.kind || m_status.st_uid != ::geteuid()) {
        return false;
    }
    if (which.holding_only) {
        const auto other = other_than(*which.holding_only);
        if (!other || *other)
            return false;
    }
    // Its other names stand elsewhere: this one is not the last.
    return !which.not_last || m_status.st_nlink > 1;
}

Result<std::vector<std::string>> names_in(int folder, const std::string& name) {
    const int opened = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* listing = opened < 0 ? nullptr : ::fdopendir(opened);
    if (!listing) {
        const int error = errno;
        if (opened >= 0)
            ::close(opened);
        return failed(error);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string part = entry->d_name; part != "." && part != "..")
            names.push_back(std::move(part));
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        return failed(error);
    return names;
}

Result<std::optional<std::string>> Aside::other_than(const std::vector<std::string>& names) const {
    if (!S_ISDIR(m_status.st_mode))
        return failed(ENOTDIR);
    // The folder looked at aside, where nothing else can take its place.
    auto listed = names_in(m_held, m_name);
    if (!listed)
        return listed.error();
    for (auto& name : *listed)
        if (std::find(names.begin(), names.end(), name) == names.end())
            return std::optional<std::string>(std::move(name));
    return std::optional<std::string>();
}

namespace {

// Empties the folder `name` in the folder open at `folder`, each part opened from the one that holds it and never
// through a link: a folder swapped for a link meanwhile is removed as the link.
Result<void> empty_folder(int folder, const std::string& name) {
    const Descriptor inside(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inside)
        return failed(errno);
    // Listed whole first: what a listing returns once entries go under it is not settled.
    const auto parts = names_in(inside.get(), ".");
    if (!parts)
        return parts.error();
    for (const std::string& part : *parts) {
        struct stat status { };
        if (::fstatat(inside.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return failed(errno);
            continue;
        }
        const bool is_folder = S_ISDIR(status.st_mode);
        if (is_folder)
            if (auto emptied = empty_folder(inside.get(), part); !emptied)
                return emptied;
        if (::unlinkat(inside.get(), part.c_str(), is_folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            return failed(errno);
    }
    return {};
}

} // namespace

Result<void> Aside::remove() {
    const bool folder = S_ISDIR(m_status.st_mode);
    if (folder) {
        if (auto emptied = empty_folder(m_held, m_name); !emptied)
            return emptied;
    }
    if (::unlinkat(m_held, m_name.c_str(), folder ? AT_REMOVEDIR : 0) != 0)
        return failed(errno);
    m_done = true;
    return {};
}

Result<void> Aside::put_back() {
    m_done = true;
    if (auto moved = move_in(m_held, m_name, m_folder, m_name); !moved)
        return Error { "another file stood there, which is now at " + joined(joined(m_path, m_aside), m_name), EEXIST };
    return {};
}

namespace {

// What stands aside where `which` names another file, for the line that says so.
std::string refused(const Aside& aside, const Removal& which) {
    const std::string standing = what_stands_as(aside.status(), which.file ? S_IFREG : which.kind) + " stands there";
    Removal as_file = which;
    as_file.holding_only.reset();
    if (!which.holding_only || !aside.is(as_file))
        return standing;
    const auto other = aside.other_than(*which.holding_only);
    if (!other)
        return "a folder that cannot be listed stands there: " + other.error().message;
    return *other ? "a folder that holds " + **other + " stands there" : standing;
}

} // namespace

Result<void> remove_in(int folder, const std::string& path, const std::string& name, const Removal& which) {
    testing::removing(testing::Removing::looked, name);
    auto aside = Aside::take(folder, path, name);
    if (!aside)
        return aside.error();
    if (!aside->is(which)) {
        // Said as it stands aside, before it goes back.
        const std::string standing = refused(*aside, which);
        auto back = aside->put_back();
        return back ? Error { standing, EEXIST } : back;
    }
    testing::removing(testing::Removing::aside, name);
    if (auto removed = aside->remove(); !removed) {
        (void)aside->put_back();
        return removed;
    }
    return {};
}

Result<void> remove_at(const std::string& file, const Removal& which) {
    const auto slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string folder = folder_of(file);
    const Descriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!held)
        return failed(errno);
    return remove_in(held.get(), folder, name, which);
}

Result<void> remove_if_there(const std::string& file, const Removal& which) {
    auto removed = remove_at(file, which);
    if (removed || removed.error().system == ENOENT)
        return {};
    // No folder could be made aside: where nothing stands at the name, there is nothing to remove.
    struct stat status { };
    if (removed.error().system != EEXIST && ::lstat(file.c_str(), &status) != 0 && errno == ENOENT)
        return {};
    return removed;
}

namespace {

// Whether the file system lacks the way of putting a file at a second name that failed with `error`.
bool lacks(int error) {
    return error == EPERM || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

Result<void> put_in(int folder, const std::string& from, const std::string& to) {
    // Only where the file system lacks a second link: a file that went meanwhile is no reason to rename another.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0)
        return {};
    if (!lacks(errno))
        return failed(errno);
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    return failed(errno);
}

Result<void> replace_in(int folder, const std::string& from, const std::string& to) {
    if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0)
        return failed(errno);
    return {};
}

Result<void> move_in(int from_folder, const std::string& from, int to_folder, const std::string& to) {
    if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return failed(errno);
    // A folder takes no second link. Where the file system lacks the rename that replaces nothing, a plain one replaces
    // at most an empty folder, never a file nor anything held in a folder.
    struct stat status { };
    if (lacks(errno) && ::fstatat(from_folder, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(status.st_mode))
        return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? Result<void>() : failed(errno);
    if (::linkat(from_folder, from.c_str(), to_folder, to.c_str(), 0) != 0)
        return failed(errno);
    // Two names now: the one let go of is not the last.
    ::unlinkat(from_folder, from.c_str(), 0);
    return {};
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
