#pragma once

// The bundle on disk: finding it, unpacking a verified archive beside it, swapping it in, starting it.

#include "app/src/update/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The bundle that holds `executable` as "X.app/Contents/MacOS/brindlow", else none.
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& executable);

// The bundle the running program was started from (/proc/self/exe), else none; fatal "Failed to get the path
// of the app" when the system does not say.
std::optional<std::filesystem::path> installed();

// Removes the folder with its content; a missing folder counts as removed. Else "remove {}: {}".
Problem remove(const std::filesystem::path& folder);

// Unpacks the zip archive into `staging`, keeping permission bits (without set-id) and links; refuses
// absolute names, "..", links that lead out of `staging`, and device nodes, fifos and sockets.
Problem extract(std::string_view archive, const std::filesystem::path& staging);

// How a swap ended: the new bundle is in place; a note when the staging folder could not be removed.
struct Replaced {
    std::optional<std::string> note;
};

// Unpacks the archive into ".Brindlow-{version}" beside the bundle and swaps the new bundle in, putting the
// old one back when the swap fails halfway.
Result<Replaced> replace(const std::filesystem::path& bundle, const std::string& version, std::string_view archive);

// Starts "{bundle}/Contents/MacOS/brindlow" detached: own session, stdin from /dev/null. None when it
// started, else the system's reason.
Problem launch(const std::filesystem::path& bundle);

} // namespace update
