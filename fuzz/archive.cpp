// The updater's unpacking of a release archive, on zip archives made in memory from the input: files, folders and
// links with names and targets built from a few parts (so that "..", "." and chains of links come up often), any
// permission bits, and any file type written into the central directory. The input's first byte may instead ask
// for the rest to be taken as the archive itself. Whether the unpacking succeeds or not, nothing outside the staging
// folder may change, and nothing inside it may be other than a file, a folder or a link, or keep set-id bits.

#include "fuzz/fuzz.h"

#include "app/src/database/location.h"
#include "app/src/update/install.h"
#include "tests/update/zip.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t most_entries = 8;

// How deep the staging folder lies in the watched tree: deeper than any climb an input can make (up to three ".."
// in each entry's name and in each link's target), so that a write that escapes lands where it is seen.
constexpr std::size_t depth = 3 * (most_entries + 1);

// A folder of its own for this process, removed at exit, with the staging folder at the bottom of a chain of
// folders. Each level holds a file and a link that an escaping write would replace, and folders named as the
// generated names are, so that an escape through "../a" finds its way.
struct Tree {
    fs::path root;
    fs::path staging;
    // The staging folder held, as the updater holds it.
    database::Folder held;
    Tree() {
        std::string name = (fs::temp_directory_path() / "brindlow-archive-fuzz-XXXXXX").string();
        fuzz::require(::mkdtemp(name.data()) != nullptr, "a temporary folder is made");
        root = fs::canonical(name);
        auto level = root;
        for (std::size_t i = 0; i < depth; ++i) {
            std::ofstream(level / "x") << "sentinel " << i;
            fs::create_symlink("x", level / "Brindlow.app");
            level /= i % 2 == 0 ? "a" : "b";
            fs::create_directory(level);
        }
        staging = level / "staging";
        fs::create_directory(staging);
        held = database::Folder(::open(staging.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), staging.string());
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

const Tree& tree() {
    static const Tree made;
    return made;
}

std::string part(FuzzedDataProvider& in) {
    static const char* const common[] = { "a", "b", "x", "Brindlow.app", ".", "..", "" };
    const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, std::size(common));
    return pick < std::size(common) ? common[pick] : in.ConsumeRandomLengthString(8);
}

// One to three parts joined by "/", sometimes with a trailing "/", and sometimes absolute: then it starts at the top
// of the watched tree, so that a write through it would be seen rather than land elsewhere on this machine.
std::string path(FuzzedDataProvider& in) {
    std::string out = in.ConsumeIntegralInRange(0, 7) == 0 ? tree().root.string() + "/" : "";
    const auto parts = in.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < parts; ++i) {
        if (i > 0)
            out += '/';
        out += part(in);
    }
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        out += '/';
    return out;
}

std::string archive_of(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return in.ConsumeRemainingBytesAsString();
    std::vector<support::Entry> entries(in.ConsumeIntegralInRange<std::size_t>(1, most_entries));
    // Any file type and mode, written over the central directory's.
    std::vector<std::pair<std::string, unsigned>> modes;
    for (auto& e : entries) {
        e.name = path(in);
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            e.kind = support::Entry::Kind::File;
            e.content = in.ConsumeRandomLengthString(32);
            break;
        case 1:
            e.kind = support::Entry::Kind::Folder;
            break;
        default:
            e.kind = support::Entry::Kind::Link;
            e.content = path(in);
        }
        e.mode = in.ConsumeIntegral<std::uint16_t>() & 07777;
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            modes.emplace_back(e.name, in.ConsumeIntegral<std::uint16_t>());
    }
    // The writer refuses some names, and libarchive may store a name otherwise than given: such an input makes
    // no archive, or keeps the mode the writer chose.
    std::string archive;
    try {
        archive = support::zip(entries);
    } catch (const std::runtime_error&) {
        return {};
    }
    for (const auto& [name, mode] : modes) {
        try {
            archive = support::with_mode(archive, name, mode);
        } catch (const std::runtime_error&) {
        }
    }
    return archive;
}

bool within(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Small enough that the input reaches them.
constexpr update::Limits limits { 256, 6 };

// Everything in the tree but the staging folder, each by its path with what lstat reports that any change to it would
// change: a write or a new link moves its change time, a replacement its inode (the time of the last access aside).
std::map<fs::path, std::string> outside(const Tree& tree) {
    std::map<fs::path, std::string> found;
    for (auto walk = fs::recursive_directory_iterator(tree.root); walk != fs::recursive_directory_iterator(); ++walk) {
        const auto& path = walk->path();
        if (path == tree.staging) {
            walk.disable_recursion_pending();
            continue;
        }
        struct stat status { };
        fuzz::require(::lstat(path.c_str(), &status) == 0, "the watched tree can be read");
        found[path] = std::to_string(status.st_mode) + ' ' + std::to_string(status.st_ino) + ' '
            + std::to_string(status.st_nlink) + ' ' + std::to_string(status.st_size) + ' '
            + std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec) + ' '
            + std::to_string(status.st_ctim.tv_sec) + '.' + std::to_string(status.st_ctim.tv_nsec);
    }
    return found;
}

// What an unpacking leaves. A failed one may leave anything inside the staging folder, which is never moved into
// place; a successful one is the bundle: within the limits, without group or other write bits, and every link
// leads inside the top-level folder that holds it, since only that folder is moved into place.
void check(const fs::path& staging, bool unpacked) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(staging)) {
        const auto status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            if (!unpacked)
                continue;
            std::error_code error;
            const auto target = fs::weakly_canonical(entry.path(), error);
            const auto top = staging / *entry.path().lexically_relative(staging).begin();
            // A loop of links leads nowhere; anything else must end inside.
            fuzz::require(error || within(target, top), "every unpacked link leads inside its top-level folder");
            continue;
        }
        fuzz::require(fs::is_regular_file(status) || fs::is_directory(status),
            "only files, folders and links are unpacked");
        const auto perms = status.permissions();
        fuzz::require((perms & (fs::perms::set_uid | fs::perms::set_gid)) == fs::perms::none,
            "unpacked files have no set-id bits");
        if (!unpacked)
            continue;
        fuzz::require((perms & (fs::perms::group_write | fs::perms::others_write)) == fs::perms::none,
            "unpacked files and folders have no group or other write bits");
        if (fs::is_regular_file(status))
            bytes += fs::file_size(entry.path());
    }
    fuzz::require(!unpacked || bytes <= limits.bytes, "an unpacked archive stays within the limit of bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& watched = tree();
    static const auto before = outside(watched);
    FuzzedDataProvider in(data, size);
    const auto archive = archive_of(in);

    const auto& staging = watched.staging;
    const bool unpacked = !update::extract(archive, watched.held, limits);
    // Unpacked folders may lack read, write or search permission: give it back to walk and remove them.
    for (const auto& entry : fs::recursive_directory_iterator(staging))
        if (fs::is_directory(entry.symlink_status()))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fuzz::require(outside(watched) == before, "nothing outside the staging folder changes");
    check(staging, unpacked);
    // The staging folder itself stays, so that its parent does not change from one input to the next.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(staging))
        if (fs::remove_all(entry.path(), error); error)
            break;
    fuzz::require(!error, "the staging folder is emptied");
    return 0;
}
