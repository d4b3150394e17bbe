#pragma once

// The bundle on disk: finding it, unpacking a verified archive beside it, swapping it in, starting it.

#include "app/src/update/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace database {
class Folder;
}

namespace update {

// The bundle that holds `executable` as "X.app/Contents/MacOS/brindlow", else none.
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& executable);

// The bundle the running program was started from (/proc/self/exe), else none; fatal "Failed to get the path
// of the app" when the system does not say.
std::optional<std::filesystem::path> installed();

// Removes a leftover staging folder with its content, where it is a folder of this user's own that holds nothing at its
// top level but what `replace` writes there ("Brindlow.zip", "Brindlow.app", "Brindlow-old.app"), never through a
// link; a missing folder counts as removed. Else "remove {}: {}", and what stands there stays at its name.
Problem remove(const std::filesystem::path& folder);

// Limits of an archive: a release is a few hundred files and some tens of MiB.
inline constexpr std::uint64_t max_unpacked_bytes = std::uint64_t { 1 } << 30;
inline constexpr std::size_t max_entries = 100'000;

struct Limits {
    std::uint64_t bytes = max_unpacked_bytes; // file contents, holes included
    std::size_t entries = max_entries;
};

// Unpacks the zip archive into the folder held, `staging`, wherever its name leads by then, keeping links, modification
// times and permission bits without set-id bits or group and other write bits; refuses absolute names, "..", device
// nodes, fifos and sockets, archives beyond the limits, links at the top level, links that, followed through the other
// links, lead out of the top-level folder that holds them, a name that the archive holds twice, and anything that would
// go through a link or where something stands: nothing that stands is written into, replaced or removed.
Problem extract(std::string_view archive, const database::Folder& staging, Limits limits = {});

// How a swap ended: the new bundle is in place; a note when the staging folder could not be removed.
struct Replaced {
    std::optional<std::string> note;
};

// Unpacks the archive into ".Brindlow-{version}" beside the bundle and swaps the new bundle in, putting the
// old one back when the swap fails halfway. No move replaces what stands at its new name, and only the staging
// folder made here is removed at the end.
Result<Replaced> replace(const std::filesystem::path& bundle, const std::string& version, std::string_view archive);

namespace testing {

// Runs once the staging folder is made at `staging`, before it is held. Nothing in the program; a test defines its own
// to put another folder at its name at that moment.
void staging_made(const std::filesystem::path& staging);

// Runs once the staging folder made at `staging` is held and found to be the one made here, before anything is written
// into it. Nothing in the program; a test defines its own to move it away and put another folder at its name.
void staging_held(const std::filesystem::path& staging);

} // namespace testing

// Starts "{bundle}/Contents/MacOS/brindlow" detached: own session, stdin from /dev/null. None when it
// started, else the system's reason.
Problem launch(const std::filesystem::path& bundle);

} // namespace update
