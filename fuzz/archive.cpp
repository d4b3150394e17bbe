// The updater's unpacking of a release archive, on zip archives made in memory from the input: files, folders and
// links with names and targets built from a few parts (so that "..", "." and chains of links come up often), any
// permission bits, and any file type written into the central directory. The input's first byte may instead ask
// for the rest to be taken as the archive itself. Whether the unpacking succeeds or not, nothing may appear beside
// the staging folder, and nothing inside it may be other than a file, a folder or a link, or keep set-id bits;
// when it succeeds, every link must lead inside.

#include "fuzz/fuzz.h"

#include "app/src/update/install.h"

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t most_entries = 8;

// A folder of its own for this process, removed at exit.
struct Root {
    fs::path path;
    Root() {
        std::string name = (fs::temp_directory_path() / "brindlow-archive-fuzz-XXXXXX").string();
        fuzz::require(::mkdtemp(name.data()) != nullptr, "a temporary folder is made");
        path = fs::canonical(name);
    }
    ~Root() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string part(FuzzedDataProvider& in) {
    static const char* const common[] = { "a", "b", "x", "Brindlow.app", ".", "..", "" };
    const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, std::size(common));
    return pick < std::size(common) ? common[pick] : in.ConsumeRandomLengthString(8);
}

// One to three parts joined by "/", sometimes with a leading or trailing "/".
std::string path(FuzzedDataProvider& in) {
    std::string out = in.ConsumeIntegralInRange(0, 7) == 0 ? "/" : "";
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

struct Entry {
    std::string name;
    unsigned type = AE_IFREG;
    unsigned perm = 0644;
    std::string content; // a file's bytes or a link's target
    std::optional<std::uint32_t> mode; // written over the central directory's Unix mode
};

std::string zip(const std::vector<Entry>& entries) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open2(
        a, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
            static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr, nullptr);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.perm);
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        if (e.type == AE_IFREG)
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.content.c_str());
        if (archive_write_header(a, entry) >= ARCHIVE_WARN && e.type == AE_IFREG && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);

    // The central directory records follow in entry order: "made by Unix" and the mode in the high half of the
    // external attributes.
    std::size_t at = 0;
    for (const auto& e : entries) {
        at = out.find("PK\x01\x02", at);
        if (at == std::string::npos || at + 46 > out.size())
            break;
        if (e.mode) {
            out[at + 5] = 3;
            for (int i = 0; i < 2; ++i)
                out[at + 40 + static_cast<std::size_t>(i)] = static_cast<char>((*e.mode >> (8 * i)) & 0xFF);
        }
        at += 4;
    }
    return out;
}

std::string archive_of(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return in.ConsumeRemainingBytesAsString();
    std::vector<Entry> entries(in.ConsumeIntegralInRange<std::size_t>(1, most_entries));
    for (auto& e : entries) {
        e.name = path(in);
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            e.type = AE_IFREG;
            e.content = in.ConsumeRandomLengthString(32);
            break;
        case 1:
            e.type = AE_IFDIR;
            break;
        default:
            e.type = AE_IFLNK;
            e.content = path(in);
        }
        e.perm = in.ConsumeIntegral<std::uint16_t>() & 07777;
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            e.mode = in.ConsumeIntegral<std::uint16_t>();
    }
    return zip(entries);
}

bool within(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// What an unpacking leaves. A failed one may leave anything inside the staging folder, which is never moved into
// place; a successful one is the bundle.
void check(const fs::path& root, const fs::path& staging, bool unpacked) {
    for (const auto& entry : fs::directory_iterator(root))
        fuzz::require(entry.path() == staging, "nothing is unpacked beside the staging folder");
    for (const auto& entry : fs::recursive_directory_iterator(staging)) {
        const auto status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            if (!unpacked)
                continue;
            std::error_code error;
            const auto target = fs::weakly_canonical(entry.path(), error);
            // A loop of links leads nowhere; anything else must end inside.
            fuzz::require(error || within(target, staging), "every unpacked link leads inside the staging folder");
            continue;
        }
        fuzz::require(fs::is_regular_file(status) || fs::is_directory(status),
            "only files, folders and links are unpacked");
        const auto perms = status.permissions();
        fuzz::require((perms & (fs::perms::set_uid | fs::perms::set_gid)) == fs::perms::none,
            "unpacked files have no set-id bits");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Root root;
    FuzzedDataProvider in(data, size);
    const auto archive = archive_of(in);

    const auto staging = root.path / "staging";
    fs::create_directory(staging);
    const bool unpacked = !update::extract(archive, staging);
    // Unpacked folders may lack read, write or search permission: give it back to walk and remove them.
    for (const auto& entry : fs::recursive_directory_iterator(staging))
        if (fs::is_directory(entry.symlink_status()))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    check(root.path, staging, unpacked);
    std::error_code error;
    fs::remove_all(staging, error);
    fuzz::require(!error, "the staging folder is removed");
    return 0;
}
