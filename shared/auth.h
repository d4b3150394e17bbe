#pragma once

// The account requests and their replies as they travel to and from the sync server.

#include "shared/values.h"

#include <QUuid>
#include <optional>
#include <string>

namespace shared::auth {

// Body of POST "/auth/register".
struct RegisterRequest {
    std::string email;
    std::string password;

    bool operator==(const RegisterRequest&) const = default;
};

// Body of POST "/auth/register/confirm".
struct RegisterConfirmation {
    std::string email;
    std::string code;

    bool operator==(const RegisterConfirmation&) const = default;
};

// Body of POST "/auth/login"; `code` is none when the user gave no two-factor code.
struct LoginRequest {
    std::string email;
    std::string password;
    std::optional<std::string> code;

    bool operator==(const LoginRequest&) const = default;
};

// Body of POST "/auth/refresh".
struct RefreshRequest {
    std::string refresh_token;

    bool operator==(const RefreshRequest&) const = default;
};

// Body of POST "/auth/password-reset".
struct PasswordResetRequest {
    std::string email;

    bool operator==(const PasswordResetRequest&) const = default;
};

// Body of POST "/auth/password-reset/confirm".
struct PasswordResetConfirmation {
    std::string email;
    std::string code;
    std::string password;

    bool operator==(const PasswordResetConfirmation&) const = default;
};

// Body of PUT "/users/me/password".
struct PasswordChange {
    std::string current;
    std::string password;

    bool operator==(const PasswordChange&) const = default;
};

// Body of DELETE "/users/me": confirms the deletion of the account.
struct PasswordConfirmation {
    std::string password;

    bool operator==(const PasswordConfirmation&) const = default;
};

// Body of PUT and DELETE "/users/me/totp".
struct TotpCode {
    std::string code;

    bool operator==(const TotpCode&) const = default;
};

// Reply of login, registration confirmation and token refresh.
struct Tokens {
    std::string access_token;
    std::string refresh_token;

    bool operator==(const Tokens&) const = default;
};

// Reply of POST "/users/me/totp".
struct TotpSetup {
    std::string secret;
    std::string url;

    bool operator==(const TotpSetup&) const = default;
};

// Reply of GET "/users/me".
struct User {
    std::string email;
    bool totp_enabled = false;

    bool operator==(const User&) const = default;
};

// One element of the reply of GET "/sessions".
struct Session {
    QUuid id;
    std::optional<std::string> device;
    std::optional<std::string> operating_system;
    Timestamp last_used_at {};
    bool current = false;

    bool operator==(const Session&) const = default;
};

} // namespace shared::auth
