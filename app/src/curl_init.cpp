#include "app/src/curl_init.h"

#include <mutex>

namespace app {

namespace {

// Called by libcurl while a transfer runs, at least about once a second: non-zero cuts it off.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop->load() ? 1 : 0;
}

} // namespace

void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void cut_when(CURL* curl, const std::atomic<bool>& stop) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

} // namespace app
