#pragma once

namespace app {

// Sets libcurl up once per process, on whichever thread first needs it (the sync worker, the update check):
// libcurl's global set-up reads the TLS library's configuration, which the window's start has no use for.
void init_curl();

} // namespace app
