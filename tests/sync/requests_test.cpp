/*
 * Runs each function of requests against a test server over HTTP and checks what comes back, which
 * tokens the client then holds and which requests the server recorded. The fixture tests share one
 * server and one client within a test, so their steps depend on order: a login supplies the
 * session for later calls, and recorded requests pile up until forget_requests. The last test
 * needs no fixture. For each case it runs one request on a thread of its own, holds the answer at
 * a gate, sets the client's cancel flag and sees whether the request ends early or waits for its
 * answer.
 */
#include "app/src/sync/requests.h"
#include "tests/sync/server.h"

#include <gtest/gtest.h>

namespace {

namespace sync = app::sync;
namespace requests = app::sync::requests;
namespace auth = shared::auth;
using sync::Error;
using sync_test::Server;

// GoogleTest builds a new fixture for each test, so no user, session or scripted answer carries
// over to the next one.
class Requests : public ::testing::Test {
protected:
    Server server;
    // Takes its address from server, which must therefore stay declared above it: members are
    // initialised in declaration order. It starts without a refresh token, that is, signed out.
    sync::Client client { server.base() };
    const std::string email = "ada@example.org";
    const std::string password = "correct horse";

    void SetUp() override { server.add_user(email, password); }

    // An ASSERT in a helper leaves only the helper: if the login fails, the test is marked as
    // failed but goes on in its own body.
    void sign_in() {
        ASSERT_TRUE(requests::login(client, { email, password, std::nullopt }));
        // Drops the login from the record, so that lines() and requests()[0] start with the test's
        // own first request.
        server.forget_requests();
    }
};

TEST_F(Requests, LoginKeepsTheTokens) {
    auto signed_in = requests::login(client, { email, password, std::nullopt });
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(signed_in.value(), email);
    EXPECT_TRUE(client.refresh_token && client.access_token);
    // Asks the server too, since a token that is merely present need not be the one it issued.
    EXPECT_TRUE(server.knows_refresh(*client.refresh_token));
    // A login goes out before there is an access token, so it must carry no Authorization header.
    EXPECT_FALSE(server.requests()[0].has("Authorization"));
}

TEST_F(Requests, LoginFailures) {
    server.add_user("grace@example.org", password, true);
    struct Case {
        auth::LoginRequest request;
        Error expected;
    };
    // A right password without the code gives 428, while a wrong code gives the same 401 as a
    // wrong password. Only the 428 tells the caller to ask for a code.
    for (const auto& c : std::vector<Case> {
             { { email, "wrong", std::nullopt }, Error::status(401) },
             { { "grace@example.org", password, std::nullopt }, Error::status(428) },
             { { "grace@example.org", password, "000000" }, Error::status(401) },
         }) {
        SCOPED_TRACE(c.request.email + " " + c.request.code.value_or("-"));
        auto answer = requests::login(client, c.request);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.expected);
        EXPECT_FALSE(client.refresh_token);
    }
    // The same client signs in after three refusals, so a failed login leaves nothing behind that
    // blocks the next.
    EXPECT_TRUE(requests::login(client, { "grace@example.org", password, Server::totp_code }));
}

TEST_F(Requests, RegistrationAndItsConfirmation) {
    // The address is taken because SetUp has already added it.
    EXPECT_EQ(requests::register_account(client, { email, "longenough" }).error(), Error::status(409));
    EXPECT_EQ(requests::register_account(client, { "new@example.org", "short" }).error(), Error::status(400));
    ASSERT_TRUE(requests::register_account(client, { "new@example.org", "longenough" }));
    // A wrong code does not use up the pending registration: the right one is accepted just after.
    EXPECT_EQ(requests::confirm_registration(client, { "new@example.org", "999999" }).error(), Error::status(401));
    auto confirmed = requests::confirm_registration(client, { "new@example.org", Server::register_code });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed.value(), "new@example.org");
    EXPECT_TRUE(client.refresh_token);
    EXPECT_EQ(server.lines().front(), "POST /auth/register");
    // The confirmation is the last request, so its own answer brings the tokens and no login
    // follows, unlike after a password reset.
    EXPECT_EQ(server.requests().back().body, R"({"email":"new@example.org","code":"123456"})");
}

TEST_F(Requests, ResetConfirmationLogsInWithTheNewPassword) {
    ASSERT_TRUE(requests::request_reset(client, { email }));
    server.forget_requests();

    auto failed = requests::confirm_reset(client, { email, "000000", "new password" });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), Error::status(401));
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/password-reset/confirm" })); // no login

    server.forget_requests();
    auto done = requests::confirm_reset(client, { email, Server::reset_code, "new password" });
    ASSERT_TRUE(done);
    EXPECT_EQ(done.value(), email);
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/password-reset/confirm", "POST /auth/login" }));
    // The login that follows is built from the address and new password of the reset. It has no
    // two-factor code to pass on, and the missing code is written as null, not left out.
    EXPECT_EQ(server.requests()[1].body, R"({"email":"ada@example.org","password":"new password","code":null})");
    EXPECT_TRUE(client.refresh_token);
}

TEST_F(Requests, ResetConfirmationWithTwoFactorNeedsTheCode) {
    server.add_user("grace@example.org", password, true);
    auto done = requests::confirm_reset(client, { "grace@example.org", Server::reset_code, "new password" });
    ASSERT_FALSE(done);
    // The 428 belongs to the login that follows the confirmation, which has no code to send for
    // this user.
    EXPECT_EQ(done.error(), Error::status(428));
    EXPECT_FALSE(client.refresh_token);
}

TEST_F(Requests, AuthorizedAccountChanges) {
    sign_in();
    EXPECT_EQ(requests::change_password(client, { "wrong", "new password" }).error(), Error::status(403));
    ASSERT_TRUE(requests::change_password(client, { password, "new password" }));
    EXPECT_EQ(server.password_of(email), "new password");

    auto setup = requests::totp_start(client);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup.value().url, Server::totp_url);
    EXPECT_EQ(requests::totp_enable(client, { "999" }).error(), Error::status(400));
    ASSERT_TRUE(requests::totp_enable(client, { Server::totp_code }));
    EXPECT_TRUE(server.totp_enabled(email));
    ASSERT_TRUE(requests::totp_disable(client, { Server::totp_code }));
    EXPECT_FALSE(server.totp_enabled(email));

    // Refused calls are listed as well, so each path shows how often it was sent. No POST
    // /auth/refresh appears: a 403 or a 400 goes straight to the caller, and the session still
    // works after the password change.
    EXPECT_EQ(server.lines(),
        (std::vector<std::string> { "PUT /users/me/password", "PUT /users/me/password", "POST /users/me/totp",
            "PUT /users/me/totp", "PUT /users/me/totp", "DELETE /users/me/totp" }));
    EXPECT_EQ(server.requests()[5].body, R"({"code":"111222"})");
}

TEST_F(Requests, LoadAndRevokeSessions) {
    // Opened on the server directly, so that with the client's own login there are two sessions to
    // load.
    auto other = server.session_for(email);
    sign_in();
    auto loaded = requests::load_account(client);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().user, (auth::User { email, false }));
    ASSERT_EQ(loaded.value().sessions.size(), 2u);
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "GET /users/me", "GET /sessions" }));

    // The order of the sessions is left open, so the one to revoke is picked by its flag. The
    // client's own session must survive, as it authorises the second revoke.
    auto not_current = loaded.value().sessions[0].current ? loaded.value().sessions[1] : loaded.value().sessions[0];
    ASSERT_TRUE(requests::revoke(client, "/sessions/" + shared::uuid_text(not_current.id)));
    EXPECT_EQ(server.session_count(), 1u);
    EXPECT_EQ(requests::revoke(client, "/sessions/" + shared::uuid_text(not_current.id)).error(), Error::status(404));
}

TEST_F(Requests, LoadingStopsAtTheFirstFailure) {
    sign_in();
    server.script("GET", "/users/me", { 503, "" });
    auto loaded = requests::load_account(client);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), Error::status(503));
    // One line shows two things: the 503 is not tried again, and GET /sessions is not sent once
    // the user could not be loaded.
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "GET /users/me" }));
}

TEST_F(Requests, DeletingTheAccountForgetsTheTokens) {
    sign_in();
    EXPECT_EQ(requests::delete_account(client, { "wrong" }).error(), Error::status(403));
    // A refused deletion must leave the user signed in; the tokens go only once the server has
    // deleted the account.
    EXPECT_TRUE(client.refresh_token);
    ASSERT_TRUE(requests::delete_account(client, { password }));
    EXPECT_FALSE(client.refresh_token);
    EXPECT_FALSE(client.access_token);
    EXPECT_FALSE(server.has_user(email));
    EXPECT_EQ(server.requests().back().body, R"({"password":"correct horse"})");
}

TEST_F(Requests, SignOutForgetsTheTokensWhateverTheServerSays) {
    sign_in();
    requests::sign_out(client);
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "POST /auth/logout" }));
    // The logout has no body, so it must not announce a content type.
    EXPECT_FALSE(server.requests()[0].has("Content-Type"));
    EXPECT_FALSE(client.refresh_token);

    sync_test::RawServer gone(sync_test::RawServer::Mode::drop);
    sync::Client unreachable(gone.base(), "refresh");
    requests::sign_out(unreachable);
    EXPECT_FALSE(unreachable.refresh_token);
    EXPECT_FALSE(unreachable.access_token);
}

TEST_F(Requests, TheBaseAddressChangesAtOnce) {
    requests::set_base(client, "sync.example.org");
    EXPECT_EQ(client.base, "https://sync.example.org");
    requests::set_base(client, "");
    EXPECT_EQ(client.base, "https://");
    requests::set_base(client, server.base());
    EXPECT_TRUE(requests::request_reset(client, { email }));
}

} // namespace

// Every request, as the owner's cut meets it while its answer is held. An answer that changes the stored session (a
// refresh, each sign-in, the account's deletion) is never cut: the server may have acted on the request as soon as it
// had it, so the exchange waits for the answer however long it is held, and the client then holds exactly what the
// server did. Any other answer is cut at once.
TEST(RequestsAtTheCut, AnAnswerThatChangesTheSessionIsNeverCut) {
    struct Case {
        const char* name;
        std::string held; // method and path of the request whose answer is held
        std::function<bool(sync::Client&)> run;
        // Whether the request must outlast the cut; if so it must also succeed, and otherwise it
        // must fail.
        bool kept;
    };
    const auth::LoginRequest login { "ada@example.org", "correct horse", std::nullopt };
    const std::vector<Case> cases {
        { "refresh", "POST /auth/refresh", [](sync::Client& c) { return bool(c.refresh()); }, true },
        { "sign-in", "POST /auth/login", [&](sync::Client& c) { return bool(requests::login(c, login)); }, true },
        { "sign-in with a code", "POST /auth/login",
            [](sync::Client& c) {
                return bool(requests::login(c, { "ada@example.org", "correct horse", "123456" }));
            },
            true },
        { "registration confirmed", "POST /auth/register/confirm",
            [](sync::Client& c) {
                return bool(requests::confirm_registration(c, { "ada@example.org", "123456" }));
            },
            true },
        { "reset confirmed, then sign-in", "POST /auth/login",
            [](sync::Client& c) {
                return bool(requests::confirm_reset(c, { "ada@example.org", "654321", "new password" }));
            },
            true },
        { "account deleted", "DELETE /users/me",
            [](sync::Client& c) { return bool(requests::delete_account(c, { "correct horse" })); }, true },
        { "sync", "POST /sync",
            [](sync::Client& c) {
                shared::sync::SyncRequest request;
                // Calls the path directly, not through sync::exchange, which can send a refresh of
                // its own first.
                return bool(c.call<shared::sync::SyncResponse>("POST", "/sync", &request));
            },
            false },
        { "password changed", "PUT /users/me/password",
            [](sync::Client& c) {
                return bool(requests::change_password(c, { "correct horse", "new password" }));
            },
            false },
        { "two-factor started", "POST /users/me/totp", [](sync::Client& c) { return bool(requests::totp_start(c)); },
            false },
        { "two-factor on", "PUT /users/me/totp",
            [](sync::Client& c) { return bool(requests::totp_enable(c, { "111222" })); }, false },
        { "two-factor off", "DELETE /users/me/totp",
            [](sync::Client& c) { return bool(requests::totp_disable(c, { "111222" })); }, false },
        { "session revoked", "DELETE /sessions/11111111-2222-4333-8444-555555555555",
            [](sync::Client& c) { return bool(requests::revoke(c, "/sessions/11111111-2222-4333-8444-555555555555")); },
            false },
        { "logout", "POST /auth/logout",
            [](sync::Client& c) { return bool(c.call<sync::Nothing>("POST", "/auth/logout")); }, false },
        { "registration", "POST /auth/register",
            [](sync::Client& c) {
                return bool(requests::register_account(c, { "ada@example.org", "long enough" }));
            },
            false },
        { "reset code", "POST /auth/password-reset",
            [](sync::Client& c) { return bool(requests::request_reset(c, { "ada@example.org" })); }, false },
    };
    const sync_test::Environment no_proxy("no_proxy", "*");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sync_test::HeldServer server("r0");
        auto gate = std::make_shared<sync_test::Gate>();
        // "POST /sync" has its space at 4, which gives the method "POST" and the path "/sync" from
        // 5 on.
        const auto space = c.held.find(' ');
        server.hold(c.held.substr(0, space), c.held.substr(space + 1), gate);
        sync::Client client(server.base(), "r0");
        // With an access token at hand, an authorised request goes out at once and is the one that
        // meets the gate.
        client.access_token = "a0";
        const auto cut = std::make_shared<std::atomic<bool>>(false);
        client.cancel = cut;
        // Atomic because this thread polls it while the worker runs. The plain succeeded is read
        // only after the join.
        std::atomic<bool> finished = false;
        bool succeeded = false;
        std::thread worker([&] {
            succeeded = c.run(client);
            finished = true;
        });
        // The cut must fall on a request the server already has; set earlier, it could stop one
        // that was never sent.
        ASSERT_TRUE(gate->reached());
        *cut = true;
        // libcurl meets the cut within about a second.
        for (int i = 0; i < 1500 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Checked while the gate is still shut. The loop waits at least 1.5 s, so a request that
        // can be cut has ended by now, and one that is kept has had the time to end wrongly.
        EXPECT_EQ(finished, !c.kept);
        // Must come before the join: a kept request ends only with its answer, and the join would
        // wait for it.
        gate->open();
        worker.join();
        ASSERT_TRUE(gate->answered());

        const auto answered = server.answered();
        const bool given = std::find(answered.begin(), answered.end(), c.held) != answered.end();
        EXPECT_EQ(succeeded, c.kept);
        EXPECT_EQ(given, c.kept);
        if (c.kept) {
            // The client and the server agree on the session: both changed it.
            EXPECT_EQ(client.refresh_token, server.refresh_token());
            // Without this, the check above would also pass if neither side had changed and both
            // still held "r0". After the deletion the client holds no token, which differs from
            // "r0" too.
            EXPECT_NE(client.refresh_token, std::optional<std::string>("r0"));
        }
    }
}
