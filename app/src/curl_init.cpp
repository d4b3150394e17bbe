#include "app/src/curl_init.h"

#include <curl/curl.h>
#include <mutex>

namespace app {

void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace app
