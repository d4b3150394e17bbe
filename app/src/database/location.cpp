#include "app/src/database/location.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sys/stat.h>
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

} // namespace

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
