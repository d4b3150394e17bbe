#pragma once

#include <atomic>
#include <curl/curl.h>

namespace app {

// Sets libcurl up once per process, on whichever thread first needs it (the sync worker, the update check):
// libcurl's global set-up reads the TLS library's configuration, which the window's start has no use for.
void init_curl();

// Cuts the handle's transfer off within about a second once `stop` is set: a worker still inside libcurl at the
// process's exit meets the TLS library's clean-up there, so its owner sets this and waits for it to end.
void cut_when(CURL* curl, const std::atomic<bool>& stop);

} // namespace app
