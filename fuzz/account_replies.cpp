// The replies of the account requests as the worker reads them: the tokens of a sign-in or refresh (the refresh
// token is stored in a real database and read back), the user, the session list and the two-factor setup, and the
// empty answers. Every reply the reader accepts must read as it is written.

#include "fuzz/fuzz.h"
#include "fuzz/memory_database.h"

#include "app/src/account.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/sync/client.h"
#include "shared/json.h"

#include <string>
#include <vector>

namespace {

// The reply read as T; when it decodes, it must read the same after it is written.
template <class T> std::optional<T> read(std::string_view text) {
    auto reply = shared::from_json<T>(text);
    if (reply) {
        auto again = shared::from_json<T>(shared::to_json(*reply));
        fuzz::require(again && *again == *reply, "a reply reads as it is written");
    }
    return reply;
}

void stored(const std::string& key, const std::string& value) {
    namespace statements = database::statements;
    auto& db = fuzz::memory_database();
    fuzz::require(bool(statements::preference_replace(db, key, value)), "a preference is stored");
    auto back = statements::preference_query(db, key);
    fuzz::require(back && *back && **back == value, "a stored preference reads back unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    const shared::Timestamp now { std::chrono::seconds(1'710'000'000) };

    if (auto tokens = read<shared::auth::Tokens>(text)) {
        app::sync::Client client("https://sync.invalid");
        client.keep(*tokens);
        fuzz::require(client.refresh_token == tokens->refresh_token, "the client keeps the refresh token");
        stored("refresh_token", tokens->refresh_token);
        // The next refresh sends the stored token as it was received.
        auto request = read<shared::auth::RefreshRequest>(shared::to_json(shared::auth::RefreshRequest { tokens->refresh_token }));
        fuzz::require(request && request->refresh_token == tokens->refresh_token, "the refresh token is sent unchanged");
    }
    if (auto user = read<shared::auth::User>(text))
        stored("email", user->email);
    if (auto sessions = read<std::vector<shared::auth::Session>>(text)) {
        for (const auto& session : *sessions) {
            const auto row = account::device(session, now);
            fuzz::require(row.id == QString::fromStdString(shared::uuid_text(session.id)), "a session row keeps its id");
        }
    }
    if (auto setup = read<shared::auth::TotpSetup>(text)) {
        if (auto code = account::encode(setup->url))
            fuzz::require(!account::qr_path(*code).empty(), "a QR code has dark modules");
    }
    (void)app::sync::detail::null_json(text);
    return 0;
}
