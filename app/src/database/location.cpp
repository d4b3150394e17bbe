#include "app/src/database/location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace database {

Result<void> create_directories(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Error { std::strerror(errno) };
        if (end == std::string::npos)
            break;
    }
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return Error { std::strerror(errno) };
    if (!S_ISDIR(status.st_mode))
        return Error { std::strerror(ENOTDIR) };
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
