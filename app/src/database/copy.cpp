#include "app/src/database/copy.h"

#include "app/src/database/manager.h"
#include "app/src/database/removal.h"
#include "app/src/database/statements.h"
#include "app/src/database/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace database::manager {

Result<std::uint64_t> size(Connection& db) {
    static const Query pages { "page_count_pragma", "PRAGMA page_count" };
    static const Query page { "page_size_pragma", "PRAGMA page_size" };
    const auto count = db.number(pages);
    if (!count)
        return count.error();
    const auto bytes = db.number(page);
    if (!bytes)
        return bytes.error();
    return std::uint64_t(*count) * std::uint64_t(*bytes);
}

std::optional<std::uint64_t> free_space(const std::string& folder) {
    struct statvfs disk { };
    // A file system that tells no size (some over FUSE) says nothing of its free space either.
    if (::statvfs(folder.c_str(), &disk) != 0 || disk.f_blocks == 0)
        return std::nullopt;
    // Root may also use the blocks kept back for it.
    return std::uint64_t(::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * disk.f_frsize;
}

// What a copy does at each step. Dropped before it ends, it leaves nothing behind.
class Copy::Work {
public:
    // How it ended: the file made, or the error.
    using End = Result<Copied>;

    virtual ~Work() = default;
    // Makes about `bytes` more, or all that is left where none, waiting for its syncs; its end once it has one.
    virtual std::optional<End> step(std::optional<std::uint64_t> bytes) = 0;
    // `Copy::takes_commits`.
    virtual bool takes_commits() const { return false; }

    // Dropped, what it made so far goes as `Copied::remove` with `aside` takes it (`Copy::drop`).
    bool aside = false;
};

namespace {

// The error where the whole database of `from` plainly cannot fit beside `name`: a copy begun there would fill the
// disk and go. Where the free space cannot be read, the copy finds out.
Result<void> room_for(Connection& from, const std::string& name) {
    const auto needed = size(from);
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const auto free = free_space(folder);
    if (!needed || !free || *free >= *needed)
        return {};
    return Error { "its disk is full (the database needs " + std::to_string(*needed) + " bytes, " + std::to_string(*free)
        + " are free)" };
}

// The file `name` in `folder`, looked at without following a link; none where nothing stands there.
std::optional<Identity> identity_in(int folder, const std::string& name) {
    struct stat status { };
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Identity { status.st_dev, status.st_ino };
}

// What stands at `name` in `folder`, where the program would put its file: "{another file, a named pipe, a folder …}
// stands there now".
std::string standing_there(int folder, const std::string& name) {
    return what_took_its_place_in(folder, name) + " stands there now";
}

// One thread of its own, started with the first job handed to it, that runs the jobs one after another in the order
// handed. A plain thread: the jobs touch no object of Qt's.
class Worker {
public:
    ~Worker() { stop(); }

    // Whether the thread runs, started where it is not yet: false where none can be had, or once it was stopped.
    bool start() {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable() && !m_stop)
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error&) {
            }
        return m_thread.joinable() && !m_stop;
    }

    // Whether the thread runs, starting none.
    bool started() const {
        const std::lock_guard lock(m_mutex);
        return m_thread.joinable() && !m_stop;
    }

    // Hands `job` to the thread once `start` has said it runs.
    void hand(std::function<void()> job) {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_handed.notify_one();
    }

    // Ends the thread once the jobs handed have run, or (`dropping`) once the one that runs has ended, the others
    // never run.
    void stop(bool dropping = false) {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
            if (dropping)
                m_jobs.clear();
        }
        m_handed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_handed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            auto next = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            next();
            next = nullptr;
            lock.lock();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_handed;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

// The thread that lets go of what the program no longer uses (`let_go`): each closing handed to it runs there, one
// after another in the order handed; here where no thread can be had. Ends with the process's exit, after the last.
class LettingGo {
public:
    void hand(std::function<void()> close) {
        if (m_worker.start())
            m_worker.hand(std::move(close));
        else
            close();
    }

private:
    Worker m_worker;
};

LettingGo& letting_go() {
    static LettingGo thread;
    return thread;
}

// A new owner-only file "{name}-XXXXXX" in the folder of `spot`, open at `descriptor` for it to be written through.
Result<Copied> made_in(Spot spot, int& descriptor) {
    const int folder = spot.folder.descriptor();
    auto name = spot.folder.make_new(spot.name + "-", [&](const std::string& made) {
        descriptor = ::openat(folder, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return descriptor >= 0;
    });
    if (!name)
        return name.error();
    const auto identity = identity_of(descriptor);
    if (!identity) {
        const int error = errno;
        (void)spot.folder.remove(*name, Removal {});
        ::close(descriptor);
        return Error { std::strerror(error) };
    }
    return Copied { std::move(spot.folder), std::move(*name), std::move(spot.name), *identity };
}

// The end of a copy once `written`: where it failed, or its folder no longer stands at its path closed to other users
// (`Copied::closed`), nothing of it is left behind.
Result<Copied> ended(Copied made, Result<void> written) {
    // A copy whose folder was moved away or removed as it was written fails for that reason, whatever the disk said.
    if (!written)
        if (auto there = made.folder.at_path(); !there)
            written = there;
    if (written)
        written = made.closed();
    if (!written) {
        made.remove();
        return written.error();
    }
    return made;
}

// Takes a file that is being written to its disk on a thread of its own, so that no sync holds the thread that writes
// it (the UI thread, between the parts of a copy): what was written so far goes out while the writing goes on
// (`along`), so that the last sync (`synced`), which alone counts, finds little left. The file's descriptor is this
// copy's own, never a connection's.
class Syncing {
public:
    // `folder`: the descriptor is a folder's, whose names only a whole sync (fsync) is sure to write out.
    explicit Syncing(int descriptor, bool folder = false)
        : m_descriptor(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3))
        , m_folder(folder) {
        if (m_descriptor < 0) {
            m_error = errno;
            m_last = true;
            return;
        }
    }

    ~Syncing() {
        // A sync still asked for is of a copy that goes: only the one under way is waited for.
        m_worker.stop(true);
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

    // Starts writing out what was written so far, unless that is under way.
    void along() {
        const std::lock_guard lock(m_mutex);
        if (m_along || m_last || m_alone)
            return;
        if (!m_worker.start()) {
            m_alone = true;
            return;
        }
        m_along = true;
        m_worker.hand([this] {
            // Only a head start: where the file system cannot, the last sync does it all.
            (void)::sync_file_range(m_descriptor, 0, 0,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            const std::lock_guard lock(m_mutex);
            m_along = false;
        });
    }

    // Once everything is written: asks for the last sync, and whether it has ended: none while it runs, else its
    // error number (0 where the file reached the disk). `wait`: until it has ended.
    std::optional<int> synced(bool wait) {
        std::unique_lock lock(m_mutex);
        if (!m_last) {
            m_last = true;
            // A copy made in one go (an end's) syncs where it waits: no thread is started where the caller waits
            // anyway, and a process that ends may be a forked child of one with threads, where a new thread can hang.
            // Where none can be had, it syncs here, as SQLite's own would.
            if (!m_alone && (wait ? m_worker.started() : m_worker.start()))
                m_worker.hand([this] {
                    const int error = sync() == 0 ? 0 : errno;
                    const std::lock_guard lock(m_mutex);
                    m_error = error;
                    m_done.notify_all();
                });
            else
                m_error = sync() == 0 ? 0 : errno;
        }
        if (wait)
            m_done.wait(lock, [this] { return m_error.has_value(); });
        return m_error;
    }

private:
    int sync() const { return m_folder ? ::fsync(m_descriptor) : ::fdatasync(m_descriptor); }

    int m_descriptor;
    bool m_folder;
    std::mutex m_mutex;
    std::condition_variable m_done;
    // A head start handed to the thread and not yet ended.
    bool m_along = false;
    bool m_last = false;
    // No thread could be had.
    bool m_alone = false;
    std::optional<int> m_error;
    // Last: its thread ends before anything above goes.
    Worker m_worker;
};

// SQLite's unix file systems pinned to the folder of the copy `made` for as long as it lives (`Pin`).
class Pinning {
public:
    explicit Pinning(const Copied& made)
        : m_pin { made.folder.descriptor(), made.folder.path(), made.path() } {
        pins.push_back(&m_pin);
    }
    ~Pinning() { std::erase(pins, &m_pin); }
    Pinning(const Pinning&) = delete;
    Pinning& operator=(const Pinning&) = delete;

private:
    const Pin m_pin;
};

// SQLite's backup of the whole database of a connection into `to`, some pages at each step, all through the folder
// held: between the steps, a commit through that connection is written into the copy as well, and one through another
// begins it again. SQLite never syncs the copy (`to` runs without syncs): `Syncing` does, beside the steps, and the
// copy ends once its last sync has.
class Backup final : public Copy::Work {
public:
    Backup(Copied made, Connection to, sqlite3* from, sqlite3_backup* backup, std::int64_t page, int descriptor)
        : m_made(std::move(made))
        , m_pinning(std::in_place, *m_made)
        , m_syncing(descriptor)
        , m_to(std::move(to))
        , m_from(from)
        , m_backup(backup)
        , m_page(std::max<std::int64_t>(page, 512)) { }

    ~Backup() override {
        if (m_to) {
            sqlite3_backup_finish(m_backup);
            m_to.reset();
        }
        m_pinning.reset();
        if (m_made)
            m_made->remove(aside);
    }

    std::optional<End> step(std::optional<std::uint64_t> bytes) override {
        if (m_to) {
            const auto pages = bytes.value_or(std::numeric_limits<std::uint64_t>::max()) / std::uint64_t(m_page);
            const int stepped = sqlite3_backup_step(
                m_backup, pages >= std::uint64_t(std::numeric_limits<int>::max()) ? -1 : std::max(1, int(pages)));
            if (stepped == SQLITE_OK) {
                m_syncing.along();
                return std::nullopt;
            }
            // Every commit through `from` up to here is in the copy; a later one is not.
            m_made->changes = sqlite3_total_changes64(m_from);
            // The error of any step is the backup's at its finish.
            auto written = sqlite3_backup_finish(m_backup) == SQLITE_OK
                ? m_to->batch("PRAGMA journal_mode = WAL")
                : Result<void>(Error { sqlite3_errmsg(m_to->handle()) });
            // Closed while pinned: its log and index go from the folder held.
            m_to.reset();
            m_pinning.reset();
            if (!written)
                return ended(*std::exchange(m_made, std::nullopt), std::move(written));
        }
        // Every byte of it on the disk before anyone may name it.
        const auto synced = m_syncing.synced(!bytes);
        if (!synced)
            return std::nullopt;
        return ended(*std::exchange(m_made, std::nullopt),
            *synced == 0 ? Result<void>() : Result<void>(Error { std::strerror(*synced) }));
    }

    bool takes_commits() const override { return true; }

private:
    // Until the copy ends.
    std::optional<Copied> m_made;
    // From the open of its connection to its close.
    std::optional<Pinning> m_pinning;
    // Its descriptor closes after the connection's: closing it drops SQLite's locks on the file.
    Syncing m_syncing;
    // Open until the copy is written.
    std::optional<Connection> m_to;
    sqlite3* m_from;
    sqlite3_backup* m_backup;
    std::int64_t m_page;
};

// The whole database of `from` written into a new owner-only file beside `spot` (in a folder that the caller checked),
// created, opened and written through the folder held: complete in itself and in write-ahead mode, with no log or
// index beside it once its connection has closed.
Copy written_in(Connection& from, Spot spot) {
    if (auto room = room_for(from, spot.path()); !room)
        return Copy(room.error());
    if (!install_pin())
        return Copy(Error { "the copy cannot be kept to its folder" });
    int descriptor = -1;
    auto made = made_in(std::move(spot), descriptor);
    if (!made)
        return Copy(made.error());
    auto begun = [&]() -> Result<std::unique_ptr<Copy::Work>> {
        const Pinning pinning(*made);
        const std::string path = made->path();
        Watch watch { path };
        watch.held = descriptor;
        auto to = watched(watch, [&] { return Connection::open(path, SQLITE_OPEN_READWRITE); });
        if (!to)
            return to.error();
        if (!watch.seen)
            return Error { "the file SQLite opened cannot be told apart" };
        // Its syncs would hold the thread that steps it: the copy is synced beside it (`Syncing`).
        if (auto unsynced = to->batch("PRAGMA synchronous = OFF"); !unsynced)
            return unsynced.error();
        sqlite3_backup* backup = sqlite3_backup_init(to->handle(), "main", from.handle(), "main");
        if (!backup)
            return Error { sqlite3_errmsg(to->handle()) };
        static const Query page { "page_size_pragma", "PRAGMA page_size" };
        const auto bytes = from.number(page);
        return std::unique_ptr<Copy::Work>(
            std::make_unique<Backup>(
                std::move(*made), std::move(*to), from.handle(), backup, bytes ? *bytes : 4096, descriptor));
    }();
    ::close(descriptor);
    if (!begun) {
        made->remove();
        return Copy(begun.error());
    }
    return Copy(std::move(*begun));
}

// The folder of `file`, held, for a copy written beside it (`closed_spot`). The folder may have gone: it is made
// again, owner-only, on a way where no other user can put theirs meanwhile.
Result<Spot> spot_beside(const std::string& file) {
    const auto slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0)
        if (auto made = make_folders(file.substr(0, slash)); !made)
            return Error { "its folder cannot be made (" + made.error().message + ")" };
    return closed_spot(file);
}

// The place in the default folder `folder` for a copy of `file`, named after it.
std::string at_home(const std::string& folder, const std::string& file) {
    const auto slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    return folder + "/" + (name.empty() ? "brindlow.sqlite" : name);
}

constexpr const char* copy_suffixes[] = { "-journal", "-wal", "-shm" };

} // namespace

std::shared_ptr<const Holding> Copied::hold_beside() const {
    return hold(folder.again(), beside);
}

Result<void> Copied::closed() const {
    if (auto there = folder.at_path(); !there)
        return there;
    return folder.closed();
}

std::optional<std::string> Copied::kept() const {
    if (identity_in(folder.descriptor(), name) == identity && closed())
        return path();
    remove();
    return std::nullopt;
}

void Copied::remove(bool aside) const {
    // A hold of its own keeps the file from being freed as its name goes, until that hold is let go of.
    int held = aside ? ::openat(folder.descriptor(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (held >= 0 && identity_of(held) != identity) {
        ::close(held);
        held = -1;
    }
    (void)folder.remove(name, Removal { identity });
    if (held >= 0)
        letting_go().hand([held] { ::close(held); });
    // A journal that the copy's rollback could not play back on a full disk stays beside it, as its log would. A copy
    // made at its name has none: what stands beside that name is not its own.
    if (name == beside)
        return;
    for (const char* suffix : copy_suffixes)
        (void)folder.remove(name + suffix, Removal {});
}

Copied Copied::again() const {
    return Copied { folder.again(), name, beside, identity, changes };
}

Result<void> Copied::let_go() const {
    return folder.remove(name, Removal { identity, true });
}

Copy::Copy(Error failed)
    : m_end(Result<Copied>(std::move(failed))) { }

Copy::Copy(std::unique_ptr<Work> work)
    : m_work(std::move(work))
    , m_takes_commits(m_work->takes_commits()) { }

Copy::Copy(Copy&&) noexcept = default;

Copy::~Copy() {
    drop(false);
}

void Copy::drop(bool aside) {
    // Unfinished, its work leaves nothing behind; ended, its file goes where nobody took it.
    if (m_work)
        m_work->aside = aside;
    m_work.reset();
    if (m_end && *m_end)
        (*m_end)->remove(aside);
    m_end = Result<Copied>(Error { "the copy was dropped" });
}

bool Copy::step(std::optional<std::uint64_t> bytes) {
    while (!m_end) {
        auto ended = m_work->step(bytes);
        if (ended) {
            m_work.reset();
            m_end.emplace(std::move(*ended));
        } else if (bytes) {
            return false;
        }
    }
    return true;
}

Result<Copied> Copy::take_copied() {
    // From here on the file is the caller's.
    auto end = std::exchange(*m_end, Result<Copied>(Error { "the copy was taken" }));
    if (!end && !m_failing_in.empty())
        return Error { m_failing_in + end.error().message };
    return end;
}

Result<std::string> Copy::take() {
    auto made = take_copied();
    if (!made)
        return made.error();
    return made->path();
}

Result<Copied> Copy::finish() {
    step();
    return take_copied();
}

Copy copy_beside(Connection& from, const std::string& file) {
    auto spot = spot_beside(file);
    if (!spot)
        return Copy(spot.error());
    return written_in(from, std::move(*spot));
}

Copy copy_home(Connection& from, const std::string& file) {
    auto folder = default_folder();
    if (!folder)
        return Copy(folder.error());
    auto copy = copy_beside(from, at_home(*folder, file));
    copy.failing_in("in " + *folder + ": ");
    return copy;
}

namespace {

// Copies what `from` holds into `to` from their starts and reads it back, a part at a time, and syncs `to` beside it
// (`Syncing`).
class Checked {
public:
    Checked(int from, int to)
        : m_from(from)
        , m_to(to)
        , m_syncing(std::make_unique<Syncing>(to)) { }

    // Copies or reads back about `bytes` more, all where none (waiting for the sync); once done, whether `to` holds
    // the same as `from` on its disk (else `error` says why).
    std::optional<bool> step(std::optional<std::uint64_t> bytes) {
        for (std::uint64_t done = 0; done < bytes.value_or(std::numeric_limits<std::uint64_t>::max());) {
            if (!m_checking) {
                const ssize_t read = ::pread(m_from, m_buffer.data(), m_buffer.size(), m_at);
                if (read < 0)
                    return failed(errno);
                if (read == 0) {
                    if (::fstat(m_to, &m_written) != 0)
                        return failed(errno);
                    // The last sync runs while it is read back.
                    (void)m_syncing->synced(false);
                    m_checking = true;
                    continue;
                }
                for (ssize_t written = 0; written < read;) {
                    const ssize_t step
                        = ::pwrite(m_to, m_buffer.data() + written, std::size_t(read - written), m_at + written);
                    if (step < 0)
                        return failed(errno);
                    written += step;
                }
                m_at += read;
                done += std::uint64_t(read);
                continue;
            }
            if (m_checked >= m_at) {
                const auto synced = m_syncing->synced(!bytes);
                if (!synced)
                    return std::nullopt;
                if (*synced != 0)
                    return failed(*synced);
                return m_written.st_size == m_at ? std::optional(true) : failed(EIO);
            }
            const auto size = std::size_t(std::min<off_t>(off_t(m_buffer.size()), m_at - m_checked));
            if (::pread(m_from, m_buffer.data(), size, m_checked) != ssize_t(size)
                || ::pread(m_to, m_again.data(), size, m_checked) != ssize_t(size)
                || std::memcmp(m_buffer.data(), m_again.data(), size) != 0)
                return failed(EIO);
            m_checked += off_t(size);
            done += size;
        }
        if (!m_checking)
            m_syncing->along();
        return std::nullopt;
    }

    int error() const { return m_error; }

private:
    std::optional<bool> failed(int error) {
        m_error = error;
        return false;
    }

    int m_from;
    int m_to;
    // Movable with the copy it syncs.
    std::unique_ptr<Syncing> m_syncing;
    std::vector<char> m_buffer = std::vector<char>(1 << 20);
    std::vector<char> m_again = std::vector<char>(1 << 20);
    off_t m_at = 0;
    bool m_checking = false;
    off_t m_checked = 0;
    struct stat m_written { };
    int m_error = 0;
};

// `made` copied into a new file at the name it was written beside (never through a link), read back and synced there,
// for a folder that takes neither a second link nor a rename that replaces nothing (`copy_there`). Dropped before it
// ends, or failed, it leaves nothing of it behind.
class There final : public Copy::Work {
public:
    There(const Copied& made, std::string neither)
        : m_made(made.again())
        , m_neither(std::move(neither)) { }

    ~There() override {
        if (!m_into)
            return;
        ::close(m_into->from);
        ::close(m_into->to);
        m_into->made.remove(aside);
    }

    std::optional<End> step(std::optional<std::uint64_t> bytes) override {
        if (!m_into)
            if (auto failed = begin())
                return End { std::move(*failed) };
        if (!m_into->copied) {
            m_into->copied = m_into->checked.step(bytes);
            if (!m_into->copied)
                return std::nullopt;
        }
        // Its folder is synced too, so that the name survives a power cut, and beside the UI thread as the file was:
        // a folder's sync commits the file system's journal, which waits for whatever else is being written.
        if (*m_into->copied && !folder_synced(bytes))
            return std::nullopt;
        auto into = std::move(*m_into);
        m_into.reset();
        ::close(into.from);
        ::close(into.to);
        if (*into.copied)
            return ended(std::move(into.made), {});
        const int error = into.checked.error();
        into.made.remove();
        return End { Error { m_neither + ", and the copy made there failed (" + std::strerror(error) + ")" } };
    }

    // A commit meanwhile is one that `made` lacks: its `changes` tell.
    bool takes_commits() const override { return true; }

private:
    struct Into {
        Copied made;
        int from;
        int to;
        Checked checked;
        // Whether it was copied and checked, once it has been.
        std::optional<bool> copied;
        std::unique_ptr<Syncing> folder_syncing;
    };

    // Whether the folder's sync has ended (waiting for it where `bytes` is none). Best effort, as `place`'s: a folder
    // that cannot be synced leaves the name in the page cache, as every other write.
    bool folder_synced(std::optional<std::uint64_t> bytes) {
        if (!m_into->folder_syncing)
            m_into->folder_syncing = std::make_unique<Syncing>(m_into->made.folder.descriptor(), true);
        return m_into->folder_syncing->synced(!bytes).has_value();
    }

    // Makes the file there; the error where it cannot.
    std::optional<Error> begin() {
        const int folder = m_made.folder.descriptor();
        const int from = ::openat(folder, m_made.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (from < 0)
            return Error { std::strerror(errno) };
        if (identity_of(from) != m_made.identity) {
            ::close(from);
            return Error { "the copy " + m_made.path() + " was replaced meanwhile" };
        }
        const int to = ::openat(folder, m_made.beside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (to < 0) {
            const int error = errno;
            ::close(from);
            if (error == EEXIST)
                return Error { "another file stands there now", EEXIST };
            return Error { m_neither + ", nor a new file (" + std::strerror(error) + ")" };
        }
        const auto identity = identity_of(to);
        if (!identity) {
            const int error = errno;
            ::close(from);
            ::close(to);
            return Error { m_neither + ", and the copy made there failed (" + std::strerror(error) + ")" };
        }
        m_into.emplace(Into { Copied { m_made.folder.again(), m_made.beside, m_made.beside, *identity, m_made.changes },
            from, to, Checked(from, to) });
        return std::nullopt;
    }

    Copied m_made;
    std::string m_neither;
    std::optional<Into> m_into;
};

// The database file open at a descriptor copied byte for byte into a new file beside its path, else in the default
// folder, made and written through the folder held.
class Held final : public Copy::Work {
public:
    Held(int from, std::string file)
        : m_from(from)
        , m_file(std::move(file)) { }

    ~Held() override {
        if (!m_into)
            return;
        ::close(m_into->descriptor);
        m_into->made.remove(aside);
    }

    std::optional<End> step(std::optional<std::uint64_t> bytes) override {
        while (!m_into)
            if (auto ended = begin())
                return ended;
        const auto copied = m_into->checked.step(bytes);
        if (!copied)
            return std::nullopt;
        auto into = std::move(*m_into);
        m_into.reset();
        ::close(into.descriptor);
        auto made = ended(std::move(into.made),
            *copied ? Result<void>() : Result<void>(Error { std::strerror(into.checked.error()) }));
        if (made)
            return made;
        return failed(made.error());
    }

private:
    struct Into {
        Copied made;
        int descriptor;
        Checked checked;
    };

    // Begins the copy in the next place; the end where there is none.
    std::optional<End> begin() {
        std::string path = m_file;
        if (m_home) {
            auto folder = default_folder();
            if (!folder)
                return End { Error { m_beside + "; " + folder.error().message } };
            m_folder = *folder;
            path = at_home(*folder, m_file);
        }
        auto spot = spot_beside(path);
        if (!spot)
            return failed(spot.error());
        int copy = -1;
        auto made = made_in(std::move(*spot), copy);
        if (!made)
            return failed(made.error());
        m_into.emplace(Into { std::move(*made), copy, Checked(m_from, copy) });
        return std::nullopt;
    }

    // The place tried failed with `error`: the next one is tried, else it ends with both errors.
    std::optional<End> failed(const Error& error) {
        if (m_home)
            return End { Error { m_beside + "; in " + m_folder + ": " + error.message } };
        m_beside = error.message;
        m_home = true;
        return std::nullopt;
    }

    int m_from;
    std::string m_file;
    // Beside the file failed, with `m_beside`: in the default folder `m_folder`.
    bool m_home = false;
    std::string m_beside;
    std::string m_folder;
    std::optional<Into> m_into;
};

} // namespace

Copy copy_held(int descriptor, const std::string& file) {
    return Copy(std::make_unique<Held>(descriptor, file));
}

Result<Identity> place(const Copied& made, const std::string& file, bool copy_at_once) {
    // The way as it is now: where other users may write into a folder on it, what is put there is within their reach.
    if (auto way = closed_way(file); !way && !way.error().system)
        return way.error();
    // The file goes into the folder held, as it is now, whatever its name leads to by then.
    if (auto closed = made.folder.closed(); !closed)
        return closed.error();
    const int folder = made.folder.descriptor();
    const int source = ::openat(folder, made.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return Error { std::strerror(errno) };
    const auto placed = [&]() -> Result<Identity> {
        const auto identity = identity_of(source);
        if (!identity)
            return Error { std::strerror(errno) };
        // A second link; where the file system keeps none, a rename that replaces nothing; where it has neither, a new
        // file that nothing else can stand for.
        auto put = put_in(folder, made.name, made.beside);
        if (put)
            return *identity;
        const int error = put.error().system;
        if (error == EEXIST)
            return Error { standing_there(folder, made.beside), EEXIST };
        const Error neither { "its folder takes neither a second link nor a rename that replaces nothing ("
                + std::string(std::strerror(error)) + ")",
            error };
        if (!takes_neither(neither))
            return Error { std::strerror(error), error };
        if (!copy_at_once)
            return neither;
        auto there = copy_there(made, neither).finish();
        if (!there)
            return there.error();
        return there->identity;
    }();
    ::close(source);
    // So that the new name survives a power cut. Best effort: a folder that cannot be synced (one this user may not
    // read) leaves the name in the page cache, as every other write.
    if (placed)
        ::fsync(folder);
    return placed;
}

bool takes_neither(const Error& error) {
    return error.system == EPERM || error.system == EINVAL || error.system == EOPNOTSUPP || error.system == ENOSYS;
}

Copy copy_there(const Copied& made, const Error& neither) {
    return Copy(std::make_unique<There>(made, neither.message));
}

std::int64_t changes_of(Connection& connection) {
    return connection.handle() ? sqlite3_total_changes64(connection.handle()) : 0;
}

void let_go(Connection connection, File file, bool at_once) {
    // The connection closes before the file's own descriptor: closing that drops SQLite's locks on the file.
    auto closing = std::make_shared<std::pair<Connection, File>>(std::move(connection), std::move(file));
    const auto close = [closing] {
        { auto lost = std::move(closing->first); }
        { auto lost = std::move(closing->second); }
    };
    if (at_once)
        close();
    else
        letting_go().hand(close);
}

Result<Identity> place_over(const Copied& made, const std::string& file, Identity own) {
    const int folder = made.folder.descriptor();
    if (const auto there = identity_in(folder, made.beside); there && *there != own)
        return Error { standing_there(folder, made.beside), EEXIST };
    // The file at the path goes aside into a folder of this program's own, and is looked at there: another that took
    // its place a moment before goes back.
    testing::removing(testing::Removing::looked, made.beside);
    auto aside = Aside::take(folder, made.folder.path(), made.beside);
    if (!aside) {
        if (aside.error().system != ENOENT)
            return aside.error();
        return place(made, file);
    }
    if (!aside->is(Removal { own })) {
        if (auto back = aside->put_back(); !back)
            return back.error();
        return Error { standing_there(folder, made.beside), EEXIST };
    }
    auto placed = place(made, file);
    // Where nothing was put there, the file stands where it stood: the copy holds what it lacks.
    if (!placed && placed.error().system != EEXIST) {
        (void)aside->put_back();
        return placed;
    }
    testing::removing(testing::Removing::aside, made.beside);
    (void)aside->remove();
    return placed;
}

} // namespace database::manager
