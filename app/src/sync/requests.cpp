/*
 * Turns each account operation into calls on the worker's Client and hands back the first error
 * unchanged in the Outcome. Requests that need no session go through `public_call`, those of the
 * signed-in account through `call`. New tokens are kept in one place, `sign_in`, and dropped by
 * `delete_account` and `sign_out`. These functions change only the client: storing the refresh
 * token is left to the engine.
 */
#include "app/src/sync/requests.h"

namespace app::sync::requests {

namespace auth = shared::auth;

namespace {

// A login-like request: the client keeps the tokens and the request's e-mail address is the result.
template <class Body> Outcome<std::string> sign_in(Client& client, std::string_view path, const Body& request) {
    auto tokens = client.public_call<auth::Tokens>("POST", path, &request);
    if (!tokens)
        return tokens.error();
    // Reached only with an answer in hand, so a failed sign-in leaves the client's tokens as they
    // were.
    client.keep(tokens.value());
    return request.email;
}

} // namespace

Outcome<std::string> login(Client& client, const auth::LoginRequest& request) {
    return sign_in(client, "/auth/login", request);
}

Outcome<Nothing> register_account(Client& client, const auth::RegisterRequest& request) {
    return client.public_call<Nothing>("POST", "/auth/register", &request);
}

Outcome<std::string> confirm_registration(Client& client, const auth::RegisterConfirmation& request) {
    return sign_in(client, "/auth/register/confirm", request);
}

Outcome<Nothing> request_reset(Client& client, const auth::PasswordResetRequest& request) {
    return client.public_call<Nothing>("POST", "/auth/password-reset", &request);
}

Outcome<std::string> confirm_reset(Client& client, const auth::PasswordResetConfirmation& request) {
    auto confirmed = client.public_call<Nothing>("POST", "/auth/password-reset/confirm", &request);
    if (!confirmed)
        return confirmed.error();
    // The confirmation brings no tokens, so a login has to follow. An error from here does not
    // mean that the reset failed: the new password is already set.
    return login(client, auth::LoginRequest { request.email, request.password, std::nullopt });
}

Outcome<Nothing> change_password(Client& client, const auth::PasswordChange& request) {
    return client.call<Nothing>("PUT", "/users/me/password", &request);
}

Outcome<auth::TotpSetup> totp_start(Client& client) {
    return client.call<auth::TotpSetup>("POST", "/users/me/totp");
}

Outcome<Nothing> totp_enable(Client& client, const auth::TotpCode& request) {
    return client.call<Nothing>("PUT", "/users/me/totp", &request);
}

Outcome<Nothing> totp_disable(Client& client, const auth::TotpCode& request) {
    return client.call<Nothing>("DELETE", "/users/me/totp", &request);
}

Outcome<Nothing> revoke(Client& client, const std::string& path) {
    return client.call<Nothing>("DELETE", path);
}

Outcome<Nothing> delete_account(Client& client, const auth::PasswordConfirmation& request) {
    auto deleted = client.call<Nothing>("DELETE", "/users/me", &request);
    // After a failure the tokens stay, so the account remains signed in and the request can be
    // repeated.
    if (deleted)
        client.sign_out();
    return deleted;
}

Outcome<AccountData> load_account(Client& client) {
    auto user = client.call<auth::User>("GET", "/users/me");
    if (!user)
        return user.error();
    auto sessions = client.call<std::vector<auth::Session>>("GET", "/sessions");
    if (!sessions)
        return sessions.error();
    // Both answers or neither: when the session list fails, the user already read is dropped.
    return AccountData { std::move(user).value(), std::move(sessions).value() };
}

void sign_out(Client& client) {
    (void)client.call<Nothing>("POST", "/auth/logout");
    // Must follow the logout request, which still needs the tokens. Its result is ignored so that
    // signing out also works when the server can't be reached.
    client.sign_out();
}

void set_base(Client& client, std::string_view address) {
    client.base = url(address);
}

} // namespace app::sync::requests
