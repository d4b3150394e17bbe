#include "app/src/database/removal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace database {

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string folder_of(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Why a path cannot be followed, as the system says it.
Error failed(int error) {
    return Error { std::strerror(error), error };
}

} // namespace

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

} // namespace database
