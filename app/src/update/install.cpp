#include "app/src/update/install.h"

#include "app/src/database/location.h"
#include "app/src/database/removal.h"
#include "app/src/fatal.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace update {

namespace fs = std::filesystem;

namespace {

using database::Descriptor;

// What the staging folder holds: the archive, the bundle unpacked from it and the old bundle moved aside.
constexpr const char* archive_name = "Brindlow.zip";
constexpr const char* unpacked_name = "Brindlow.app";
constexpr const char* old_name = "Brindlow-old.app";

std::string system_text(int error) {
    return std::error_code(error, std::system_category()).message();
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

std::string too_large(const Limits& limits) {
    return "unpacks to more than " + std::to_string(limits.bytes) + " bytes";
}

std::string archive_text(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unreadable archive";
}

// A name inside the staging folder: relative, without "..", in its plain form; none when it is not.
std::optional<fs::path> inside(const char* name) {
    if (!name || !*name)
        return std::nullopt;
    const fs::path path(name);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return std::nullopt;
    for (const auto& part : path)
        if (part == "..")
            return std::nullopt;
    return path.lexically_normal();
}

// The parts of a name inside the staging folder, without empty ones and ".".
std::vector<std::string> parts_of(const fs::path& name) {
    std::vector<std::string> parts;
    for (const auto& part : name)
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string name;
    for (std::size_t at = 0; at < count; ++at)
        name += (at ? "/" : "") + parts[at];
    return name;
}

// What unpacking made, by name inside the staging folder: S_IFDIR, S_IFREG or S_IFLNK.
using Made = std::map<std::string, mode_t>;

// The folder that the first `count` of `parts` lead to from `root`, each part opened from the one before and never
// through a link. Where `made` is given, a missing one is made (zips may leave folders out) and noted there. Errno is
// left with the reason where it cannot be had.
Descriptor folder_at(int root, const std::vector<std::string>& parts, std::size_t count, Made* made = nullptr) {
    Descriptor at(::fcntl(root, F_DUPFD_CLOEXEC, 3));
    for (std::size_t part = 0; part < count && at.get() >= 0; ++part) {
        const char* name = parts[part].c_str();
        int next = ::openat(at.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && made) {
            const bool new_folder = ::mkdirat(at.get(), name, 0755) == 0;
            if (new_folder)
                made->emplace(joined(parts, part + 1), S_IFDIR);
            if (new_folder || errno == EEXIST)
                next = ::openat(at.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        const int error = errno;
        at = Descriptor(next);
        errno = error;
    }
    return at;
}

// The target of the link at `at` in `root`, looked at without following any link; none where no link stands there
// (or nothing yet), empty where it cannot be read.
std::optional<std::string> link_at(int root, const std::vector<std::string>& at) {
    const Descriptor folder = folder_at(root, at, at.size() - 1);
    struct stat status { };
    if (folder.get() < 0 || ::fstatat(folder.get(), at.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISLNK(status.st_mode))
        return std::nullopt;
    std::string target(PATH_MAX, '\0');
    const auto length = ::readlinkat(folder.get(), at.back().c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size())
        return std::string();
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// Where `target`, read from the folder `at` (parts inside the folder held at `root`), really leads, judged on what is
// on disk: followed part by part, a part that is a link on disk is replaced by its own target, so chains are followed
// as the system follows them; parts that do not exist yet are taken as written. False when the walk climbs below
// `floor` parts, meets an absolute target, or passes more than `max_link_hops` links (a loop).
bool leads_inside(int root, std::vector<std::string> at, const fs::path& target, std::size_t floor) {
    constexpr int max_link_hops = 40;
    std::vector<fs::path> pending;
    const auto push_front = [&](const fs::path& path) {
        std::vector<fs::path> parts(path.begin(), path.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    if (target.empty() || target.has_root_name() || target.has_root_directory())
        return false;
    push_front(target);
    int hops = 0;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (at.size() <= floor)
                return false;
            at.pop_back();
            continue;
        }
        at.push_back(part.string());
        const auto next = link_at(root, at);
        if (!next)
            continue;
        const fs::path followed(*next);
        if (++hops > max_link_hops || followed.empty() || followed.has_root_name() || followed.has_root_directory())
            return false;
        at.pop_back();
        push_front(followed);
    }
    return true;
}

// Whether the link at `place` (parts inside the folder held at `root`) with `target` leads inside the top-level folder
// that holds it: only the bundle folder is moved into place. A link at the top level has no such folder.
bool link_stays_inside(int root, const std::vector<std::string>& place, const char* target) {
    if (!target || !*target || place.size() < 2)
        return false;
    return leads_inside(root, { place.begin(), place.end() - 1 }, fs::path(target), 1);
}

// After unpacking: every link in the folder `at` (parts inside the folder held at `root`, open at `folder`) and below
// judged again on the finished tree, as a later entry can change where an earlier link leads. `shown`: the path of the
// folder held, for a listing that fails.
Problem settle(int root, std::vector<std::string>& at, int folder, const std::string& shown) {
    const auto names = database::names_in(folder, ".");
    if (!names)
        return shown + ": " + names.error().message;
    for (const auto& name : *names) {
        at.push_back(name);
        const std::string relative = joined(at, at.size());
        struct stat status { };
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return relative + ": " + system_text(errno);
        if (S_ISLNK(status.st_mode)) {
            const auto target = link_at(root, at);
            if (!target || !link_stays_inside(root, at, target->c_str()))
                return relative + ": links that lead out of the folder are refused";
        } else if (S_ISDIR(status.st_mode)) {
            const Descriptor inside(::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inside.get() < 0)
                return relative + ": " + system_text(errno);
            if (auto problem = settle(root, at, inside.get(), shown))
                return problem;
        }
        at.pop_back();
    }
    return std::nullopt;
}

// The times an entry gives, for utimensat; none where it gives none. The access time, where it gives none, is now.
std::optional<std::array<timespec, 2>> times_of(archive_entry* entry) {
    const bool accessed = archive_entry_atime_is_set(entry);
    if (!accessed && !archive_entry_mtime_is_set(entry))
        return std::nullopt;
    std::array<timespec, 2> times {};
    times[0] = accessed ? timespec { archive_entry_atime(entry), archive_entry_atime_nsec(entry) }
                        : timespec { 0, UTIME_NOW };
    times[1] = archive_entry_mtime_is_set(entry)
        ? timespec { archive_entry_mtime(entry), archive_entry_mtime_nsec(entry) }
        : timespec { 0, UTIME_OMIT };
    return times;
}

// A folder of the archive's, given its mode and times once all it holds is written: a mode without the owner's write
// bit would stop that, and each file written into it would change its time.
struct Pending {
    std::vector<std::string> parts;
    mode_t mode;
    std::optional<std::array<timespec, 2>> times;
};

Problem finish_folders(int root, std::vector<Pending>& folders) {
    // The deepest first: a folder's mode may close the way into it. Of a folder named twice, the later entry holds.
    std::stable_sort(
        folders.begin(), folders.end(), [](const Pending& a, const Pending& b) { return a.parts > b.parts; });
    for (const auto& folder : folders) {
        const std::string shown = joined(folder.parts, folder.parts.size());
        const Descriptor parent = folder_at(root, folder.parts, folder.parts.size() - 1);
        const Descriptor opened(parent.get() < 0
                ? -1
                : ::openat(parent.get(), folder.parts.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (opened.get() < 0 || ::fchmod(opened.get(), folder.mode) != 0
            || (folder.times && ::futimens(opened.get(), folder.times->data()) != 0))
            return shown + ": " + system_text(errno);
    }
    return std::nullopt;
}

// Writes the content of the entry just read into the new file `name` in `folder`, block by block at its offsets (holes
// stay holes), counting its extent in `unpacked` within `limits`.
Problem write_entry(archive* in, int folder, const std::string& name, archive_entry* entry, const Limits& limits,
    std::uint64_t& unpacked) {
    const Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return system_text(errno);
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    std::uint64_t extent = 0; // how far this file reaches, holes included
    int read = ARCHIVE_OK;
    while ((read = archive_read_data_block(in, &block, &size, &offset)) == ARCHIVE_OK) {
        const auto start = static_cast<std::uint64_t>(std::max<la_int64_t>(offset, 0));
        if (start > limits.bytes || size > limits.bytes - start)
            return too_large(limits);
        extent = std::max<std::uint64_t>(extent, start + size);
        if (extent > limits.bytes - unpacked)
            return too_large(limits);
        for (std::size_t done = 0; done < size;) {
            const auto written = ::pwrite(
                file.get(), static_cast<const char*>(block) + done, size - done, static_cast<off_t>(start + done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return system_text(errno);
            done += static_cast<std::size_t>(written);
        }
    }
    if (read != ARCHIVE_EOF)
        return archive_text(in);
    unpacked += extent;
    // No set-id bits, and nothing that others may change.
    if (::fchmod(file.get(), archive_entry_perm(entry) & 0755) != 0)
        return system_text(errno);
    if (const auto times = times_of(entry); times && ::futimens(file.get(), times->data()) != 0)
        return system_text(errno);
    return std::nullopt;
}

// Writes `bytes` to the new file `name` in the folder open at `folder`.
Problem write_file(int folder, const std::string& name, std::string_view bytes) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return system_text(errno);
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return system_text(error);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (::close(fd) != 0)
        return system_text(errno);
    return std::nullopt;
}

// Whether the folder held is this user's own and holds nothing: the one just made, not another put at its name.
bool made_here(const database::Folder& held) {
    struct stat status { };
    if (::fstat(held.descriptor(), &status) != 0 || status.st_uid != ::geteuid())
        return false;
    const auto names = database::names_in(held.descriptor(), ".");
    return names && names->empty();
}

// Moves `from` in one folder to `to` in another, never over whatever stands at `to`.
Problem move(const database::Folder& from_folder, const std::string& from, const database::Folder& to_folder,
    const std::string& to) {
    if (auto moved = database::move_in(from_folder.descriptor(), from, to_folder.descriptor(), to); !moved)
        return moved.error().message;
    return std::nullopt;
}

} // namespace

namespace testing {

[[gnu::weak]] void staging_made(const fs::path&) {
}

[[gnu::weak]] void staging_held(const fs::path&) {
}

} // namespace testing

std::optional<fs::path> bundle_of(const fs::path& executable) {
    if (executable.filename() != "brindlow")
        return std::nullopt;
    const auto macos = executable.parent_path();
    if (macos.filename() != "MacOS")
        return std::nullopt;
    const auto contents = macos.parent_path();
    if (contents.filename() != "Contents")
        return std::nullopt;
    const auto bundle = contents.parent_path();
    if (bundle.extension() != ".app" || bundle.stem().empty() || !bundle.has_parent_path())
        return std::nullopt;
    return bundle;
}

std::optional<fs::path> installed() {
    std::error_code error;
    const auto executable = fs::read_symlink("/proc/self/exe", error);
    if (error)
        app::fatal("Failed to get the path of the app");
    return bundle_of(executable);
}

Problem remove(const fs::path& folder) {
    // All that `replace` writes there: a folder of the user's own at the name is not taken for a leftover.
    const database::Removal leftover { {}, false, S_IFDIR, { { archive_name, unpacked_name, old_name } } };
    if (auto removed = database::remove_if_there(folder.string(), leftover); !removed)
        return "remove " + folder.string() + ": " + removed.error().message;
    return std::nullopt;
}

Problem extract(std::string_view bytes, const database::Folder& staging, Limits limits) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    if (!in)
        return "cannot start the archive reader";
    // The seekable reader takes permission bits from the central directory; the streaming one cannot.
    archive_read_support_format_zip_seekable(in.get());
    if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return archive_text(in.get());

    // Everything is made through the folder held, each name anew: nothing that stands is written into or replaced.
    const int root = staging.descriptor();
    Made made;
    std::vector<Pending> folders;
    archive_entry* entry = nullptr;
    std::size_t entries = 0;
    std::uint64_t unpacked = 0;
    while (true) {
        const int next = archive_read_next_header(in.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN)
            return archive_text(in.get());
        if (++entries > limits.entries)
            return "more than " + std::to_string(limits.entries) + " entries";
        const char* name = archive_entry_pathname(entry);
        const std::string shown = name ? name : "(unnamed)";
        const auto relative = inside(name);
        if (!relative)
            return shown + ": names outside the folder are refused";
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return shown + ": only files, folders and links are unpacked";
        const auto parts = parts_of(*relative);
        if (parts.empty()) {
            if (type == AE_IFDIR)
                continue;
            return shown + ": names outside the folder are refused";
        }
        const char* hardlink = archive_entry_hardlink(entry);
        std::vector<std::string> target;
        if (hardlink) {
            const auto inside_target = inside(hardlink);
            target = inside_target ? parts_of(*inside_target) : std::vector<std::string>();
            if (target.empty())
                return shown + ": links that lead out of the folder are refused";
        }
        if (type == AE_IFLNK && !hardlink && !link_stays_inside(root, parts, archive_entry_symlink(entry)))
            return shown + ": links that lead out of the folder are refused";

        const Descriptor folder = folder_at(root, parts, parts.size() - 1, &made);
        if (folder.get() < 0)
            return shown + ": " + system_text(errno);
        const std::string key = joined(parts, parts.size());
        const char* leaf = parts.back().c_str();
        // A folder may be named again; anything else only once.
        if (const auto earlier = made.find(key);
            earlier != made.end() && (type != AE_IFDIR || hardlink || earlier->second != S_IFDIR))
            return shown + ": the archive holds this name twice";
        int error = 0;
        if (hardlink) {
            const Descriptor from = folder_at(root, target, target.size() - 1);
            if (from.get() < 0 || ::linkat(from.get(), target.back().c_str(), folder.get(), leaf, 0) != 0)
                error = errno;
        } else if (type == AE_IFDIR) {
            if (::mkdirat(folder.get(), leaf, 0755) != 0)
                error = errno;
            // A folder that this archive made already, as another's parent or by an entry of its own.
            if (error == EEXIST && made.contains(key))
                error = 0;
            if (!error)
                folders.push_back({ parts, static_cast<mode_t>(archive_entry_perm(entry) & 0755), times_of(entry) });
        } else if (type == AE_IFLNK) {
            const char* link = archive_entry_symlink(entry);
            if (::symlinkat(link, folder.get(), leaf) != 0)
                error = errno;
            const auto times = times_of(entry);
            if (!error && times && ::utimensat(folder.get(), leaf, times->data(), AT_SYMLINK_NOFOLLOW) != 0)
                error = errno;
        } else if (auto problem = write_entry(in.get(), folder.get(), parts.back(), entry, limits, unpacked)) {
            return shown + ": " + *problem;
        }
        if (error)
            return shown + ": " + system_text(error);
        made.emplace(key, type == AE_IFDIR ? S_IFDIR : type == AE_IFLNK ? S_IFLNK : S_IFREG);
    }
    std::vector<std::string> at;
    if (auto problem = settle(root, at, root, staging.path()))
        return problem;
    return finish_folders(root, folders);
}

Result<Replaced> replace(const fs::path& bundle, const std::string& version, std::string_view archive) {
    const auto parent = bundle.parent_path();
    const std::string bundle_name = bundle.filename().string();
    const std::string staging_name = ".Brindlow-" + version;
    const auto staging = parent / staging_name;
    const auto archive_path = staging / archive_name;
    const auto unpacked = staging / unpacked_name;
    const auto old = staging / old_name;

    // Every move and removal below lands in the folders held, wherever their names lead by then.
    const database::Folder beside(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), parent.string());
    if (beside.descriptor() < 0)
        return Failure { "open " + parent.string() + ": " + system_text(errno) };
    // A leftover of an earlier attempt.
    if (auto problem = update::remove(staging))
        return Failure { *problem };
    if (::mkdirat(beside.descriptor(), staging_name.c_str(), 0755) != 0)
        return Failure { "create " + staging.string() + ": " + system_text(errno) };
    testing::staging_made(staging);
    const database::Folder held(
        ::openat(beside.descriptor(), staging_name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
        staging.string());
    const auto made = database::identity_of(held.descriptor());
    if (!made)
        return Failure { "open " + staging.string() + ": " + system_text(errno) };
    // Everything below lands in the folder held: another put at its name meanwhile would be written into, and in the
    // end removed as the one made here.
    if (!made_here(held))
        return Failure { "create " + staging.string() + ": another folder stands there" };
    testing::staging_held(staging);
    if (auto problem = write_file(held.descriptor(), archive_path.filename().string(), archive))
        return Failure { "write " + archive_path.string() + ": " + *problem };
    if (auto problem = extract(archive, held))
        return Failure { "unpack " + archive_path.string() + ": " + *problem };
    if (auto problem = move(beside, bundle_name, held, old.filename().string()))
        return Failure { "move " + bundle.string() + " away: " + *problem };
    if (auto problem = move(held, unpacked.filename().string(), beside, bundle_name)) {
        const auto restore = move(held, old.filename().string(), beside, bundle_name);
        const std::string restored = restore ? "no, moving " + old.string() + " back failed: " + *restore
                                             : "yes, the old bundle is back in place";
        return Failure { "move " + unpacked.string() + " into place: " + *problem + ", restored: " + restored };
    }
    // The new bundle is in place: a leftover staging folder is worth a note, not a failed update. Only the folder made
    // here goes: another put at its name meanwhile stays.
    if (auto removed = beside.remove(staging_name, database::Removal { *made }); !removed)
        return Replaced { "remove " + staging.string() + ": " + removed.error().message };
    return Replaced { std::nullopt };
}

Problem launch(const fs::path& bundle) {
    const auto executable = bundle / "Contents" / "MacOS" / "brindlow";
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : { SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD })
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::string path = executable.string();
    char* arguments[] = { path.data(), nullptr };
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return system_text(error);
    return std::nullopt;
}

} // namespace update
