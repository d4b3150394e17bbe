#pragma once

// A stand-in sync server on 127.0.0.1 for the tests: accounts with tokens that rotate on every refresh,
// sessions, two-factor codes, a last-writer-wins store of rows with a rising cursor, answers scripted per
// request, and a raw socket server that drops or stalls connections.

#include "shared/json.h"

#include <QUuid>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace sync_test {

// Sets an environment variable for one test and puts back what stood before afterwards.
struct Environment {
    std::string name;
    std::optional<std::string> before;

    Environment(std::string variable, const char* value)
        : name(std::move(variable)) {
        if (const char* stood = std::getenv(name.c_str()))
            before = stood;
        ::setenv(name.c_str(), value, 1);
    }
    ~Environment() {
        if (before)
            ::setenv(name.c_str(), before->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
};

// One request as the server saw it.
struct Recorded {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;

    std::string header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    bool has(const std::string& name) const { return headers.count(name) > 0; }
};

// An answer given instead of the built-in behaviour, once.
struct Scripted {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay { 0 };
    // With a piece size, the body goes out a piece at a time with `pace` before each (a slow but steady line);
    // from `stall_after` bytes on nothing more is sent while the connection is held (for at most 10 s).
    std::size_t piece = 0;
    std::chrono::milliseconds pace { 0 };
    std::optional<std::size_t> stall_after;
};

// Holds an answer until the test opens it, so that a test stages each moment of an exchange: before the answer,
// after it, or with a close in between.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex);
            opened = true;
        }
        changed.notify_all();
    }
    // Whether the server holds a request here, waiting up to `limit`.
    bool reached(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return held; });
    }
    // Whether the held answer has gone out, waiting up to `limit`.
    bool answered(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return gone; });
    }

    // The server's side: waits until opened (at most 30 s, so that a failed test ends).
    void pass() {
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return opened; });
    }
    void sent() {
        {
            std::lock_guard lock(mutex);
            gone = true;
        }
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool held = false;
    bool gone = false;
};

class Server {
public:
    static constexpr const char* register_code = "123456";
    static constexpr const char* reset_code = "654321";
    static constexpr const char* totp_code = "111222";
    static constexpr const char* totp_url
        = "otpauth://totp/Brindlow:ada@example.org?secret=JBSWY3DPEHPK3PXP&issuer=Brindlow";

    Server() {
        for (auto* method : { "GET", "POST", "PUT", "DELETE" }) {
            std::string name = method;
            auto handler = [this, name](const httplib::Request& request, httplib::Response& response) {
                handle(name, request, response);
            };
            if (name == "GET")
                http.Get(".*", handler);
            else if (name == "POST")
                http.Post(".*", handler);
            else if (name == "PUT")
                http.Put(".*", handler);
            else
                http.Delete(".*", handler);
        }
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running())
            std::this_thread::yield();
    }

    ~Server() {
        stopping = true;
        http.stop();
        thread.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    // The next request to method and path gets this answer.
    void script(const std::string& method, const std::string& path, Scripted answer) {
        std::lock_guard lock(mutex);
        scripts[method + " " + path].push_back(std::move(answer));
    }

    // The next request to method and path is handled as ever (a refresh rotates the token), but its answer waits
    // at the gate.
    void hold(const std::string& method, const std::string& path, std::shared_ptr<Gate> gate) {
        std::lock_guard lock(mutex);
        gates[method + " " + path].push_back(std::move(gate));
    }

    std::vector<Recorded> requests() {
        std::lock_guard lock(mutex);
        return recorded;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        for (const auto& request : requests())
            result.push_back(request.method + " " + request.path);
        return result;
    }
    void forget_requests() {
        std::lock_guard lock(mutex);
        recorded.clear();
    }

    void add_user(const std::string& email, const std::string& password, bool totp = false) {
        std::lock_guard lock(mutex);
        users[email] = User { password, totp };
    }

    // A session for the user, as a login would make it.
    shared::auth::Tokens session_for(const std::string& email) {
        std::lock_guard lock(mutex);
        return open_session(email);
    }

    // Every access token stops working (as after the server's expiry); refresh tokens stay valid.
    void expire_access_tokens() {
        std::lock_guard lock(mutex);
        access.clear();
    }
    // Every token stops working: the sessions are gone.
    void end_sessions() {
        std::lock_guard lock(mutex);
        access.clear();
        refresh.clear();
        sessions.clear();
    }
    bool knows_refresh(const std::string& token) {
        std::lock_guard lock(mutex);
        return refresh.count(token) > 0;
    }
    bool totp_enabled(const std::string& email) {
        std::lock_guard lock(mutex);
        return users.count(email) && users[email].totp;
    }
    bool has_user(const std::string& email) {
        std::lock_guard lock(mutex);
        return users.count(email) > 0;
    }
    std::string password_of(const std::string& email) {
        std::lock_guard lock(mutex);
        return users.count(email) ? users[email].password : std::string();
    }
    std::size_t session_count() {
        std::lock_guard lock(mutex);
        return sessions.size();
    }

    // The store's current cursor.
    std::int64_t cursor() {
        std::lock_guard lock(mutex);
        return sequence;
    }

private:
    struct User {
        std::string password;
        bool totp = false;
    };
    struct Session {
        std::string email;
        QUuid id;
    };
    template <class Row> struct Stored {
        Row row;
        std::int64_t sequence = 0;
    };

    void handle(const std::string& method, const httplib::Request& request, httplib::Response& response) {
        std::optional<Scripted> scripted;
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard lock(mutex);
            recorded.push_back({ method, request.path, request.body, request.headers });
            auto found = scripts.find(method + " " + request.path);
            if (found != scripts.end() && !found->second.empty()) {
                scripted = std::move(found->second.front());
                found->second.pop_front();
            }
            auto held = gates.find(method + " " + request.path);
            if (held != gates.end() && !held->second.empty()) {
                gate = std::move(held->second.front());
                held->second.pop_front();
            }
        }
        if (gate) {
            {
                std::lock_guard lock(mutex);
                route(method, request, response);
            }
            gate->pass();
            // What follows goes out as the handler returns.
            gate->sent();
            return;
        }
        if (scripted) {
            std::this_thread::sleep_for(scripted->delay);
            if (scripted->piece > 0)
                return paced(response, std::move(*scripted));
            answer(response, scripted->status, scripted->body);
            return;
        }
        std::lock_guard lock(mutex);
        route(method, request, response);
    }

    void paced(httplib::Response& response, Scripted scripted) {
        response.status = scripted.status;
        const auto size = scripted.body.size();
        response.set_content_provider(size, "application/json",
            [this, scripted = std::move(scripted)](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (scripted.stall_after && offset >= *scripted.stall_after) {
                    for (int wait = 0; wait < 200 && !stopping; ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return false;
                }
                std::this_thread::sleep_for(scripted.pace);
                auto n = std::min(length, scripted.piece);
                if (scripted.stall_after)
                    n = std::min(n, *scripted.stall_after - offset);
                return sink.write(scripted.body.data() + offset, n);
            });
    }

    static void answer(httplib::Response& response, int status, const std::string& body = {}) {
        response.status = status;
        if (!body.empty())
            response.set_content(body, "application/json");
    }

    shared::auth::Tokens open_session(const std::string& email) {
        auto id = QUuid::createUuid();
        sessions[id] = Session { email, id };
        return issue(id);
    }

    shared::auth::Tokens issue(const QUuid& session) {
        shared::auth::Tokens tokens { "access-" + std::to_string(++counter), "refresh-" + std::to_string(++counter) };
        access[tokens.access_token] = session;
        refresh[tokens.refresh_token] = session;
        return tokens;
    }

    // The session of a valid bearer token.
    std::optional<QUuid> authorized(const httplib::Request& request) {
        auto header = request.get_header_value("Authorization");
        if (header.rfind("Bearer ", 0) != 0)
            return std::nullopt;
        auto found = access.find(header.substr(7));
        if (found == access.end() || !sessions.count(found->second))
            return std::nullopt;
        return found->second;
    }

    void route(const std::string& method, const httplib::Request& request, httplib::Response& response) {
        namespace auth = shared::auth;
        const auto& path = request.path;
        const auto key = method + " " + path;

        if (key == "POST /auth/login") {
            auto login = shared::from_json<auth::LoginRequest>(request.body);
            if (!login)
                return answer(response, 400);
            auto user = users.find(login->email);
            if (user == users.end() || user->second.password != login->password)
                return answer(response, 401);
            if (user->second.totp && !login->code)
                return answer(response, 428);
            if (user->second.totp && *login->code != totp_code)
                return answer(response, 401);
            return answer(response, 200, shared::to_json(open_session(login->email)));
        }
        if (key == "POST /auth/refresh") {
            auto body = shared::from_json<auth::RefreshRequest>(request.body);
            if (!body)
                return answer(response, 400);
            auto found = refresh.find(body->refresh_token);
            if (found == refresh.end() || !sessions.count(found->second))
                return answer(response, 401);
            auto session = found->second;
            refresh.erase(found); // rotation: every refresh token works once
            return answer(response, 200, shared::to_json(issue(session)));
        }
        if (key == "POST /auth/register") {
            auto body = shared::from_json<auth::RegisterRequest>(request.body);
            if (!body || body->password.size() < 8 || body->email.find('@') == std::string::npos)
                return answer(response, 400);
            if (users.count(body->email))
                return answer(response, 409);
            pending[body->email] = body->password;
            return answer(response, 204);
        }
        if (key == "POST /auth/register/confirm") {
            auto body = shared::from_json<auth::RegisterConfirmation>(request.body);
            if (!body)
                return answer(response, 400);
            if (!pending.count(body->email) || body->code != register_code)
                return answer(response, 401);
            users[body->email] = User { pending[body->email], false };
            pending.erase(body->email);
            return answer(response, 200, shared::to_json(open_session(body->email)));
        }
        if (key == "POST /auth/password-reset")
            return answer(response, 204);
        if (key == "POST /auth/password-reset/confirm") {
            auto body = shared::from_json<auth::PasswordResetConfirmation>(request.body);
            if (!body)
                return answer(response, 400);
            if (!users.count(body->email) || body->code != reset_code)
                return answer(response, 401);
            users[body->email].password = body->password;
            return answer(response, 204);
        }

        auto session = authorized(request);
        if (!session)
            return answer(response, 401);
        auto& email = sessions[*session].email;
        auto& user = users[email];

        if (key == "POST /auth/logout") {
            sessions.erase(*session);
            return answer(response, 204);
        }
        if (key == "PUT /users/me/password") {
            auto body = shared::from_json<auth::PasswordChange>(request.body);
            if (!body || body->current != user.password)
                return answer(response, 403);
            user.password = body->password;
            return answer(response, 204);
        }
        if (key == "POST /users/me/totp")
            return answer(response, 200, shared::to_json(auth::TotpSetup { "JBSWY3DPEHPK3PXP", totp_url }));
        if (key == "PUT /users/me/totp" || key == "DELETE /users/me/totp") {
            auto body = shared::from_json<auth::TotpCode>(request.body);
            if (!body || body->code != totp_code)
                return answer(response, 400);
            user.totp = method == "PUT";
            return answer(response, 204);
        }
        if (key == "DELETE /users/me") {
            auto body = shared::from_json<auth::PasswordConfirmation>(request.body);
            if (!body || body->password != user.password)
                return answer(response, 403);
            std::string gone = email;
            users.erase(gone);
            std::erase_if(sessions, [&](const auto& entry) { return entry.second.email == gone; });
            return answer(response, 204);
        }
        if (key == "GET /users/me")
            return answer(response, 200, shared::to_json(auth::User { email, user.totp }));
        if (key == "GET /sessions") {
            std::vector<auth::Session> list;
            for (const auto& [id, entry] : sessions)
                if (entry.email == email)
                    list.push_back({ id, "Test device", std::nullopt, shared::Timestamp {}, id == *session });
            return answer(response, 200, shared::to_json(list));
        }
        if (method == "DELETE" && path.rfind("/sessions/", 0) == 0) {
            auto id = shared::parse_uuid(path.substr(10));
            if (!id || !sessions.count(*id))
                return answer(response, 404);
            sessions.erase(*id);
            return answer(response, 204);
        }
        if (key == "POST /sync")
            return exchange(request, response);
        answer(response, 404);
    }

    template <class Row> void keep(std::map<QUuid, Stored<Row>>& table, const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            auto found = table.find(row.id);
            if (found != table.end() && found->second.row.updated_at >= row.updated_at)
                continue;
            table[row.id] = Stored<Row> { row, ++sequence };
        }
    }

    template <class Row> static std::vector<Row> since(const std::map<QUuid, Stored<Row>>& table, std::int64_t cursor) {
        std::vector<std::pair<std::int64_t, Row>> newer;
        for (const auto& [id, stored] : table)
            if (stored.sequence > cursor)
                newer.emplace_back(stored.sequence, stored.row);
        std::sort(newer.begin(), newer.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Row> rows;
        for (auto& [sequence, row] : newer)
            rows.push_back(std::move(row));
        return rows;
    }

    void exchange(const httplib::Request& request, httplib::Response& response) {
        auto body = shared::from_json<shared::sync::SyncRequest>(request.body);
        if (!body)
            return answer(response, 400);
        keep(goals, body->changes.goals);
        keep(tasks, body->changes.tasks);
        keep(entries, body->changes.entries);
        keep(routines, body->changes.routines);
        shared::sync::SyncResponse reply;
        reply.cursor = sequence;
        reply.changes.goals = since(goals, body->cursor);
        reply.changes.tasks = since(tasks, body->cursor);
        reply.changes.entries = since(entries, body->cursor);
        reply.changes.routines = since(routines, body->cursor);
        answer(response, 200, shared::to_json(reply));
    }

    httplib::Server http;
    std::atomic<bool> stopping { false };
    int port = 0;
    std::thread thread;

    std::mutex mutex;
    std::vector<Recorded> recorded;
    std::map<std::string, std::deque<Scripted>> scripts;
    std::map<std::string, std::deque<std::shared_ptr<Gate>>> gates;
    std::map<std::string, User> users;
    std::map<std::string, std::string> pending;
    std::map<QUuid, Session> sessions;
    std::map<std::string, QUuid> access;
    std::map<std::string, QUuid> refresh;
    int counter = 0;

    std::int64_t sequence = 0;
    std::map<QUuid, Stored<shared::sync::Goal>> goals;
    std::map<QUuid, Stored<shared::sync::Task>> tasks;
    std::map<QUuid, Stored<shared::sync::Entry>> entries;
    std::map<QUuid, Stored<shared::sync::Routine>> routines;
};

// A socket listening on a free port of 127.0.0.1; a receive buffer, when given, is set before listening, so that
// each connection's window is that small from its start.
inline int listen_on_loopback(int& port, int receive_buffer = 0) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0)
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// A bare socket on 127.0.0.1 that accepts connections and then either closes them after reading the
// request (drop) or holds them without a word (stall).
class RawServer {
public:
    enum class Mode { drop, stall };

    explicit RawServer(Mode mode)
        : mode(mode)
        , listener(listen_on_loopback(port)) {
        thread = std::thread([this] { run(); });
    }

    ~RawServer() {
        running = false;
        thread.join();
        for (int connection : held)
            ::close(connection);
        ::close(listener);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    int accepted() const { return count.load(); }

private:
    void run() {
        while (running) {
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++count;
            if (mode == Mode::drop) {
                char buffer[4096];
                pollfd reading { connection, POLLIN, 0 };
                if (::poll(&reading, 1, 1000) > 0)
                    (void)::recv(connection, buffer, sizeof buffer, 0);
                ::close(connection);
            } else {
                held.push_back(connection);
            }
        }
    }

    Mode mode;
    int port = 0; // before the listener, which sets it
    int listener = -1;
    std::atomic<bool> running { true };
    std::atomic<int> count { 0 };
    std::vector<int> held;
    std::thread thread;
};

// A bare HTTP/1.1 server on 127.0.0.1: each connection on a thread of its own, serving its requests one after the
// other until the client closes it; `answer` writes each answer, and false ends the connection. A server built on it
// starts it last in its constructor and stops it first in its destructor, so that no answer meets a member gone.
class BareServer {
public:
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

protected:
    BareServer()
        : listener(listen_on_loopback(port)) { }
    virtual ~BareServer() { stop(); }

    virtual bool answer(int connection, const std::string& method, const std::string& path, const std::string& body)
        = 0;

    void start() {
        thread = std::thread([this] { run(); });
    }
    void stop() {
        if (!running.exchange(false))
            return;
        if (thread.joinable())
            thread.join();
        for (auto& connection : connections)
            connection.join();
        ::close(listener);
    }
    // Sleeps `wait`, or less once the server stops; whether it still runs.
    bool sleep_for(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (running && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(10), until - std::chrono::steady_clock::now()));
        return running;
    }

    std::atomic<bool> running { true };

private:
    void run() {
        while (running) {
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection >= 0)
                connections.emplace_back([this, connection] {
                    serve(connection);
                    ::close(connection);
                });
        }
    }

    void serve(int connection) {
        std::string buffer;
        while (running) {
            const auto head_end = buffer.find("\r\n\r\n");
            if (head_end == std::string::npos) {
                if (!receive(connection, buffer))
                    return;
                continue;
            }
            std::size_t length = 0;
            const auto at = buffer.find("Content-Length: ");
            if (at != std::string::npos && at < head_end)
                length = std::stoul(buffer.substr(at + 16));
            if (buffer.size() < head_end + 4 + length) {
                if (!receive(connection, buffer))
                    return;
                continue;
            }
            const auto line_end = buffer.find("\r\n");
            const auto first = buffer.substr(0, line_end);
            const auto blank = first.find(' ');
            const auto method = first.substr(0, blank);
            const auto path = first.substr(blank + 1, first.find(' ', blank + 1) - blank - 1);
            const auto body = buffer.substr(head_end + 4, length);
            buffer.erase(0, head_end + 4 + length);
            if (!answer(connection, method, path, body))
                return;
        }
    }

    bool receive(int connection, std::string& buffer) {
        for (;;) {
            if (!running)
                return false;
            pollfd reading { connection, POLLIN, 0 };
            if (::poll(&reading, 1, 50) <= 0)
                continue;
            char bytes[4096];
            const auto n = ::recv(connection, bytes, sizeof bytes, 0);
            if (n <= 0)
                return false;
            buffer.append(bytes, static_cast<std::size_t>(n));
            return true;
        }
    }

    int port = 0; // before the listener, which sets it
    int listener = -1;
    std::thread thread;
    std::vector<std::thread> connections;
};

// A bare HTTP/1.1 server on 127.0.0.1 whose answers are made only as they go out, so that what the server did is
// exactly what a client could have read. A held request waits at its gate; once the gate opens, a connection that
// the client has closed meanwhile gets nothing and nothing changes (the server saw that no answer was received);
// otherwise the answer is made and written at once, and undone where the client turns out to have refused it. One
// session whose refresh token rotates on every refresh, and only the last one issued is taken.
class HeldServer : public BareServer {
public:
    explicit HeldServer(std::string refresh_token)
        : current(std::move(refresh_token)) {
        start();
    }

    ~HeldServer() override { stop(); }

    // The next request to method and path waits at the gate.
    void hold(const std::string& method, const std::string& path, std::shared_ptr<Gate> gate) {
        std::lock_guard lock(mutex);
        gates[method + " " + path] = std::move(gate);
    }

    // The one refresh token taken now: none once the account is gone.
    std::optional<std::string> refresh_token() {
        std::lock_guard lock(mutex);
        return current;
    }
    // Every request whose answer went out, and every held one whose connection had closed before it could.
    std::vector<std::string> answered() {
        std::lock_guard lock(mutex);
        return given;
    }
    std::vector<std::string> unanswered() {
        std::lock_guard lock(mutex);
        return closed;
    }
    // Waits until a held request has found its connection closed.
    bool saw_closed(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return !closed.empty(); });
    }

private:
    struct Answer {
        int status = 200;
        std::string body;
    };

    static bool closed_by_peer(int connection) {
        pollfd probe { connection, POLLIN | POLLRDHUP, 0 };
        if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return true;
        char byte = 0;
        return ::recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    bool answer(int connection, const std::string& method, const std::string& path, const std::string& body) override {
        const auto key = method + " " + path;
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard lock(mutex);
            if (auto found = gates.find(key); found != gates.end()) {
                gate = std::move(found->second);
                gates.erase(found);
            }
        }
        if (gate)
            gate->pass();
        std::string reply;
        std::unique_lock lock(mutex);
        if (gate && closed_by_peer(connection)) {
            closed.push_back(key);
            changed.notify_all();
            lock.unlock();
            gate->sent();
            return false;
        }
        // What the server held before, for a held answer that turns out never to have been received.
        const auto before = std::tuple(current, access, counter);
        const auto made = respond(method, path, body);
        reply = "HTTP/1.1 " + std::to_string(made.status)
            + " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(made.body.size())
            + "\r\n\r\n" + made.body;
        if (!gate) {
            // Marked before it leaves: the client may have read it before this thread runs again.
            given.push_back(key);
            lock.unlock();
            return ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
        }
        // A held answer counts as given only once the client is seen not to have refused it: a client that closed
        // just after the look above answers it with a reset, and then nothing changed.
        const bool sent
            = ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
        if (sent && !refused(connection)) {
            given.push_back(key);
        } else {
            std::tie(current, access, counter) = before;
            closed.push_back(key);
        }
        changed.notify_all();
        lock.unlock();
        gate->sent();
        return sent;
    }

    // Whether the client reset the connection on an answer just sent, as a socket closed before the answer came
    // (or closed with it unread) does at once on loopback. One that read it and closed, or keeps it open, did not.
    static bool refused(int connection) {
        for (int i = 0; i < 40; ++i) {
            tcp_info info { };
            socklen_t size = sizeof info;
            if (::getsockopt(connection, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state == TCP_CLOSE)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The server's side of each request, under the lock.
    Answer respond(const std::string& method, const std::string& path, const std::string& body) {
        namespace auth = shared::auth;
        const auto key = method + " " + path;
        auto issue = [&] {
            auth::Tokens tokens { "access-" + std::to_string(++counter), "refresh-" + std::to_string(++counter) };
            current = tokens.refresh_token;
            access = tokens.access_token;
            return Answer { 200, shared::to_json(tokens) };
        };
        if (key == "POST /auth/refresh") {
            const auto request = shared::from_json<auth::RefreshRequest>(body);
            if (!request || !current || request->refresh_token != *current)
                return { 401, {} };
            return issue();
        }
        if (key == "POST /auth/login" || key == "POST /auth/register/confirm")
            return issue();
        if (key == "POST /auth/password-reset/confirm")
            return { 204, {} };
        if (key == "DELETE /users/me") {
            current.reset();
            access.reset();
            return { 204, {} };
        }
        if (key == "POST /sync")
            return { 200, shared::to_json(shared::sync::SyncResponse { 1, {} }) };
        if (key == "POST /users/me/totp")
            return { 200, shared::to_json(auth::TotpSetup { "S", "otpauth://totp/x?secret=S" }) };
        return { 204, {} };
    }

    std::optional<std::string> current;
    std::optional<std::string> access;
    int counter = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::shared_ptr<Gate>> gates;
    std::vector<std::string> given;
    std::vector<std::string> closed;
};

// A bare HTTP/1.1 server on 127.0.0.1 with one session whose refresh token rotates as soon as a refresh arrives, and
// only the last one issued is taken: a server that acts on a request as soon as it has it, whether or not its answer
// is ever read. The answer to a refresh goes out in two parts, its head `head` after the request and its body `body`
// after that; a garbled one's body is no record of tokens. A sync is answered at once with no rows.
class SplitServer : public BareServer {
public:
    SplitServer(std::string refresh_token, std::chrono::milliseconds head, std::chrono::milliseconds body,
        bool garbled = false)
        : head(head)
        , body(body)
        , garbled(garbled)
        , current(std::move(refresh_token)) {
        start();
    }

    ~SplitServer() override { stop(); }

    // The one refresh token taken now.
    std::string refresh_token() {
        std::lock_guard lock(mutex);
        return current;
    }
    // Waits until `count` refreshes have arrived, up to `limit`.
    bool refreshed(int count = 1, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return refreshes >= count; });
    }
    // Whether the whole answer of every refresh went out.
    bool answered_all() {
        std::lock_guard lock(mutex);
        return answered == refreshes;
    }

private:
    bool answer(
        int connection, const std::string& method, const std::string& path, const std::string& request) override {
        const auto send = [&](const std::string& bytes) {
            return ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        };
        const auto head_of = [](int status, std::size_t length) {
            return "HTTP/1.1 " + std::to_string(status)
                + " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
        };
        if (method + " " + path != "POST /auth/refresh") {
            const auto reply = shared::to_json(shared::sync::SyncResponse { 1, {} });
            return send(head_of(200, reply.size()) + reply);
        }
        std::string reply;
        {
            std::lock_guard lock(mutex);
            ++refreshes;
            changed.notify_all();
            const auto asked = shared::from_json<shared::auth::RefreshRequest>(request);
            if (!asked || asked->refresh_token != current)
                return send(head_of(401, 0));
            const shared::auth::Tokens tokens { "access-" + std::to_string(++counter),
                "refresh-" + std::to_string(++counter) };
            current = tokens.refresh_token;
            reply = garbled ? std::string(40, '#') : shared::to_json(tokens);
        }
        if (!sleep_for(head) || !send(head_of(200, reply.size())) || !sleep_for(body))
            return false;
        // Counted before it leaves: the client may have read it before this thread runs again.
        {
            std::lock_guard lock(mutex);
            ++answered;
        }
        if (send(reply))
            return true;
        std::lock_guard lock(mutex);
        --answered;
        return false;
    }

    const std::chrono::milliseconds head;
    const std::chrono::milliseconds body;
    const bool garbled;
    std::string current;
    int counter = 0;
    int refreshes = 0;
    int answered = 0;
    std::mutex mutex;
    std::condition_variable changed;
};

// A bare socket on 127.0.0.1 whose one reader takes a request at `rate` bytes a second through a tiny receive
// window, as a server on a slow line does, and answers 200 with "null" once the whole body has come.
class SlowReader {
public:
    explicit SlowReader(std::size_t rate)
        : rate(rate)
        , listener(listen_on_loopback(port, 4096)) {
        thread = std::thread([this] { run(); });
    }

    ~SlowReader() {
        running = false;
        thread.join();
        ::close(listener);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Whether a whole request came and was answered.
    bool answered() const { return done.load(); }

private:
    void run() {
        while (running && !done) {
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int connection = ::accept(listener, nullptr, nullptr);
            if (connection >= 0) {
                serve(connection);
                ::close(connection);
            }
        }
    }

    void serve(int connection) {
        // A tenth of a second's worth at a time.
        const std::size_t slice = std::max<std::size_t>(rate / 10, 1);
        std::string request;
        std::optional<std::size_t> expected;
        std::vector<char> buffer(slice);
        while (running && (!expected || request.size() < *expected)) {
            pollfd reading { connection, POLLIN, 0 };
            if (::poll(&reading, 1, 50) <= 0)
                continue;
            const auto n = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            request.append(buffer.data(), static_cast<std::size_t>(n));
            if (!expected)
                expected = whole_size(request);
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * n / static_cast<long>(slice)));
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4\r\n\r\nnull";
        // Marked before the answer leaves: the client may have read it before this thread runs again.
        done = true;
        if (::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
            done = false;
    }

    // The size of the whole request once its head has come: the head and its stated body.
    static std::optional<std::size_t> whole_size(const std::string& request) {
        const auto end = request.find("\r\n\r\n");
        if (end == std::string::npos)
            return std::nullopt;
        std::size_t length = 0;
        const auto at = request.find("Content-Length: ");
        if (at != std::string::npos && at < end)
            length = std::stoul(request.substr(at + 16));
        return end + 4 + length;
    }

    std::size_t rate;
    int port = 0; // before the listener, which sets it
    int listener = -1;
    std::atomic<bool> running { true };
    std::atomic<bool> done { false };
    std::thread thread;
};

} // namespace sync_test
