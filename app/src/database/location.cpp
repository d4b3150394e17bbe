#include "app/src/database/location.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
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

// Whether an entry of the folder's access list lets a user other than this one write: a named user or group, or the
// owning group, each within the list's mask. None where the folder has no list beyond its mode.
std::optional<bool> list_lets_others_write(const std::string& folder, const struct stat& status) {
    // The kernel's form: a version, then entries of a tag, permissions and an id.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint16_t named_user = 0x02, owning_group = 0x04, named_group = 0x08, mask = 0x10;
    constexpr std::uint16_t write = 0x02;
    constexpr const char* name = "system.posix_acl_access";
    const auto needed = ::getxattr(folder.c_str(), name, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::vector<char> list(static_cast<std::size_t>(needed));
    const auto size = ::getxattr(folder.c_str(), name, list.data(), list.size());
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

} // namespace

namespace {

// Whether a user other than this one may write into the folder: through the write bit for others (sticky or not), the
// group's where the group holds another user, an entry of its access list, or as its owner.
bool open_to_others(const std::string& folder, const struct stat& status) {
    if ((status.st_mode & S_IWOTH) || !trusted(status))
        return true;
    if (const auto listed = list_lets_others_write(folder, status))
        return *listed;
    return (status.st_mode & S_IWGRP) && holds_another_user(status.st_gid);
}

std::string folder_of(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

enum class Walk {
    to_file, // the last component is the file, which may be missing
    making_folders, // every component is a folder, made owner-only where missing
};

// Why a path cannot be followed, as the system says it.
Error failed(int error) {
    return Error { std::strerror(error), error };
}

// Follows `path` from the root as the system does, one component at a time, each looked at without following it.
// Each folder looked into must be closed to other users, or sticky and this user's or root's (as the temporary
// folder is): no other user can then move or replace what stands in it on the way, and each folder or link in a
// sticky one is looked at in turn. A link of another user is refused. The path reached, without links.
Result<std::string> walk(const std::string& path, Walk mode) {
    std::deque<std::string> rest;
    put_in_front(rest, path);
    if (!path.starts_with('/')) {
        char* current = ::getcwd(nullptr, 0);
        if (!current)
            return failed(errno);
        put_in_front(rest, current);
        std::free(current);
    }
    std::string at = "/";
    std::string checked;
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == "..") {
            at = folder_of(at);
            continue;
        }
        const bool file = rest.empty() && mode == Walk::to_file;
        // The folder that holds the file is held to the stricter rule of `closed_folder` by the caller, where the
        // file is no link.
        const auto look_into = [&]() -> Result<void> {
            if (at == checked)
                return {};
            struct stat status { };
            if (::stat(at.c_str(), &status) != 0)
                return failed(errno);
            if (open_to_others(at, status) && !((status.st_mode & S_ISVTX) && trusted(status)))
                return Error { "the folder " + at + " on its way can be written by other users" };
            checked = at;
            return {};
        };
        if (!file)
            if (auto looked = look_into(); !looked)
                return looked.error();
        const std::string next = joined(at, name);
        struct stat status { };
        if (::lstat(next.c_str(), &status) != 0) {
            if (errno == ENOENT && file)
                return next;
            if (errno != ENOENT || mode != Walk::making_folders)
                return failed(errno);
            if ((::mkdir(next.c_str(), 0700) != 0 && errno != EEXIST) || ::lstat(next.c_str(), &status) != 0)
                return failed(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (file)
                if (auto looked = look_into(); !looked)
                    return looked.error();
            if (!trusted(status))
                return Error { "the link " + next + " on its way belongs to another user" };
            if (++links > most_links)
                return failed(ELOOP);
            std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
            const auto length = ::readlink(next.c_str(), target.data(), target.size());
            if (length < 0)
                return failed(errno);
            if (static_cast<std::size_t>(length) >= target.size())
                return Error { next + " changed while it was read" };
            target.resize(static_cast<std::size_t>(length));
            put_in_front(rest, target);
            if (target.starts_with('/'))
                at = "/";
            continue;
        }
        if (file)
            return next;
        if (!S_ISDIR(status.st_mode))
            return failed(ENOTDIR);
        at = next;
    }
    return at;
}

} // namespace

Result<void> closed_folder(const std::string& file) {
    const std::string folder = folder_of(file);
    // A folder that cannot be looked at holds nothing of this program's: opening the file there says why.
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0)
        return {};
    if (open_to_others(folder, status))
        return Error { "its folder " + folder + " can be written by other users" };
    return {};
}

Result<std::string> closed_way(const std::string& file) {
    auto reached = walk(file, Walk::to_file);
    if (!reached)
        return reached;
    if (auto closed = closed_folder(*reached); !closed)
        return closed.error();
    return reached;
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
