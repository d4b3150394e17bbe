#pragma once

// The download of an offered version: its signature, then its archive with progress in whole percent, and
// the check that the archive is signed by the built-in key as exactly this product and version.

#include "app/src/update/release.h"
#include "app/src/update/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace update {

// The archive is held in memory whole; this bounds it.
inline constexpr std::size_t archive_limit = 524'288'000;

// "Brindlow-{version}.zip".
std::string archive_name(const std::string& version);

// Whole percentages of a download: a new value only when the percentage changes, never past 100, nothing
// without a stated length greater than 0.
class Percent {
public:
    std::optional<float> after(std::size_t received, std::optional<std::uint64_t> length);

private:
    int m_last = 0;
};

struct Downloaded {
    std::string archive;
    bool stopped = false; // `show` refused a progress value: the caller ends quietly
};

// Fetches, then verifies; `show` gets each new progress value and returns false once nothing can be shown.
// The archive's bytes, or a message naming the failed step.
Result<Downloaded> download(
    const Settings& settings, const std::string& version, const std::function<bool(float)>& show);

} // namespace update
