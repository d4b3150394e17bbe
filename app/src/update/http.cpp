/*
 * Performs one blocking GET per call on a libcurl handle of its own and collects the answer in
 * memory. The write callback enforces the size limit and reports progress; when it aborts a
 * transfer it leaves a flag, from which the request afterwards tells a refusal by the caller from
 * an answer that is too long. The text variant also requires well-formed UTF-8, while the other
 * returns raw bytes and whether the caller stopped it.
 */
#include "app/src/update/http.h"

#include "app/src/curl_init.h"

#include <curl/curl.h>
#include <memory>

namespace update::http {

namespace {

// State shared between a request and its write callback. The handle pointer is dead once the
// request has returned, so callers read only the bytes and the stopped flag.
struct Sink {
    std::string bytes;
    std::size_t limit = 0;
    const Progress* progress = nullptr;
    CURL* curl = nullptr;
    bool too_long = false;
    bool stopped = false;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const size_t n = size * count;
    // The bytes held never exceed the limit, so this subtraction cannot wrap, as adding the chunk
    // size first might. Returning less than the chunk's size makes libcurl abort the transfer.
    if (n > sink.limit - sink.bytes.size()) {
        sink.too_long = true;
        return 0;
    }
    sink.bytes.append(data, n);
    if (sink.progress && *sink.progress) {
        // libcurl gives -1 where the length is unknown, which becomes an empty optional.
        curl_off_t stated = -1;
        curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated);
        std::optional<std::uint64_t> length;
        if (stated >= 0)
            length = static_cast<std::uint64_t>(stated);
        if (!(*sink.progress)(sink.bytes.size(), length)) {
            sink.stopped = true;
            return 0;
        }
    }
    return n;
}

struct Cleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

Result<Sink> get(const std::string& url, std::size_t limit, const Timeouts& timeouts, const Progress* progress,
    const std::atomic<bool>* cancel) {
    app::init_curl();

    app::Watch watch; // made first, so that it outlives the handle
    std::unique_ptr<CURL, Cleanup> handle(curl_easy_init());
    if (!handle)
        return Failure { url + ": cannot create an HTTP handle" };
    CURL* curl = handle.get();
    Sink sink;
    sink.limit = limit;
    sink.progress = progress;
    sink.curl = curl;
    char detail[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Release sites commonly redirect downloads; never to plain http.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Without this, the error page of a 404 would be returned as a successful body.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    watch.arm(curl, timeouts.idle, cancel);

    const CURLcode done = curl_easy_perform(curl);
    if (done == CURLE_OK)
        return sink;
    // A refusal by the progress callback also ends in a libcurl error, so it is sorted out before
    // the failures and returned as a result.
    if (sink.stopped)
        return sink;
    if (watch.idled()) {
        // Whole seconds are shown as such: 30000 gives "30 s", 1500 gives "1500 ms".
        const auto ms = timeouts.idle.count();
        const auto span = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
        return Failure { url + ": timed out: nothing moved either way for " + span };
    }
    if (sink.too_long)
        return Failure { url + ": the answer is longer than " + std::to_string(limit) + " bytes" };
    if (done == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return Failure { url + ": status code " + std::to_string(status) };
    }
    // The buffer starts out empty, so libcurl's general text for the code stands in when no detail
    // was written. A cancelled request has no message of its own and ends here too.
    return Failure { url + ": " + (detail[0] ? std::string(detail) : std::string(curl_easy_strerror(done))) };
}

} // namespace

Result<std::string> text(const std::string& url, const Timeouts& timeouts, const std::atomic<bool>* cancel) {
    auto got = get(url, text_limit, timeouts, nullptr, cancel);
    if (!got)
        return Failure { got.error() };
    if (!utf8(got->bytes))
        return Failure { url + ": the answer is not UTF-8 text" };
    return std::move(got->bytes);
}

Result<Body> body(const std::string& url, std::size_t limit, const Timeouts& timeouts, const Progress& progress,
    const std::atomic<bool>* cancel) {
    auto got = get(url, limit, timeouts, &progress, cancel);
    if (!got)
        return Failure { got.error() };
    return Body { std::move(got->bytes), got->stopped };
}

// Decodes each sequence to its code point, as the bit patterns alone would accept overlong forms
// and surrogates. E2 82 AC starts with code 2 and two bytes to follow, then grows to 0x82 and
// 0x20AC.
bool utf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the input fails here, before the loop could read past
        // it.
        if (bytes.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by the number of following bytes: the smallest code that needs that length. C0
        // 80 decodes to 0, below 0x80, and is refused as overlong; ED A0 80 decodes to 0xD800, a
        // surrogate.
        static constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace update::http
