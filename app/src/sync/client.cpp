/*
 * Carries sync requests over libcurl and sorts what comes back into a `Reply`, a status error or a
 * network error. `exchange` checks the cancel flag, the address and the token before it sends,
 * then sets up the handle from scratch and runs the transfer. `refresh` trades the refresh token
 * for new ones through `send`, stores them with `keep` and then tells `rotated`. The handle is
 * made on the first request and reused by later ones, so requests of one client must not overlap.
 */
#include "app/src/sync/client.h"

#include "app/src/curl_init.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <curl/curl.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace app::sync {

namespace {

constexpr const char* ca_bundle = "/etc/ssl/certs/ca-certificates.crt";

// The public roots, read once; empty when the file is missing, and libcurl then uses its own default. Read on the
// worker's thread, which is no thread of Qt's: plain C++.
const std::string& ca_certificates() {
    // The result of the first read stays for the life of the process, even when the file was
    // missing. `exchange` hands libcurl a pointer into this string without a copy, so it must not
    // change or go away.
    static const std::string certificates = [] {
        std::ifstream file(ca_bundle, std::ios::binary);
        if (!file)
            return std::string();
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return certificates;
}

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using List = std::unique_ptr<curl_slist, ListFree>;

// libcurl allocates the text, which has to go back through `curl_free`. A missing part and a
// failed call both give an empty string, which `allowed` turns down as a scheme and `loopback` as
// a host.
std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text)
        return {};
    std::string value(text);
    curl_free(text);
    return value;
}

Url parse(std::string_view address) {
    Url url(curl_url());
    if (!url)
        return nullptr;
    std::string text(address);
    // With no flags set, libcurl refuses text that has no scheme instead of guessing one, which is
    // why `url` puts one in front.
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return nullptr;
    return url;
}

// Only `a` is folded, so `b` must already be lower case. Folding covers ASCII letters alone and
// does not depend on the locale.
bool lower_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// Goes by the text of the host and looks up no names. libcurl gives an IPv6 host with its
// brackets, hence the form compared here.
bool loopback(const std::string& host) {
    if (lower_equal(host, "localhost") || host == "[::1]")
        return true;
    in_addr v4 {};
    if (inet_pton(AF_INET, host.c_str(), &v4) != 1)
        return false;
    return (ntohl(v4.s_addr) >> 24) == 127;
}

// Plain http is accepted only towards this machine, because the requests carry tokens that would
// otherwise cross the network unencrypted.
bool allowed(CURLU* url) {
    auto scheme = part(url, CURLUPART_SCHEME);
    if (lower_equal(scheme, "https"))
        return true;
    return lower_equal(scheme, "http") && loopback(part(url, CURLUPART_HOST));
}

// A header value may not hold control characters: a token with a line break would add headers.
bool header_safe(std::string_view value) {
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            point = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            point = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at `i + extra`, so a sequence cut off by the end of the
        // text is refused before the loop reads past it.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        static constexpr char32_t least[] = { 0, 0x80, 0x800, 0x10000 };
        // Refuses a value written in more bytes than it needs, a surrogate half and anything
        // beyond Unicode's range. The bytes C0 AF, for instance, decode to 0x2F, which is below
        // the 0x80 that two bytes must reach.
        if (point < least[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

struct Sink {
    std::string body;
    bool over = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    // Checked before appending, so the body stays within the limit. Returning 0 for a non-empty
    // block makes libcurl abort the transfer, and `exchange` then reports a network error.
    if (sink->body.size() + n > Client::body_limit) {
        sink->over = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

} // namespace

std::string debug_text(const Error& error) {
    switch (error.kind) {
    case Error::Kind::Unauthorized:
        return "Unauthorized";
    case Error::Kind::Status:
        return "Status(" + std::to_string(error.code) + ")";
    case Error::Kind::Network:
        break;
    }
    return "Network";
}

std::string url(std::string_view address) {
    if (address.find("://") != std::string_view::npos)
        return std::string(address);
    return "https://" + std::string(address);
}

std::string user_agent() {
    return "Brindlow/0.18.1 (Macintosh; Intel Mac OS X)";
}

// Applies the same rule as `exchange`, so an address can be checked before a request is made with
// it.
bool allowed(std::string_view address) {
    auto parsed = parse(address);
    return parsed && allowed(parsed.get());
}

namespace detail {

bool null_json(std::string_view text) {
    // Exceptions are switched off here: broken text gives a discarded value, which is told apart
    // from a real `null` below.
    auto value = nlohmann::json::parse(text, nullptr, false);
    return !value.is_discarded() && value.is_null();
}

void tell_left_out(const std::vector<shared::LeftOut>& left_out) {
    using Why = shared::LeftOut::Why;
    for (const auto& row : left_out) {
        const std::string list = row.list.empty() ? std::string() : " of " + row.list;
        // Every reason other than the two tested for reads as an invalid time, so a new `Why`
        // value needs its own case here.
        const char* why = row.why == Why::beyond_years ? "lies beyond the years 0000 to 9999"
            : row.why == Why::not_a_day                ? "is not a valid day"
                                                       : "is not a valid time";
        std::fprintf(stderr, "Sync left out the received row %s%s: its %s %s %s\n", row.id.c_str(), list.c_str(),
            row.key.c_str(), row.value.c_str(), why);
    }
}

} // namespace detail

Client::Client(std::string base, std::optional<std::string> refresh_token)
    : base(std::move(base))
    , refresh_token(std::move(refresh_token)) {
}

// The handle is null until the first request. It is cleaned up in the body, before the members go,
// so the watch armed on it is still there while libcurl closes down.
Client::~Client() {
    if (m_handle)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

// Taking the handle out of `other` leaves a single owner; otherwise both destructors would clean
// it up. The watch is allocated apart from the client, so it keeps its address when the client
// moves.
Client::Client(Client&& other) noexcept
    : base(std::move(other.base))
    , refresh_token(std::move(other.refresh_token))
    , access_token(std::move(other.access_token))
    , idle(other.idle)
    , cancel(std::move(other.cancel))
    , keeping(std::move(other.keeping))
    , rotated(std::move(other.rotated))
    , m_handle(std::exchange(other.m_handle, nullptr))
    , m_watch(std::move(other.m_watch)) {
}

Client& Client::operator=(Client&& other) noexcept {
    // Without this test, assigning a client to itself would clean up the handle it goes on using.
    // The old handle goes before the old watch, as in the destructor.
    if (this != &other) {
        if (m_handle)
            curl_easy_cleanup(static_cast<CURL*>(m_handle));
        base = std::move(other.base);
        refresh_token = std::move(other.refresh_token);
        access_token = std::move(other.access_token);
        idle = other.idle;
        cancel = std::move(other.cancel);
        keeping = std::move(other.keeping);
        rotated = std::move(other.rotated);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_watch = std::move(other.m_watch);
    }
    return *this;
}

Outcome<Nothing> Client::refresh() {
    if (!refresh_token)
        return Error::unauthorized();
    shared::auth::RefreshRequest request { *refresh_token };
    auto tokens = send<shared::auth::Tokens>("POST", "/auth/refresh", std::nullopt, &request);
    if (!tokens) {
        // Only a 401 means the refresh token is no longer accepted. Any other failure keeps both
        // tokens, so a later attempt can still succeed.
        if (tokens.error() == Error::status(401)) {
            sign_out();
            return Error::unauthorized();
        }
        return tokens.error();
    }
    // Has to be compared before `keep` overwrites the old token; afterwards the two would be
    // equal. `rotated` runs after `keep`, so the client already holds the new token when it is
    // called.
    const bool new_token = tokens.value().refresh_token != refresh_token;
    keep(tokens.value());
    if (new_token && rotated)
        rotated(*refresh_token);
    return Nothing {};
}

// Names the requests that `exchange` arms without the cancel flag, so that setting the flag midway
// does not reach them through the watch. A flag set before the start still stops them. Method and
// path must match exactly; a path with a query would not.
bool Client::keeps(std::string_view method, std::string_view path) {
    struct Request {
        std::string_view method, path;
    };
    static constexpr Request kept[] = {
        { "POST", "/auth/refresh" },
        { "POST", "/auth/login" },
        { "POST", "/auth/register/confirm" },
        { "DELETE", "/users/me" },
    };
    return std::any_of(std::begin(kept), std::end(kept),
        [&](const Request& request) { return request.method == method && request.path == path; });
}

void Client::sign_out() {
    refresh_token.reset();
    access_token.reset();
}

void Client::keep(const shared::auth::Tokens& tokens) {
    access_token = tokens.access_token;
    refresh_token = tokens.refresh_token;
}

Outcome<Reply> Client::exchange(std::string_view method, std::string_view path, const std::optional<std::string>& token,
    const std::optional<std::string>& body) {
    // Cleared first, so that the early returns below count as nothing sent.
    m_sent = false;
    if (cancel && cancel->load())
        return Error::network();
    // Made on the first request, on the worker's thread, so that starting the program sets up no TLS.
    if (!m_handle) {
        init_curl();
        // If this fails the handle stays null, the request ends as a network error and the next
        // one tries again.
        m_handle = curl_easy_init();
        m_watch = std::make_unique<Watch>();
    }
    auto* curl = static_cast<CURL*>(m_handle);
    if (!curl)
        return Error::network();
    // Base and path are checked as one address, the same parsed one libcurl is given below, so
    // what was checked is what gets used. This comes before any header holds the token.
    auto address = parse(base + std::string(path));
    if (!address || !allowed(address.get()))
        return Error::network();
    if (token && !header_safe(*token))
        return Error::network();

    // Clears the options of the previous request but keeps open connections for reuse, so every
    // option has to be set again below.
    curl_easy_reset(curl);
    curl_slist* raw = nullptr;
    auto add = [&](const std::string& line) { raw = curl_slist_append(raw, line.c_str()); };
    add("User-Agent: " + user_agent());
    if (token)
        add("Authorization: Bearer " + *token);
    if (body)
        add("Content-Type: application/json");
    else
        add("Content-Type:"); // an empty POST would otherwise get libcurl's form type
    // A header without a value removes libcurl's own. Otherwise a larger body could be announced
    // with `Expect: 100-continue` and held back while waiting for the server's answer.
    add("Expect:");
    List headers(raw);

    std::string verb(method);
    Sink sink;
    curl_easy_setopt(curl, CURLOPT_CURLU, address.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A redirect is not followed but comes back as a `Reply` with its 3xx status, which the caller
    // has to look at.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals, which would act on the whole process while this runs on a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (const auto& roots = ca_certificates(); !roots.empty()) {
        curl_blob blob { const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY };
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // Makes a status of 400 or more end the transfer with an error, without its body being
    // collected.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    m_watch->arm(curl, idle, keeps(method, path) ? nullptr : cancel.get());
    if (verb == "GET" && !body) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        const std::string& content = body ? *body : std::string();
        // The size must be set before `CURLOPT_COPYPOSTFIELDS`, which copies that many bytes at
        // once; otherwise it would stop at the first zero byte. Because of the copy, `content` may
        // end with this block.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, content.c_str());
        // The post fields already make this a POST; for other methods only the word in the request
        // line is replaced, and the body is still sent.
        if (verb != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }

    auto done = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    long sent = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
    // Tells a request that failed before any of it went out, such as on a refused connection, from
    // one the server may have acted on.
    m_sent = sent > 0;
    // The handle keeps pointers to these until its next reset.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);

    // Comes before the general check, since a 401 ends with `CURLE_HTTP_RETURNED_ERROR` and would
    // otherwise look like a network error, hiding from `refresh` that it must sign out.
    if ((done == CURLE_OK || done == CURLE_HTTP_RETURNED_ERROR) && status >= 400)
        return Error::status(static_cast<std::uint16_t>(std::min(status, 65535L)));
    if (done != CURLE_OK || sink.over || !valid_utf8(sink.body))
        return Error::network();
    return Reply { status, std::move(sink.body) };
}

} // namespace app::sync
