#include "app/src/update/install.h"

#include "app/src/database/location.h"
#include "app/src/fatal.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace update {

namespace fs = std::filesystem;

namespace {

std::string system_text(int error) {
    return std::error_code(error, std::system_category()).message();
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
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

// Where `target`, read from the folder `at` (parts relative to `root`), really leads, judged on what is on disk:
// followed part by part, a part that is a link on disk is replaced by its own target, so chains are followed
// as the system follows them; parts that do not exist yet are taken as written. False when the walk climbs
// below `floor` parts, meets an absolute target, or passes more than `max_link_hops` links (a loop).
bool leads_inside(const fs::path& root, std::vector<fs::path> at, const fs::path& target, std::size_t floor) {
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
        at.push_back(part);
        fs::path on_disk = root;
        for (const auto& step : at)
            on_disk /= step;
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(on_disk, error)))
            continue;
        const auto next = fs::read_symlink(on_disk, error);
        if (error || ++hops > max_link_hops || next.empty() || next.has_root_name() || next.has_root_directory())
            return false;
        at.pop_back();
        push_front(next);
    }
    return true;
}

// Whether the link at `place` (relative to `root`) with `target` leads inside the top-level folder that holds it:
// only the bundle folder is moved into place. A link at the top level has no such folder.
bool link_stays_inside(const fs::path& root, const fs::path& place, const char* target) {
    if (!target || !*target)
        return false;
    std::vector<fs::path> at;
    for (const auto& part : place.parent_path())
        if (!part.empty() && part != ".")
            at.push_back(part);
    if (at.empty())
        return false;
    return leads_inside(root, std::move(at), fs::path(target), 1);
}

// After unpacking: every link judged again on the finished tree (a later entry can change where an earlier link
// leads), and group and other write bits cleared, also on folders the reader made on its own.
Problem settle(const fs::path& staging) {
    std::error_code error;
    fs::recursive_directory_iterator walk(staging, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const auto& path = walk->path();
        const auto status = walk->symlink_status(error);
        if (error)
            break;
        const auto relative = path.lexically_relative(staging);
        if (fs::is_symlink(status)) {
            std::error_code unreadable;
            const auto target = fs::read_symlink(path, unreadable);
            if (unreadable || !link_stays_inside(staging, relative, target.c_str()))
                return relative.string() + ": links that lead out of the folder are refused";
            continue;
        }
        const auto mode = status.permissions();
        if ((mode & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
            fs::permissions(path, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, error);
        if (error)
            break;
    }
    if (error)
        return staging.string() + ": " + error.message();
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
    const int listed = ::openat(held.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(listing))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            empty = false;
    ::closedir(listing);
    return empty;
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
    if (auto removed = database::remove_if_there(folder.string(), database::Removal { {}, false, S_IFDIR }); !removed)
        return "remove " + folder.string() + ": " + removed.error().message;
    return std::nullopt;
}

Problem extract(std::string_view bytes, const fs::path& folder, Limits limits) {
    // The secure-links check looks at every part of the path, so the folder is given without any links.
    std::error_code resolved;
    const auto staging = fs::canonical(folder, resolved);
    if (resolved)
        return folder.string() + ": " + resolved.message();
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    if (!in || !out)
        return "cannot start the archive reader";
    // The seekable reader takes permission bits from the central directory; the streaming one cannot.
    archive_read_support_format_zip_seekable(in.get());
    if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return archive_text(in.get());
    archive_write_disk_set_options(out.get(),
        ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
            | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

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
        if (*relative == ".") {
            if (type == AE_IFDIR)
                continue;
            return shown + ": names outside the folder are refused";
        }
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            const auto target = inside(hardlink);
            if (!target || *target == ".")
                return shown + ": links that lead out of the folder are refused";
            archive_entry_set_hardlink(entry, (staging / *target).c_str());
        }
        if (type == AE_IFLNK && !link_stays_inside(staging, *relative, archive_entry_symlink(entry)))
            return shown + ": links that lead out of the folder are refused";
        // No set-id bits, and nothing that others may change.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        archive_entry_set_pathname(entry, (staging / *relative).c_str());

        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            return shown + ": " + archive_text(out.get());
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        std::uint64_t extent = 0; // how far this file reaches, holes included
        int read = ARCHIVE_OK;
        while ((read = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            const auto start = static_cast<std::uint64_t>(std::max<la_int64_t>(offset, 0));
            if (start > limits.bytes || size > limits.bytes - start)
                return shown + ": " + too_large(limits);
            extent = std::max<std::uint64_t>(extent, start + size);
            if (extent > limits.bytes - unpacked)
                return shown + ": " + too_large(limits);
            if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
                return shown + ": " + archive_text(out.get());
        }
        if (read != ARCHIVE_EOF)
            return shown + ": " + archive_text(in.get());
        unpacked += extent;
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            return shown + ": " + archive_text(out.get());
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN)
        return archive_text(out.get());
    return settle(staging);
}

Result<Replaced> replace(const fs::path& bundle, const std::string& version, std::string_view archive) {
    const auto parent = bundle.parent_path();
    const std::string bundle_name = bundle.filename().string();
    const std::string staging_name = ".Brindlow-" + version;
    const auto staging = parent / staging_name;
    const auto archive_path = staging / "Brindlow.zip";
    const auto unpacked = staging / "Brindlow.app";
    const auto old = staging / "Brindlow-old.app";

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
    if (auto problem = write_file(held.descriptor(), archive_path.filename().string(), archive))
        return Failure { "write " + archive_path.string() + ": " + *problem };
    if (auto problem = extract(archive, staging))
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
