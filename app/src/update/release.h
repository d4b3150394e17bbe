#pragma once

// The release check: the feed "{site}/releases/release.json", its version, and whether it is newer than the
// running one.

#include "app/src/update/http.h"
#include "app/src/update/result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// Where releases come from, what is trusted, what runs, and how long a request may take.
struct Settings {
    std::string site; // scheme and host, no trailing "/"
    std::string public_key; // the Minisign public-key text, the only key accepted
    std::string version; // the running version
    http::Timeouts timeouts;
    // Once set (by the engine at its end), a running request is cut off within about a second and fails.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// The product's site, public key and version as built in.
Settings built_in();

// Three numbers separated by ".", each an unsigned 64-bit decimal with at most one leading "+".
std::optional<std::array<std::uint64_t, 3>> parse(std::string_view version);

// Whether `offered` parses and is greater than `current`, part by part from the left.
bool is_newer(std::string_view offered, std::string_view current);

// The `version` member of the feed's JSON object, or the reason the feed does not decode.
Result<std::string> read_release(std::string_view json);

// Fetches the feed: the offered version text when it is newer than the running one, none when not.
Result<std::optional<std::string>> newer(const Settings& settings);

} // namespace update
