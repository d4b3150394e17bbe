#pragma once

// The updater's HTTP GET over libcurl: one handle per request, proxies from the environment, peer and host
// verification on, http and https only, statuses of 400 and above reported as failures.

#include "app/src/curl_init.h"
#include "app/src/update/result.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace update::http {

// A stalled server must not hold the updater's thread for ever, so beyond the connect time-out every request is
// cut off once nothing has moved either way for `idle` (app::Watch); one that still moves runs to its end.
struct Timeouts {
    std::chrono::milliseconds connect { 10'000 };
    std::chrono::milliseconds idle { app::idle_limit };
};

// Text answers (the feed, a signature) are read whole up to this many bytes.
inline constexpr std::size_t text_limit = 10 * 1024 * 1024;

// The body read so far and its stated length (none when the answer does not state one). False stops the
// transfer.
using Progress = std::function<bool(std::size_t received, std::optional<std::uint64_t> length)>;

struct Body {
    std::string bytes;
    bool stopped = false; // the progress callback stopped the transfer
};

// GET url; the whole body as UTF-8 text. Errors read "{url}: {reason}". Once `cancel` is set, the request is cut
// off within about a second and fails.
Result<std::string> text(const std::string& url, const Timeouts& timeouts, const std::atomic<bool>* cancel = nullptr);

// GET url; the body in chunks of at most 64 KiB up to `limit` bytes, `progress` called after each chunk. Once
// `cancel` is set, the request is cut off within about a second and fails.
Result<Body> body(const std::string& url, std::size_t limit, const Timeouts& timeouts, const Progress& progress,
    const std::atomic<bool>* cancel = nullptr);

// Whether bytes are well-formed UTF-8.
bool utf8(std::string_view bytes);

} // namespace update::http
