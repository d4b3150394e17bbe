#pragma once

// The JSON form of the wire records: compact writing with keys in record order, strict reading.

#include "shared/auth.h"
#include "shared/sync.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// Appends the record's compact JSON text to `out`. Writing cannot fail: bytes of a text that are not
// UTF-8 are written as U+FFFD so that the body stays valid JSON.
void write_json(std::string& out, const auth::RegisterRequest& record);
void write_json(std::string& out, const auth::RegisterConfirmation& record);
void write_json(std::string& out, const auth::LoginRequest& record);
void write_json(std::string& out, const auth::RefreshRequest& record);
void write_json(std::string& out, const auth::PasswordResetRequest& record);
void write_json(std::string& out, const auth::PasswordResetConfirmation& record);
void write_json(std::string& out, const auth::PasswordChange& record);
void write_json(std::string& out, const auth::PasswordConfirmation& record);
void write_json(std::string& out, const auth::TotpCode& record);
void write_json(std::string& out, const auth::Tokens& record);
void write_json(std::string& out, const auth::TotpSetup& record);
void write_json(std::string& out, const auth::User& record);
void write_json(std::string& out, const auth::Session& record);
void write_json(std::string& out, const std::vector<auth::Session>& records);
void write_json(std::string& out, const sync::Goal& record);
void write_json(std::string& out, const sync::Task& record);
void write_json(std::string& out, const sync::Entry& record);
void write_json(std::string& out, const sync::Routine& record);
void write_json(std::string& out, const sync::Changes& record);
void write_json(std::string& out, const sync::SyncRequest& record);
void write_json(std::string& out, const sync::SyncResponse& record);

template <class T> std::string to_json(const T& record) {
    std::string out;
    write_json(out, record);
    return out;
}

// A record of a list that the reader left out: one of its days or times is a text that names none the program can
// hold, in the written form beyond the representable years, or in no form that reads at all.
struct LeftOut {
    enum class Why { beyond_years, not_a_day, not_a_time };

    std::string list; // the list's key, such as "tasks"; empty for a list that is the whole text
    std::string id; // the record's id, lower-case hyphenated
    std::string key; // the value's key, such as "updated_at"
    std::string value; // the value as it came, written as a JSON string (one line)
    Why why = Why::beyond_years;

    bool operator==(const LeftOut&) const = default;
};

// Reads the whole text as one record of type T (any type `write_json` takes, including the list of
// sessions). Any fault fails the whole record; `error`, when given, receives a description for
// diagnostics, never meant for the user. A record of a list whose day or time is a text that names none the
// program can hold is left out alone and the rest is read: one row that a server keeps sending would otherwise stop
// every sync. `left_out`, when given, receives each such record, and is left empty when the whole text fails. Never
// throws.
template <class T>
std::optional<T> from_json(
    std::string_view text, std::string* error = nullptr, std::vector<LeftOut>* left_out = nullptr);

} // namespace shared
