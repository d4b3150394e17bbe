#pragma once

// The account requests as the worker runs them on the client: each sends its request(s) in order and
// stops at the first failure.

#include "app/src/sync/client.h"
#include "shared/auth.h"

#include <string>
#include <string_view>
#include <vector>

namespace app::sync::requests {

// The user record and the session list of the signed-in account.
struct AccountData {
    shared::auth::User user;
    std::vector<shared::auth::Session> sessions;
};

// Public POST "/auth/login"; the client keeps the answer's tokens. Yields the e-mail address.
Outcome<std::string> login(Client& client, const shared::auth::LoginRequest& request);
// Public POST "/auth/register".
Outcome<Nothing> register_account(Client& client, const shared::auth::RegisterRequest& request);
// Public POST "/auth/register/confirm"; the client keeps the answer's tokens. Yields the e-mail address.
Outcome<std::string> confirm_registration(Client& client, const shared::auth::RegisterConfirmation& request);
// Public POST "/auth/password-reset".
Outcome<Nothing> request_reset(Client& client, const shared::auth::PasswordResetRequest& request);
// Public POST "/auth/password-reset/confirm", then a login with the new password and no code.
Outcome<std::string> confirm_reset(Client& client, const shared::auth::PasswordResetConfirmation& request);
// Authorized PUT "/users/me/password".
Outcome<Nothing> change_password(Client& client, const shared::auth::PasswordChange& request);
// Authorized POST "/users/me/totp".
Outcome<shared::auth::TotpSetup> totp_start(Client& client);
// Authorized PUT "/users/me/totp".
Outcome<Nothing> totp_enable(Client& client, const shared::auth::TotpCode& request);
// Authorized DELETE "/users/me/totp".
Outcome<Nothing> totp_disable(Client& client, const shared::auth::TotpCode& request);
// Authorized DELETE at the path, "/sessions/" and the id.
Outcome<Nothing> revoke(Client& client, const std::string& path);
// Authorized DELETE "/users/me"; after success the client forgets its tokens.
Outcome<Nothing> delete_account(Client& client, const shared::auth::PasswordConfirmation& request);
// Authorized GET "/users/me", then GET "/sessions".
Outcome<AccountData> load_account(Client& client);
// Authorized POST "/auth/logout" whatever its outcome, then the client forgets its tokens.
void sign_out(Client& client);
// The client's base address becomes sync::url of the stored server address.
void set_base(Client& client, std::string_view address);

} // namespace app::sync::requests
