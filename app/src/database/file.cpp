#include "app/src/database/file.h"

#include "app/src/database/location.h"
#include "app/src/database/manager.h"
#include "app/src/database/removal.h"
#include "app/src/database/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace database {

Result<std::optional<File>> File::of(Connection& connection) {
    const std::string path = manager::opened_file(connection);
    if (path.empty())
        return std::optional<File>();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return Error { std::strerror(errno) };
    File file(path, descriptor, 0, 0);
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return Error { std::strerror(errno) };
    file.m_device = status.st_dev;
    file.m_inode = status.st_ino;
    // SQLite compares the file at the path with the one it opened: when it still is, so is this descriptor's.
    int moved = 0;
    if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
        return Error { "the file was removed or replaced" };
    if (auto noted = file.note_journal(connection); !noted)
        return noted.error();
    return std::optional<File>(std::move(file));
}

File File::held(const Connection& connection, int descriptor) {
    // A descriptor is always open to fstat.
    const auto identity = identity_of(descriptor).value_or(Identity {});
    return File(manager::opened_file(connection), descriptor, identity.device, identity.inode);
}

std::optional<Identity> identity_of(int descriptor) {
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return Identity { status.st_dev, status.st_ino };
}

Result<void> File::note_journal(Connection& connection) {
    m_journal.clear();
    static const Query query { "journal_mode_pragma", "PRAGMA journal_mode", Cache::none };
    std::string mode;
    auto read = connection.load(query, {}, [&](Row& row) -> Result<void> {
        auto text = row.text();
        if (!text)
            return text.error();
        mode = std::move(*text);
        return {};
    });
    if (!read)
        return read;
    if (mode != "wal")
        return {};
    // The first read in write-ahead mode opens the log and the index, making them where they are missing.
    if (auto opened = connection.batch("PRAGMA schema_version"); !opened)
        return opened;
    for (const char* suffix : { "-wal", "-shm" }) {
        Beside beside { m_path + suffix };
        struct stat status { };
        if (::stat(beside.path.c_str(), &status) != 0)
            continue;
        beside.device = status.st_dev;
        beside.inode = status.st_ino;
        m_journal.push_back(std::move(beside));
    }
    return {};
}

std::optional<bool> File::Beside::stands() const {
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional(false) : std::nullopt;
    return status.st_dev == device && status.st_ino == inode;
}

void File::remove_journal(const manager::Holding* held) const {
    for (const auto& beside : m_journal) {
        const Removal which { Identity { beside.device, beside.inode } };
        if (held)
            (void)held->folder().remove(held->name() + beside.path.substr(m_path.size()), which);
        else
            (void)remove_at(beside.path, which);
    }
}

const Folder* File::remove_held(const Connection& connection) {
    const auto& held = connection.held();
    if (!held || !held->folder().at_path())
        return nullptr;
    drop_prepared();
    remove_journal(held.get());
    (void)held->folder().remove(held->name(), Removal { identity() });
    return &held->folder();
}

Result<std::vector<std::string>> File::prepare_journal(std::shared_ptr<const manager::Holding> held) {
    m_prepared.clear();
    m_made.clear();
    m_prepared_in.reset();
    if (auto way = closed_way(m_path); !way)
        return way.error();
    if (!held) {
        auto spot = closed_spot(m_path);
        if (!spot)
            return spot.error();
        held = manager::hold(std::move(spot->folder), spot->name);
        if (!held)
            return Error { "its folder cannot be held open" };
    }
    // From the look on, the paths are readied in the folder held, wherever its name leads by then.
    testing::holding(held->folder().path());
    const int folder = held->folder().descriptor();
    const auto in_folder = [&](const char* suffix) { return held->name() + suffix; };
    std::vector<std::string> others;
    // A rollback journal there would be played into the file, or removed, as SQLite opens it.
    if (struct stat status {}; ::fstatat(folder, in_folder("-journal").c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        others.push_back(m_path + "-journal");
    // What it made goes again where it stops.
    std::vector<std::pair<std::string, Beside>> made_here;
    const auto refused = [&](auto reason) {
        for (const auto& [name, made] : made_here)
            (void)held->folder().remove(name, Removal { Identity { made.device, made.inode } });
        m_prepared.clear();
        m_made.clear();
        return reason;
    };
    using Found = Result<std::vector<std::string>>;
    for (const char* suffix : { "-wal", "-shm" }) {
        Beside made { m_path + suffix };
        const std::string name = in_folder(suffix);
        struct stat status { };
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            const auto own
                = std::find(m_journal.begin(), m_journal.end(), Beside { made.path, status.st_dev, status.st_ino });
            if (own == m_journal.end())
                others.push_back(made.path);
            else
                m_prepared.push_back(*own);
            continue;
        }
        if (errno != ENOENT)
            return refused(Found(Error { made.path + ": " + std::strerror(errno) }));
        // Made by this program before SQLite opens the path, so that whatever stands there later can be told apart.
        const int descriptor = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EEXIST) {
                others.push_back(made.path);
                continue;
            }
            return refused(Found(Error { made.path + ": " + std::strerror(error) }));
        }
        const bool looked = ::fstat(descriptor, &status) == 0;
        ::close(descriptor);
        if (!looked)
            return refused(Found(Error { made.path + ": " + std::strerror(errno) }));
        made.device = status.st_dev;
        made.inode = status.st_ino;
        made_here.emplace_back(name, made);
        m_prepared.push_back(std::move(made));
    }
    if (!others.empty())
        return refused(Found(std::move(others)));
    for (auto& [name, made] : made_here)
        m_made.push_back(std::move(made));
    m_prepared_in = std::move(held);
    return others;
}

void File::drop_prepared() {
    // In the folder they were made in.
    for (const auto& made : m_made)
        (void)m_prepared_in->folder().remove(
            m_prepared_in->name() + made.path.substr(m_path.size()), Removal { Identity { made.device, made.inode } });
    m_made.clear();
    m_prepared.clear();
    m_prepared_in.reset();
}

std::vector<std::string> File::gone_journal() const {
    std::vector<std::string> gone;
    for (const auto& beside : m_journal)
        if (beside.stands() == false)
            gone.push_back(beside.path);
    return gone;
}

Result<std::optional<std::string>> File::take_journal(Connection& connection) {
    if (auto noted = note_journal(connection); !noted)
        return noted.error();
    for (const auto& prepared : m_prepared)
        if (std::find(m_journal.begin(), m_journal.end(), prepared) == m_journal.end())
            return std::optional(prepared.path);
    return std::optional<std::string>();
}

void remove_if(const std::string& path, Identity file) {
    (void)remove_at(path, Removal { file });
}

void remove_made(const Made& made) {
    const Folder& folder = made.held->folder();
    const auto remove = [&](const std::string& name, Identity file) {
        struct stat status { };
        if (::fstatat(folder.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && Identity { status.st_dev, status.st_ino } == file)
            (void)folder.remove(name, Removal { file });
    };
    remove(made.held->name(), made.file);
    for (const auto& [name, file] : made.held->made_beside())
        remove(name, file);
}

namespace {

// What stands at a path where a regular file belongs, as the user calls it.
const char* kind(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

} // namespace

std::string what_took_its_place(const std::string& path) {
    return what_took_its_place_in(AT_FDCWD, path);
}

std::string what_took_its_place_in(int folder, const std::string& name) {
    struct stat status { };
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return "another file";
    return what_stands_as(status);
}

std::string what_stands_as(const struct stat& status, mode_t in_place_of) {
    if (S_ISDIR(status.st_mode) && in_place_of == S_IFDIR)
        return "another folder";
    if (S_ISREG(status.st_mode))
        return "another file";
    return kind(status.st_mode);
}

Result<void> owned_as(const std::string& name, const struct stat& status, bool beside) {
    if (status.st_uid != ::geteuid())
        return Error { name + " belongs to another user" };
    if (!S_ISREG(status.st_mode))
        return Error { name + " is " + kind(status.st_mode) + ", not a regular file" };
    // SQLite would write the log into it, and empty it at the close, under each of its names.
    if (beside && status.st_nlink > 1)
        return Error { name + " is a hard link, not a file of its own" };
    return {};
}

Result<void> owned(const std::string& file) {
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        const std::string name = file + suffix;
        struct stat status { };
        if (::lstat(name.c_str(), &status) != 0)
            continue;
        if (auto own = owned_as(name, status, *suffix); !own)
            return own;
    }
    return {};
}

namespace testing {

[[gnu::weak]] void between_looks() {
}

[[gnu::weak]] void removing(Removing, const std::string&) {
}

[[gnu::weak]] void holding(const std::string&) {
}

} // namespace testing

File::File(std::string path, int descriptor, dev_t device, ino_t inode)
    : m_path(std::move(path))
    , m_descriptor(descriptor)
    , m_device(device)
    , m_inode(inode) {
}

File::File(File&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_journal(std::move(other.m_journal))
    , m_prepared(std::move(other.m_prepared))
    , m_made(std::move(other.m_made))
    , m_prepared_in(std::move(other.m_prepared_in)) {
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_path = std::move(other.m_path);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_journal = std::move(other.m_journal);
        m_prepared = std::move(other.m_prepared);
        m_made = std::move(other.m_made);
        m_prepared_in = std::move(other.m_prepared_in);
    }
    return *this;
}

// Closed only after the connection on the file has closed: closing any descriptor of a file drops the process's
// record locks on it, SQLite's included.
File::~File() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

File::Standing File::standing() const {
    // The log and index are looked at before the file: a folder taken away between the looks then reads as the
    // file gone, never as a log removed from beside a file that still stands. As for the file, a path that cannot
    // be looked at counts as the same.
    const bool logged
        = std::none_of(m_journal.begin(), m_journal.end(), [](const Beside& beside) { return beside.stands() == false; });
    testing::between_looks();
    struct stat open { };
    const bool linked = ::fstat(m_descriptor, &open) != 0 || open.st_nlink > 0;
    struct stat at_path { };
    if (::stat(m_path.c_str(), &at_path) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || !linked)
            return Standing::gone;
        return Standing::same;
    }
    const bool ours = at_path.st_dev == m_device && at_path.st_ino == m_inode;
    // The file being removed: its last link goes before its name does.
    if (ours && !linked)
        return Standing::gone;
    if (!ours)
        return Standing::replaced;
    return logged ? Standing::same : Standing::unlogged;
}

} // namespace database
