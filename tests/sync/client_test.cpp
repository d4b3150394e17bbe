/*
 * Drives the sync client against test servers and checks both sides: the value or error that the
 * caller gets, and the requests that reached the server. The first tests cover addresses, headers
 * and the reading of answers; the next ones cover time, where `idle` bounds silence and not the
 * length of an exchange. The `Tokens` tests follow the session: a call without an access token
 * refreshes first, a 401 leads to one refresh and one retry, and a refusal after that drops both
 * tokens. Public calls stay outside these rules.
 */
#include "app/src/sync/client.h"
#include "tests/sync/server.h"

#include <gtest/gtest.h>

namespace {

namespace sync = app::sync;
using sync::Error;
using sync_test::Scripted;
using sync_test::Server;

TEST(SyncUrl, PutsHttpsBeforeAnAddressWithoutScheme) {
    struct Case {
        std::string address, expected;
    };
    for (const auto& c : std::vector<Case> {
             { "sync.example.org", "https://sync.example.org" },
             { "sync.example.org:8443", "https://sync.example.org:8443" },
             { "http://127.0.0.1:9000", "http://127.0.0.1:9000" },
             { "host/a://b", "host/a://b" },
             { "", "https://" },
         }) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(sync::url(c.address), c.expected);
    }
    // The header test below compares with `user_agent()` itself, so this is where a change of the
    // text shows.
    EXPECT_EQ(sync::user_agent(), "Brindlow/0.18.1 (Macintosh; Intel Mac OS X)");
}

TEST(SyncUrl, PlainHttpOnlyToLoopback) {
    struct Case {
        std::string address;
        bool allowed;
    };
    for (const auto& c : std::vector<Case> {
             { "https://sync.example.org/sync", true },
             { "HTTPS://sync.example.org", true },
             { "http://127.0.0.1:9000/sync", true },
             { "http://127.8.9.10/sync", true },
             { "http://localhost:9000", true },
             { "http://LocalHost", true },
             { "http://[::1]:9000/", true },
             { "http://sync.example.org/sync", false },
             { "http://128.0.0.1/", false },
             { "http://localhost.example.org/", false },
             { "http://[::2]/", false },
             { "ftp://127.0.0.1/", false },
             { "file:///etc/passwd", false },
             { "https://with blank/sync", false },
             { "https://", false },
         }) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(sync::allowed(c.address), c.allowed);
    }
}

TEST(SyncClient, SendsNothingOverPlainHttpBeyondLoopback) {
    Server proxy;
    // Were the request allowed, libcurl would hand it to this proxy.
    sync_test::Environment variable("http_proxy", proxy.base().c_str());
    sync::Client client("http://sync.example.org");
    auto answer = client.public_call<sync::Nothing>("POST", "/auth/password-reset");
    // A refused address gives the same error as a failed connection, so the error alone would not
    // prove that nothing was sent; the proxy's empty list does.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Error::network());
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(SyncClient, ErrorTexts) {
    EXPECT_EQ(sync::debug_text(Error::unauthorized()), "Unauthorized");
    EXPECT_EQ(sync::debug_text(Error::network()), "Network");
    EXPECT_EQ(sync::debug_text(Error::status(503)), "Status(503)");
}

// Makes three requests in a fixed order: a public login, an authorized GET, and a GET on a base
// that ends in a slash. The checks below index the recorded requests by that order.
TEST(SyncClient, BuildsRequestsWithOnlyItsOwnHeaders) {
    Server server;
    server.add_user("ada@example.org", "correct horse");
    sync::Client client(server.base());
    shared::auth::LoginRequest login { "ada@example.org", "correct horse", std::nullopt };
    auto tokens = client.public_call<shared::auth::Tokens>("POST", "/auth/login", &login);
    ASSERT_TRUE(tokens);
    // Stores both tokens, so the next call goes out at once with the access token; a refresh in
    // between would make four requests, not three.
    client.keep(tokens.value());
    ASSERT_TRUE(client.call<shared::auth::User>("GET", "/users/me"));
    client.base += "/"; // nothing is trimmed: a double slash
    server.script("GET", "//x", { 204, "" });
    ASSERT_TRUE(client.call<sync::Nothing>("GET", "/x"));

    auto seen = server.requests();
    // Has to stop the test on failure, since the lines below index up to 2.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/auth/login");
    EXPECT_EQ(seen[2].path, "//x");
    EXPECT_EQ(seen[0].body, R"({"email":"ada@example.org","password":"correct horse","code":null})");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].header("User-Agent"), sync::user_agent());
    EXPECT_FALSE(seen[0].has("Authorization"));

    EXPECT_EQ(seen[1].method, "GET");
    // A GET without a body must not claim a content type.
    EXPECT_FALSE(seen[1].has("Content-Type"));
    EXPECT_TRUE(seen[1].body.empty());
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer " + tokens.value().access_token);
}

// A failing status wins over the body: the 500 row carries a valid user and still gives status
// 500. A body that is text but does not fit the expected type gives the status it came with, 200,
// while one that is not UTF-8 or is too long counts as a network failure.
TEST(SyncClient, ReadsTheOutcome) {
    struct Case {
        std::string name;
        Scripted answer;
        bool user; // decode a User, else an answer without value
        std::optional<Error> expected;
    };
    // One byte over the limit, and blanks only, so that the size is what the row tests.
    const std::string big(sync::Client::body_limit + 1, ' ');
    for (auto& c : std::vector<Case> {
             { "204 without body", { 204, "" }, false, std::nullopt },
             { "null", { 200, "null" }, false, std::nullopt },
             { "empty object where nothing is expected", { 200, "{}" }, false, Error::status(200) },
             { "user", { 200, R"({"email":"a@b.c","totp_enabled":true})" }, true, std::nullopt },
             { "body that does not decode", { 200, R"({"email":1})" }, true, Error::status(200) },
             { "empty body where a record is expected", { 200, "" }, true, Error::status(200) },
             { "server failure", { 500, R"({"email":"a@b.c","totp_enabled":true})" }, true, Error::status(500) },
             { "too many", { 429, "" }, false, Error::status(429) },
             { "redirect is not followed", { 302, "" }, true, Error::status(302) },
             { "not UTF-8", { 200, "\"\xff\"" }, false, Error::network() },
             { "longer than the limit", { 200, big }, false, Error::network() },
         }) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so that no scripted answer is left over for the next.
        Server server;
        server.script("GET", "/x", c.answer);
        sync::Client client(server.base());
        std::optional<Error> error;
        if (c.user) {
            auto answer = client.public_call<shared::auth::User>("GET", "/x");
            if (!answer)
                error = answer.error();
            else
                EXPECT_EQ(answer.value(), (shared::auth::User { "a@b.c", true }));
        } else {
            auto answer = client.public_call<sync::Nothing>("GET", "/x");
            if (!answer)
                error = answer.error();
        }
        // An empty `error` stands for success, so this one comparison also catches a call that
        // succeeded where it should have failed, and the reverse.
        EXPECT_EQ(error, c.expected);
    }
}

TEST(SyncClient, ADroppedOrStalledConnectionIsANetworkFailure) {
    for (auto mode : { sync_test::RawServer::Mode::drop, sync_test::RawServer::Mode::stall }) {
        SCOPED_TRACE(mode == sync_test::RawServer::Mode::drop ? "drop" : "stall");
        sync_test::RawServer server(mode);
        // Starts with a refresh token and no access token, so the request that fails here is the
        // refresh that `call` makes first.
        sync::Client client(server.base(), "refresh");
        // Bounds the wait in the stall case, where the server never ends the exchange itself.
        client.idle = std::chrono::seconds(1);
        auto answer = client.call<sync::Nothing>("GET", "/sessions");
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), Error::network());
        EXPECT_EQ(client.refresh_token, "refresh"); // a failed refresh keeps the session
        // Shows that the client did reach the server, and that the network error is not an address
        // refused beforehand.
        EXPECT_GE(server.accepted(), 1);
    }
}

// Only an exchange that has stalled is cut off: a slow answer that keeps coming runs to its end, for far longer
// than the stall time, and one that stops halfway is a network failure.
TEST(SyncClient, ASlowAnswerThatStillMovesIsNeverCutOff) {
    shared::sync::SyncResponse reply;
    reply.cursor = 12;
    for (int n = 0; n < 12; ++n) {
        shared::sync::Goal goal;
        goal.id = QUuid::createUuid();
        goal.name = "goal " + std::to_string(n);
        goal.color = "#336699";
        reply.changes.goals.push_back(goal);
    }
    const std::string body = shared::to_json(reply);
    // About 3 s for the whole answer at 100 ms a piece: three times the stall time.
    const std::size_t piece = body.size() / 30 + 1;
    struct Case {
        const char* name;
        std::optional<std::size_t> stall_after;
        std::optional<Error> expected;
    };
    for (const auto& c : std::vector<Case> {
             { "steady", std::nullopt, std::nullopt },
             { "stalls halfway", body.size() / 2, Error::network() },
         }) {
        SCOPED_TRACE(c.name);
        Server server;
        server.script("GET", "/sync", { .body = body, .piece = piece, .pace = std::chrono::milliseconds(100),
                                          .stall_after = c.stall_after });
        sync::Client client(server.base());
        client.idle = std::chrono::seconds(1);
        auto answer = client.public_call<shared::sync::SyncResponse>("GET", "/sync");
        if (c.expected) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), *c.expected);
        } else {
            ASSERT_TRUE(answer) << sync::debug_text(answer.error());
            // Comparing the whole reply shows that every piece arrived and was joined in order.
            EXPECT_EQ(answer.value(), reply);
        }
    }
}

// A push that the server reads slowly: libcurl hands the whole body to the socket early on, and its send queue
// then drains at the server's pace for longer than the idle bound. The server still takes bytes, so nothing is cut.
TEST(SyncClient, AnUploadThatTheServerStillReadsIsNeverCutOff) {
    // Grows the request until its JSON, the form in which it is sent, reaches 80 KB. Size, reading
    // speed and idle bound belong together: 80 KB at 16 KB/s is 5 s against a bound of 1 s. A
    // smaller body or a faster reader could finish within the bound and prove nothing.
    shared::sync::SyncRequest request;
    while (shared::to_json(request).size() < 80 * 1024) {
        shared::sync::Task task;
        task.id = QUuid::createUuid();
        task.goal_id = QUuid::createUuid();
        task.title = "task " + std::to_string(request.changes.tasks.size());
        task.day = date::year { 2026 } / 11 / 23;
        request.changes.tasks.push_back(task);
    }
    // About five seconds at 16 KB/s, five times the idle bound.
    sync_test::SlowReader server(16 * 1024);
    sync::Client client(server.base());
    client.idle = std::chrono::seconds(1);
    auto answer = client.public_call<sync::Nothing>("POST", "/sync", &request);
    ASSERT_TRUE(answer) << sync::debug_text(answer.error());
    EXPECT_TRUE(server.answered());
}

// A server that merges a large push in silence before it answers is waited for while the silence stays shorter
// than the idle bound (one that stays silent for good is cut: ADroppedOrStalledConnectionIsANetworkFailure).
TEST(SyncClient, AServerThatAnswersWithinTheIdleBoundIsWaitedFor) {
    Server server;
    // 1.3 s of silence under a bound of 2 s leaves 0.7 s to spare for a slow machine. An empty
    // request will do, because the silence is what counts here and not the size of the push.
    server.script("POST", "/sync", { .status = 204, .delay = std::chrono::milliseconds(1300) });
    sync::Client client(server.base());
    client.idle = std::chrono::seconds(2);
    shared::sync::SyncRequest request;
    auto answer = client.public_call<sync::Nothing>("POST", "/sync", &request);
    ASSERT_TRUE(answer) << sync::debug_text(answer.error());
}

// A line break in the token would end the Authorization header and begin another one. The call
// fails as a network error before anything is sent; the refresh token at hand is not used to fetch
// a better access token either.
TEST(SyncClient, ATokenThatCannotBeAHeaderIsNotSent) {
    Server server;
    sync::Client client(server.base());
    client.access_token = "abc\r\nX-Injected: 1";
    client.refresh_token = "r";
    auto answer = client.call<sync::Nothing>("GET", "/sessions");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Error::network());
    EXPECT_TRUE(server.requests().empty());
}

// The token rules of the authorized call.
class Tokens : public ::testing::Test {
protected:
    // Has to stay above `client`, whose initializer asks it for its address.
    Server server;
    sync::Client client { server.base() };
    shared::auth::Tokens tokens;

    // Opens a session on the server but gives the client nothing. Each test chooses its start:
    // `keep` for both tokens, the refresh token alone to force a refresh, or neither. Opening the
    // session this way leaves no entry in the server's list of requests, so the tests can compare
    // that list exactly.
    void SetUp() override {
        server.add_user("ada@example.org", "correct horse");
        tokens = server.session_for("ada@example.org");
    }
};

TEST_F(Tokens, AStoredRefreshTokenMakesTheFirstRequestARefresh) {
    client.refresh_token = tokens.refresh_token;
    ASSERT_TRUE(client.call<shared::auth::User>("GET", "/users/me"));
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/refresh", "GET /users/me" }));
    EXPECT_EQ(server.requests()[0].body, R"({"refresh_token":")" + tokens.refresh_token + R"("})");
    // Both are optional, and the lines below read through the refresh token.
    ASSERT_TRUE(client.refresh_token && client.access_token);
    EXPECT_NE(*client.refresh_token, tokens.refresh_token); // rotated
    EXPECT_TRUE(server.knows_refresh(*client.refresh_token));
}

// A refresh that rotates the refresh token tells of the new one before the request goes on, so that it can be
// kept at once; one that gives the same token back tells nothing.
TEST_F(Tokens, ARotatedRefreshTokenIsToldBeforeTheNextRequest) {
    // Keeps each token told together with the requests the server had seen by then, which is how
    // the order can be checked afterwards.
    std::vector<std::pair<std::string, std::vector<std::string>>> told;
    client.rotated = [&](const std::string& token) { told.emplace_back(token, server.lines()); };
    client.refresh_token = tokens.refresh_token;
    ASSERT_TRUE(client.call<shared::auth::User>("GET", "/users/me"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, client.refresh_token);
    // GET /users/me is not in the list yet, so the callback ran between the refresh and the
    // request that needed it.
    EXPECT_EQ(told[0].second, std::vector<std::string> { "POST /auth/refresh" });

    // The scripted answer takes the place of the server's own refresh and returns the token the
    // client already holds. The access token becomes "a", but the count of tokens told stays at 1.
    server.script(
        "POST", "/auth/refresh", { 200, shared::to_json(shared::auth::Tokens { "a", *client.refresh_token }) });
    ASSERT_TRUE(client.refresh());
    EXPECT_EQ(client.access_token, "a");
    EXPECT_EQ(told.size(), 1u);
}

// The caller sees only the success: the 401, the refresh and the second GET all happen inside one
// call.
TEST_F(Tokens, A401GetsOneRefreshAndOneRetry) {
    client.keep(tokens);
    server.expire_access_tokens();
    ASSERT_TRUE(client.call<shared::auth::User>("GET", "/users/me"));
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "GET /users/me", "POST /auth/refresh", "GET /users/me" }));
    EXPECT_NE(client.access_token, tokens.access_token);
}

TEST_F(Tokens, ASecond401EndsTheSession) {
    client.keep(tokens);
    // One 401 for the first request and one for the retry. The refresh between them is not
    // scripted and succeeds, which makes three requests in all.
    server.script("GET", "/users/me", { 401, "" });
    server.script("GET", "/users/me", { 401, "" });
    auto answer = client.call<shared::auth::User>("GET", "/users/me");
    ASSERT_FALSE(answer);
    // The caller gets `unauthorized()` and not `status(401)`: the session is over, and the new
    // tokens from the refresh are dropped as well.
    EXPECT_EQ(answer.error(), Error::unauthorized());
    EXPECT_FALSE(client.refresh_token);
    EXPECT_FALSE(client.access_token);
    EXPECT_EQ(server.lines().size(), 3u);
}

TEST_F(Tokens, ARefusedRefreshEndsTheSession) {
    client.refresh_token = tokens.refresh_token;
    // Makes the server refuse the refresh token. GET /users/me is then never sent, as the single
    // line in the list shows.
    server.end_sessions();
    auto answer = client.call<shared::auth::User>("GET", "/users/me");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Error::unauthorized());
    EXPECT_FALSE(client.refresh_token);
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/refresh" }));
}

// Only a refusal ends a session. A server failure, an unreadable answer or one without tokens says
// nothing about the refresh token, so it is kept for a later try, and the caller gets the error of
// the refresh itself.
TEST_F(Tokens, AFailedRefreshKeepsTheTokens) {
    struct Case {
        Scripted refresh;
        Error expected;
    };
    for (const auto& c : std::vector<Case> { { { 500, "" }, Error::status(500) }, { { 200, "\xff" }, Error::network() },
             { { 200, "{}" }, Error::status(200) } }) {
        SCOPED_TRACE(c.refresh.status);
        // One client serves all the rows, so each row starts again from the refresh token alone;
        // with an access token left, the call would not begin with a refresh.
        client.refresh_token = tokens.refresh_token;
        client.access_token.reset();
        server.script("POST", "/auth/refresh", c.refresh);
        auto answer = client.call<shared::auth::User>("GET", "/users/me");
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.expected);
        EXPECT_EQ(client.refresh_token, tokens.refresh_token);
    }
}

// Without any token the call fails with the same error as an ended session, but before it reaches
// the network.
TEST_F(Tokens, NoSessionMeansNoTraffic) {
    auto answer = client.call<shared::auth::User>("GET", "/users/me");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Error::unauthorized());
    EXPECT_TRUE(server.requests().empty());
}

// A 401 to a login is about the password and not the session, so it comes back as a plain status,
// with no refresh and no retry, although the client holds valid tokens. `account::failure` relies
// on the difference: it gives `status(401)` the caller's own code, but `unauthorized()` means
// signed out.
TEST_F(Tokens, APublic401TouchesNoToken) {
    client.keep(tokens);
    shared::auth::LoginRequest login { "ada@example.org", "wrong", std::nullopt };
    auto answer = client.public_call<shared::auth::Tokens>("POST", "/auth/login", &login);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Error::status(401));
    EXPECT_EQ(client.refresh_token, tokens.refresh_token);
    EXPECT_EQ(client.access_token, tokens.access_token);
    EXPECT_EQ(server.lines().size(), 1u);
}

} // namespace
