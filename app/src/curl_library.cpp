// The libcurl functions the program calls, standing in for libcurl itself: the library and the TLS, LDAP, SSH and
// IDN libraries it needs are opened on the first call (a sync request or a release check) rather than loaded and
// relocated at every start. Where libcurl cannot be opened the calls fail as libcurl's own do when it cannot set
// up: no handle, CURLE_FAILED_INIT.

#include "app/src/shared_library.h"

#include <cstdarg>
#include <curl/curl.h>

namespace {

template <class F> F* real(const char* name) {
    return app::library_function<F>(BRINDLOW_CURL_LIBRARY, name);
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    static auto* const call = real<decltype(curl_global_init)>("curl_global_init");
    return call ? call(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    static auto* const call = real<decltype(curl_easy_init)>("curl_easy_init");
    return call ? call() : nullptr;
}

// The value's type follows from the option's number, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static auto* const call = real<decltype(curl_easy_setopt)>("curl_easy_setopt");
    if (!call)
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, option);
    CURLcode done;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        done = call(curl, option, va_arg(values, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        done = call(curl, option, va_arg(values, curl_off_t));
    else
        // Objects, blobs and functions: each a pointer.
        done = call(curl, option, va_arg(values, void*));
    va_end(values);
    return done;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static auto* const call = real<decltype(curl_easy_getinfo)>("curl_easy_getinfo");
    if (!call)
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, info);
    const CURLcode done = call(curl, info, va_arg(values, void*));
    va_end(values);
    return done;
}

CURLcode curl_easy_perform(CURL* curl) {
    static auto* const call = real<decltype(curl_easy_perform)>("curl_easy_perform");
    return call ? call(curl) : CURLE_FAILED_INIT;
}

void curl_easy_reset(CURL* curl) {
    static auto* const call = real<decltype(curl_easy_reset)>("curl_easy_reset");
    if (call)
        call(curl);
}

void curl_easy_cleanup(CURL* curl) {
    static auto* const call = real<decltype(curl_easy_cleanup)>("curl_easy_cleanup");
    if (call)
        call(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    static auto* const call = real<decltype(curl_easy_strerror)>("curl_easy_strerror");
    return call ? call(code) : "libcurl cannot be opened";
}

curl_slist* curl_slist_append(curl_slist* list, const char* line) {
    static auto* const call = real<decltype(curl_slist_append)>("curl_slist_append");
    return call ? call(list, line) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    static auto* const call = real<decltype(curl_slist_free_all)>("curl_slist_free_all");
    if (call)
        call(list);
}

CURLU* curl_url() {
    static auto* const call = real<decltype(curl_url)>("curl_url");
    return call ? call() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    static auto* const call = real<decltype(curl_url_cleanup)>("curl_url_cleanup");
    if (call)
        call(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
    static auto* const call = real<decltype(curl_url_get)>("curl_url_get");
    return call ? call(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    static auto* const call = real<decltype(curl_url_set)>("curl_url_set");
    return call ? call(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free(void* text) {
    static auto* const call = real<decltype(curl_free)>("curl_free");
    if (call)
        call(text);
}

} // extern "C"
