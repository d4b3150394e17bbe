#include "app/src/sync/requests.h"
#include "tests/sync/server.h"

#include <gtest/gtest.h>

namespace {

namespace sync = app::sync;
namespace requests = app::sync::requests;
namespace auth = shared::auth;
using sync::Error;
using sync_test::Server;

class Requests : public ::testing::Test {
protected:
    Server server;
    sync::Client client { server.base() };
    const std::string email = "ada@example.org";
    const std::string password = "correct horse";

    void SetUp() override { server.add_user(email, password); }

    void sign_in() {
        ASSERT_TRUE(requests::login(client, { email, password, std::nullopt }));
        server.forget_requests();
    }
};

TEST_F(Requests, LoginKeepsTheTokens) {
    auto signed_in = requests::login(client, { email, password, std::nullopt });
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(signed_in.value(), email);
    EXPECT_TRUE(client.refresh_token && client.access_token);
    EXPECT_TRUE(server.knows_refresh(*client.refresh_token));
    EXPECT_FALSE(server.requests()[0].has("Authorization"));
}

TEST_F(Requests, LoginFailures) {
    server.add_user("grace@example.org", password, true);
    struct Case {
        auth::LoginRequest request;
        Error expected;
    };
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
    EXPECT_TRUE(requests::login(client, { "grace@example.org", password, Server::totp_code }));
}

TEST_F(Requests, RegistrationAndItsConfirmation) {
    EXPECT_EQ(requests::register_account(client, { email, "longenough" }).error(), Error::status(409));
    EXPECT_EQ(requests::register_account(client, { "new@example.org", "short" }).error(), Error::status(400));
    ASSERT_TRUE(requests::register_account(client, { "new@example.org", "longenough" }));
    EXPECT_EQ(requests::confirm_registration(client, { "new@example.org", "999999" }).error(), Error::status(401));
    auto confirmed = requests::confirm_registration(client, { "new@example.org", Server::register_code });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed.value(), "new@example.org");
    EXPECT_TRUE(client.refresh_token);
    EXPECT_EQ(server.lines().front(), "POST /auth/register");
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
    EXPECT_EQ(server.requests()[1].body, R"({"email":"ada@example.org","password":"new password","code":null})");
    EXPECT_TRUE(client.refresh_token);
}

TEST_F(Requests, ResetConfirmationWithTwoFactorNeedsTheCode) {
    server.add_user("grace@example.org", password, true);
    auto done = requests::confirm_reset(client, { "grace@example.org", Server::reset_code, "new password" });
    ASSERT_FALSE(done);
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

    EXPECT_EQ(server.lines(),
        (std::vector<std::string> { "PUT /users/me/password", "PUT /users/me/password", "POST /users/me/totp",
            "PUT /users/me/totp", "PUT /users/me/totp", "DELETE /users/me/totp" }));
    EXPECT_EQ(server.requests()[5].body, R"({"code":"111222"})");
}

TEST_F(Requests, LoadAndRevokeSessions) {
    auto other = server.session_for(email);
    sign_in();
    auto loaded = requests::load_account(client);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().user, (auth::User { email, false }));
    ASSERT_EQ(loaded.value().sessions.size(), 2u);
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "GET /users/me", "GET /sessions" }));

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
    EXPECT_EQ(server.lines(), (std::vector<std::string> { "GET /users/me" }));
}

TEST_F(Requests, DeletingTheAccountForgetsTheTokens) {
    sign_in();
    EXPECT_EQ(requests::delete_account(client, { "wrong" }).error(), Error::status(403));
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
