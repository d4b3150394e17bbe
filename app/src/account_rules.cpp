// The parts of the account controller that need no App: failure mapping, QR code, session rows, inputs.

#include "app/src/account.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <qrencode.h>

namespace account {

// Separates a lost session from a refused input. Unauthorized signs out with status 6, whereas a
// plain 401 answer keeps the session and shows the caller's `code401`: 7 for a wrong code, 1 for a
// wrong password. The numeric code is looked at just for Kind::Status; one without a case of its
// own, such as 500, gives 3.
Failure failure(const app::sync::Error& error, int code401) {
    switch (error.kind) {
    case app::sync::Error::Kind::Unauthorized:
        return { Failure::Kind::signed_out, 6 };
    case app::sync::Error::Kind::Network:
        return { Failure::Kind::status, 2 };
    case app::sync::Error::Kind::Status:
        break;
    }
    switch (error.code) {
    case 400:
        return { Failure::Kind::status, 5 };
    case 401:
        return { Failure::Kind::status, code401 };
    case 409:
        return { Failure::Kind::status, 4 };
    case 428:
        return { Failure::Kind::needs_code, 0 };
    case 429:
        return { Failure::Kind::status, 9 };
    default:
        return { Failure::Kind::status, 3 };
    }
}

// The library allocated the code and its data, so its own function must release them; a plain
// delete would not match.
void QrFree::operator()(QRcode* code) const {
    QRcode_free(code);
}

// Version 0 lets the library pick the smallest symbol that holds the text.
Qr encode(const std::string& text) {
    return Qr(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M));
}

// The lowest bit of a module's byte is its colour and the other bits carry further flags, hence
// the mask. At width 21, x 3 and y 1 read byte 24 and, if dark, add "M 3 1 h 1 v 1 h -1 z ", a
// unit square whose fourth side is drawn by z.
std::string qr_path(const QRcode& code) {
    std::string path;
    for (int y = 0; y < code.width; ++y)
        for (int x = 0; x < code.width; ++x)
            if (code.data[y * code.width + x] & 1)
                path += "M " + std::to_string(x) + " " + std::to_string(y) + " h 1 v 1 h -1 z ";
    return path;
}

// Division truncates, so 90 seconds give 1 and minus 90 give -1. A signed 64-bit count of
// nanoseconds spans about 292 years, so two times further apart than that take the branch in
// seconds.
int whole_minutes(shared::Timestamp from, shared::Timestamp to) {
    std::int64_t nanoseconds = 0;
    std::int64_t minutes = 0;
    // A far-off time from the server must not overflow the difference: count in seconds then.
    if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(), &nanoseconds))
        minutes
            = (to.time_since_epoch().count() / 1'000'000'000 - from.time_since_epoch().count() / 1'000'000'000) / 60;
    else
        minutes = nanoseconds / 60'000'000'000;
    return static_cast<int>(
        std::clamp<std::int64_t>(minutes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

ui::Device device(const shared::auth::Session& session, shared::Timestamp now) {
    ui::Device row;
    row.id = QString::fromStdString(shared::uuid_text(session.id));
    // An absent part is left out together with its separator: a device alone stands without the
    // dot, and with neither part the name is empty.
    QStringList parts;
    if (session.device)
        parts.append(QString::fromStdString(*session.device));
    if (session.operating_system)
        parts.append(QString::fromStdString(*session.operating_system));
    row.name = parts.join(QString::fromUtf8(" \u00b7 "));
    row.minutes = whole_minutes(session.last_used_at, now);
    row.current = session.current;
    return row;
}

// Trimming first lets a slash followed by blanks be found as the last character. Input made of
// slashes alone ends up empty, which change_server stores as no server.
std::string server_address(const QString& typed) {
    QString address = typed.trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address.toStdString();
}

// Input of blanks alone becomes empty, which sign_in takes as no code given.
std::string code(const QString& typed) {
    return typed.trimmed().toStdString();
}

} // namespace account
