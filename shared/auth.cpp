/*
 * Ties each account record to its JSON keys. A `describe` overload hands a visitor each key
 * together with a reference to the member it stands for, so the visitor decides what is done with
 * the pair and the list of keys is kept in one place. The overloads sit in the namespace of the
 * records, where an unqualified call finds them by the type of its argument. The macro lines at
 * the end then name the record types, from the enclosing namespace.
 */
#include "shared/auth.h"

#include "shared/json.h"
#include "shared/json_codec.h"

namespace shared::auth {

using json_codec::is;

// The quoted keys are the wire format: renaming a member is free, while changing a key breaks
// exchange with a peer that still uses the old one.
void describe(is<RegisterRequest> auto& record, auto& visit) {
    visit("email", record.email);
    visit("password", record.password);
}

void describe(is<RegisterConfirmation> auto& record, auto& visit) {
    visit("email", record.email);
    visit("code", record.code);
}

void describe(is<LoginRequest> auto& record, auto& visit) {
    visit("email", record.email);
    visit("password", record.password);
    // An optional member, unlike the two before it: a login without a two-factor code holds none
    // here.
    visit("code", record.code);
}

void describe(is<RefreshRequest> auto& record, auto& visit) {
    visit("refresh_token", record.refresh_token);
}

void describe(is<PasswordResetRequest> auto& record, auto& visit) {
    visit("email", record.email);
}

void describe(is<PasswordResetConfirmation> auto& record, auto& visit) {
    visit("email", record.email);
    visit("code", record.code);
    visit("password", record.password);
}

void describe(is<PasswordChange> auto& record, auto& visit) {
    visit("current", record.current);
    visit("password", record.password);
}

void describe(is<PasswordConfirmation> auto& record, auto& visit) {
    visit("password", record.password);
}

void describe(is<TotpCode> auto& record, auto& visit) {
    visit("code", record.code);
}

void describe(is<Tokens> auto& record, auto& visit) {
    visit("access_token", record.access_token);
    visit("refresh_token", record.refresh_token);
}

void describe(is<TotpSetup> auto& record, auto& visit) {
    visit("secret", record.secret);
    visit("url", record.url);
}

void describe(is<User> auto& record, auto& visit) {
    visit("email", record.email);
    visit("totp_enabled", record.totp_enabled);
}

// `device` and `operating_system` may be none; the other three members always hold a value.
void describe(is<Session> auto& record, auto& visit) {
    visit("id", record.id);
    visit("device", record.device);
    visit("operating_system", record.operating_system);
    visit("last_used_at", record.last_used_at);
    visit("current", record.current);
}

} // namespace shared::auth

namespace shared {


// A record added above needs its line here too. The list of sessions has its own entry beside the
// single session, because a reply can be the list itself.
BRINDLOW_JSON_RECORD(auth::RegisterRequest)
BRINDLOW_JSON_RECORD(auth::RegisterConfirmation)
BRINDLOW_JSON_RECORD(auth::LoginRequest)
BRINDLOW_JSON_RECORD(auth::RefreshRequest)
BRINDLOW_JSON_RECORD(auth::PasswordResetRequest)
BRINDLOW_JSON_RECORD(auth::PasswordResetConfirmation)
BRINDLOW_JSON_RECORD(auth::PasswordChange)
BRINDLOW_JSON_RECORD(auth::PasswordConfirmation)
BRINDLOW_JSON_RECORD(auth::TotpCode)
BRINDLOW_JSON_RECORD(auth::Tokens)
BRINDLOW_JSON_RECORD(auth::TotpSetup)
BRINDLOW_JSON_RECORD(auth::User)
BRINDLOW_JSON_RECORD(auth::Session)
BRINDLOW_JSON_RECORD(std::vector<auth::Session>)


} // namespace shared
