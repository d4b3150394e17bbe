#pragma once

// The App side of the account requests: the handlers of the Account callbacks, the start and completion of
// each request, the mapping of failures to status codes, the session rows and the two-factor QR code.

#include "app/src/sync/client.h"
#include "shared/auth.h"
#include "ui/records.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <qrencode.h>
#include <string>
#include <vector>

class App;

namespace account {

// What a failed request does to the Account global.
struct Failure {
    enum class Kind {
        status, // Account::status := status
        needs_code, // Account::needs_code := true, the status stays
        signed_out, // App::signed_out with status
    };

    Kind kind = Kind::status;
    int status = 0;

    bool operator==(const Failure&) const = default;
};

// The effect of a failed request whose 401 means `code401` (1 wrong e-mail or password, 7 wrong code).
Failure failure(const app::sync::Error& error, int code401);

struct QrFree {
    void operator()(QRcode* code) const;
};
using Qr = std::unique_ptr<QRcode, QrFree>;

// The text as a QR code with error-correction level M; null when it cannot be encoded.
Qr encode(const std::string& text);

// "M {x} {y} h 1 v 1 h -1 z " per dark module, rows from the top, each row from the left.
std::string qr_path(const QRcode& code);

// Whole minutes from `from` to `to`, truncated toward zero (negative when `from` lies ahead).
int whole_minutes(shared::Timestamp from, shared::Timestamp to);

// One row of Account::sessions; minutes from the last use to `now`, truncated toward zero.
ui::Device device(const shared::auth::Session& session, shared::Timestamp now);

// The server address as stored: blanks trimmed at both ends, then every trailing "/" removed.
std::string server_address(const QString& typed);

// A code as sent: blanks trimmed at both ends.
std::string code(const QString& typed);

// The worker part of a request: its requests, then the success action for the UI thread, or the error.
using Work = std::function<app::sync::Outcome<std::function<void(App&)>>(app::sync::Client&)>;

// Starts a request: status 10 without a stored server, else busy, status 0 and the job; its completion clears
// busy once no other request is outstanding and applies the success action or the failure.
void request(App& app, Work work, int code401);

// Connects the 15 callbacks of the Account global; each handler holds only a weak reference to the App.
void connect(const std::shared_ptr<App>& app);

} // namespace account
