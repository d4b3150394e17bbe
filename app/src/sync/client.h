#pragma once

// The one place that speaks HTTP to the sync server: builds each request, sends it through one libcurl
// handle, turns the outcome into the decoded answer or a sync::Error, and keeps the session's two tokens.

#include "app/src/curl_init.h"
#include "shared/json.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace app::sync {

// Why a request failed.
struct Error {
    enum class Kind {
        Unauthorized, // no session: no refresh token, or the server rejected it (both tokens are gone)
        Status, // the server answered 400..599, or with a body that does not decode (then any status)
        Network, // anything else: connection, TLS, time-out, proxy, a body that cannot be read
    };

    Kind kind = Kind::Network;
    std::uint16_t code = 0; // the HTTP status, for Status only

    static Error unauthorized() { return { Kind::Unauthorized, 0 }; }
    static Error status(std::uint16_t code) { return { Kind::Status, code }; }
    static Error network() { return { Kind::Network, 0 }; }

    bool operator==(const Error&) const = default;
};

// "Unauthorized", "Network" or "Status(503)": the only error text that may reach standard error.
std::string debug_text(const Error& error);

// The answer of a request without a value.
using Nothing = std::monostate;

// A decoded answer or the Error that prevented it.
template <class T> class Outcome {
public:
    Outcome(T value)
        : state(std::in_place_index<0>, std::move(value)) { }
    Outcome(Error error)
        : state(std::in_place_index<1>, error) { }

    explicit operator bool() const { return state.index() == 0; }
    T& value() & { return std::get<0>(state); }
    const T& value() const& { return std::get<0>(state); }
    T&& value() && { return std::get<0>(std::move(state)); }
    const Error& error() const { return std::get<1>(state); }

private:
    std::variant<T, Error> state;
};

// The address unchanged when it contains "://", otherwise "https://" in front of it.
std::string url(std::string_view address);

// The User-Agent header value.
std::string user_agent();

// Whether a request may go to this address: https anywhere, plain http only to a loopback host
// (127.0.0.0/8, ::1, localhost), nothing else; a malformed address is refused too.
bool allowed(std::string_view address);

// The raw result of one exchange: the status and the whole body.
struct Reply {
    long status = 0;
    std::string body;
};

class Client {
public:
    // At most this many bytes of an answer are read.
    static constexpr std::size_t body_limit = 10 * 1024 * 1024;

    explicit Client(std::string base, std::optional<std::string> refresh_token = std::nullopt);
    ~Client();
    Client(Client&& other) noexcept;
    Client& operator=(Client&& other) noexcept;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Every request address is base followed by the path.
    std::string base;
    std::optional<std::string> refresh_token;
    std::optional<std::string> access_token;
    // Beyond the 10 s connect time-out an exchange is cut off only when nothing has moved either way for this
    // long (app::Watch), so that a stalled server cannot hold the worker. One that still moves, or a server that
    // merges a large push for a while before it answers, runs to its end, such as a first sync of years of rows
    // over a slow line.
    std::chrono::milliseconds idle { app::idle_limit };
    // Once this is set (by the worker's owner at the end), no exchange begins, and a running one is cut off within
    // about a second and ends as Network; but never one whose answer the program keeps (`keeps`).
    std::shared_ptr<const std::atomic<bool>> cancel;
    // Told as an exchange whose answer the program keeps is about to begin (false refuses it, as the owner's close has
    // begun) and as it has ended: settled, where its answer came and reads, or its request never left; otherwise the
    // server may have acted on a request whose answer the program never had. The owner's close waits for such an
    // exchange rather than cut it.
    struct Keeping {
        std::function<bool()> begins;
        std::function<void(bool settled)> ended;
    };
    Keeping keeping;
    // Told of each new refresh token a refresh answer brings, before any further request: the server takes the
    // old one no more, so it must be kept before the job goes on.
    std::function<void(const std::string&)> rotated;

    // One exchange: no retry, no refresh, no change to the tokens.
    template <class Answer, class Body>
    Outcome<Answer> send(
        std::string_view method, std::string_view path, const std::optional<std::string>& token, const Body* body);

    // A request before a session exists (sign-in, registration, reset): without token, a 401 stays Status(401).
    template <class Answer, class Body = Nothing>
    Outcome<Answer> public_call(std::string_view method, std::string_view path, const Body* body = nullptr) {
        return send<Answer>(method, path, std::nullopt, body);
    }

    // The authorized request: fetches an access token first when none is held; after a 401 one refresh and one
    // retry; a second 401 ends the session as Unauthorized.
    template <class Answer, class Body = Nothing>
    Outcome<Answer> call(std::string_view method, std::string_view path, const Body* body = nullptr);

    // Exchanges the refresh token for a new pair; a 401 forgets both tokens (Unauthorized), any other failure
    // keeps them.
    Outcome<Nothing> refresh();

    // Forgets both tokens.
    void sign_out();

    // Stores the two tokens of a sign-in or refresh answer.
    void keep(const shared::auth::Tokens& tokens);

    // Whether the program keeps the answer of this request whatever the close: it changes the session the program
    // stores (a refresh, each sign-in, the account's deletion), and the server may have acted on it as soon as it has
    // the request. A cut would throw the answer away, or close the connection with the server's change made.
    static bool keeps(std::string_view method, std::string_view path);

private:
    Outcome<Reply> exchange(std::string_view method, std::string_view path, const std::optional<std::string>& token,
        const std::optional<std::string>& body);

    // Tells `keeping` of one exchange whose answer the program keeps as it ends.
    struct Kept {
        const Keeping* keeping = nullptr;
        bool settled = true;
        ~Kept() {
            if (keeping && keeping->ended)
                keeping->ended(settled);
        }
    };

    void* m_handle = nullptr; // the libcurl easy handle, kept for connection reuse
    bool m_sent = false; // whether the last exchange's request left, whole or in part
    // Outlives the handle, whose kept connections close their sockets through it.
    std::unique_ptr<app::Watch> m_watch;
};

namespace detail {

// Whether the text is the JSON value null (blanks around it allowed).
bool null_json(std::string_view text);

// One line on standard error for each received record left out, naming it: this device never holds that row.
void tell_left_out(const std::vector<shared::LeftOut>& left_out);

template <class Answer> Outcome<Answer> decode(const Reply& reply) {
    auto status = static_cast<std::uint16_t>(reply.status);
    std::string_view text = reply.body.empty() ? std::string_view("null") : std::string_view(reply.body);
    if constexpr (std::is_same_v<Answer, Nothing>) {
        if (!null_json(text))
            return Error::status(status);
        return Nothing {};
    } else {
        std::vector<shared::LeftOut> left_out;
        auto decoded = shared::from_json<Answer>(text, nullptr, &left_out);
        if (!decoded)
            return Error::status(status);
        tell_left_out(left_out);
        return std::move(*decoded);
    }
}

} // namespace detail

template <class Answer, class Body>
Outcome<Answer> Client::send(
    std::string_view method, std::string_view path, const std::optional<std::string>& token, const Body* body) {
    std::optional<std::string> json;
    if constexpr (!std::is_same_v<Body, Nothing>) {
        if (body)
            json = shared::to_json(*body);
    }
    Kept kept;
    if (keeps(method, path)) {
        if (keeping.begins && !keeping.begins())
            return Error::network();
        kept.keeping = &keeping;
    }
    auto reply = exchange(method, path, token, json);
    if (!reply) {
        // A status is the server's answer; anything else after the request left may have followed what it did.
        kept.settled = reply.error().kind == Error::Kind::Status || !m_sent;
        return reply.error();
    }
    auto decoded = detail::decode<Answer>(reply.value());
    kept.settled = bool(decoded);
    return decoded;
}

template <class Answer, class Body>
Outcome<Answer> Client::call(std::string_view method, std::string_view path, const Body* body) {
    if (!access_token) {
        if (auto refreshed = refresh(); !refreshed)
            return refreshed.error();
    }
    auto first = send<Answer>(method, path, access_token, body);
    if (first || first.error() != Error::status(401))
        return first;
    if (auto refreshed = refresh(); !refreshed)
        return refreshed.error();
    auto second = send<Answer>(method, path, access_token, body);
    if (!second && second.error() == Error::status(401)) {
        sign_out();
        return Error::unauthorized();
    }
    return second;
}

} // namespace app::sync
