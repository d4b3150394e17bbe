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

Result<void> closed_folder(const std::string& file) {
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    // A folder that cannot be looked at holds nothing of this program's: opening the file there says why.
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0)
        return {};
    bool open = (status.st_mode & S_IWOTH) || !trusted(status);
    if (!open) {
        if (const auto listed = list_lets_others_write(folder, status))
            open = *listed;
        else
            open = (status.st_mode & S_IWGRP) && holds_another_user(status.st_gid);
    }
    if (open)
        return Error { "its folder " + folder + " can be written by other users" };
    return {};
}

Result<void> create_directories(const std::string& path, Owners owners) {
    // Walked one component at a time from a folder reached without links, each looked at without following it: with
    // `Owners::own`, a link is followed only when this user or root made it, and what it leads to is walked the same
    // way.
    std::string at = "/";
    if (!path.starts_with('/')) {
        char* current = ::getcwd(nullptr, 0);
        if (!current)
            return Error { std::strerror(errno) };
        at = current;
        std::free(current);
    }
    std::deque<std::string> rest;
    put_in_front(rest, path);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == "..") {
            at = at.substr(0, std::max<std::size_t>(at.rfind('/'), 1));
            continue;
        }
        const std::string next = joined(at, name);
        struct stat status { };
        if (::lstat(next.c_str(), &status) != 0) {
            if (errno != ENOENT || (::mkdir(next.c_str(), 0700) != 0 && errno != EEXIST)
                || ::lstat(next.c_str(), &status) != 0)
                return Error { std::strerror(errno) };
        }
        if (owners == Owners::own && !trusted(status))
            return Error { next + " belongs to another user" };
        if (S_ISLNK(status.st_mode)) {
            if (++links > most_links)
                return Error { std::strerror(ELOOP) };
            std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
            const auto length = ::readlink(next.c_str(), target.data(), target.size());
            if (length < 0)
                return Error { std::strerror(errno) };
            if (static_cast<std::size_t>(length) >= target.size())
                return Error { next + " changed while it was read" };
            target.resize(static_cast<std::size_t>(length));
            put_in_front(rest, target);
            if (target.starts_with('/'))
                at = "/";
            continue;
        }
        if (!S_ISDIR(status.st_mode))
            return Error { std::strerror(ENOTDIR) };
        at = next;
    }
    return {};
}

Result<std::string> location() {
    // An empty value would make SQLite open a temporary database that is lost at exit: read it as not set.
    if (const char* path = std::getenv("BRINDLOW_DATABASE"); path && *path)
        return std::string(path);
    const char* home = std::getenv("HOME");
    if (!home)
        return Error { "HOME is not set" };
    std::string directory = home;
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    directory += "Library/Application Support/Brindlow";
    if (auto created = create_directories(directory); !created)
        return Error { "Failed to create " + directory + ": " + created.error().message };
    return directory + "/brindlow.sqlite";
}

} // namespace database
