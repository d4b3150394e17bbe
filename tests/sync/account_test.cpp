/*
 * Checks the conversions between the sync layer and the account page: errors to failure codes,
 * typed text to stored text, sessions to device rows, and an address to the path of a QR code.
 * Most tests are tables whose rows call one function each, with a trace that tells which row
 * failed. The QR test goes the whole way round: encode, make the path, draw it, and have zbarimg
 * read the picture back.
 */
#include "app/src/account.h"
#include "tests/storage/storage.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace sync = app::sync;
using account::Failure;
using Kind = Failure::Kind;

// `code401` may change the result only for a status of 401: the 428 and 500 rows pass 7 and must
// not show it. `unauthorized()` is a different case from `status(401)`, and statuses without a row
// of their own, such as 403, fall to 3.
TEST(AccountStatus, MapsEveryFailure) {
    struct Case {
        sync::Error error;
        int code401;
        Failure expected;
    };
    for (const auto& c : std::vector<Case> {
             { sync::Error::unauthorized(), 1, { Kind::signed_out, 6 } },
             { sync::Error::network(), 1, { Kind::status, 2 } }, { sync::Error::status(400), 1, { Kind::status, 5 } },
             { sync::Error::status(401), 1, { Kind::status, 1 } }, { sync::Error::status(401), 7, { Kind::status, 7 } },
             { sync::Error::status(409), 1, { Kind::status, 4 } },
             { sync::Error::status(428), 7, { Kind::needs_code, 0 } },
             { sync::Error::status(429), 1, { Kind::status, 9 } }, { sync::Error::status(403), 1, { Kind::status, 3 } },
             { sync::Error::status(500), 7, { Kind::status, 3 } },
             { sync::Error::status(200), 1, { Kind::status, 3 } }, // an answer that did not decode
         }) {
        SCOPED_TRACE(sync::debug_text(c.error) + " / " + std::to_string(c.code401));
        EXPECT_EQ(account::failure(c.error, c.code401), c.expected);
    }
}

// Only slashes at the end go, and blanks are not trimmed a second time: " / / " becomes "/ /",
// then "/ ".
TEST(AccountInputs, TrimsServerAddressesAndCodes) {
    struct Case {
        QString typed;
        std::string stored;
    };
    for (const auto& c : std::vector<Case> {
             { "  sync.example.org///  ", "sync.example.org" },
             { "https://sync.example.org/", "https://sync.example.org" },
             { "sync.example.org /", "sync.example.org " }, // blanks go first, so this one stays
             { " / / ", "/ " },
             { "   ", "" },
             { "///", "" },
         }) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(account::server_address(c.typed), c.stored);
    }
    EXPECT_EQ(account::code(" 123 456\t"), "123 456");
    EXPECT_EQ(account::code("   "), "");
}

// Minutes are cut toward zero: 90 s gives 1, just under 60 s gives 0, and 90 s in the future gives
// -1, where rounding down would give -2. The row of 1700 lies 324 years back, more than a signed
// 64-bit count of nanoseconds can hold (about 292 years).
TEST(AccountSessions, BecomeDeviceRows) {
    const auto now = storage_test::at("2024-03-01 12:00:00");
    const auto id = *shared::parse_uuid("0A1B2C3D-0000-4000-8000-000000000001");
    struct Case {
        std::optional<std::string> device, system;
        std::string last_used;
        QString name;
        int minutes;
    };
    for (const auto& c : std::vector<Case> {
             { "MacBook", "macOS 14", "2024-03-01 11:58:30", QString::fromUtf8("MacBook \u00b7 macOS 14"), 1 },
             { std::nullopt, "Linux", "2024-03-01 11:59:00.000000001", "Linux", 0 },
             { "Phone", std::nullopt, "2024-03-01 10:00:00", "Phone", 120 },
             { std::nullopt, std::nullopt, "2024-03-01 12:01:30", "", -1 },
             { std::nullopt, std::nullopt, "1700-01-01 00:00:00", "", 170'493'840 },
         }) {
        SCOPED_TRACE(c.last_used);
        auto row = account::device({ id, c.device, c.system, storage_test::at(c.last_used), true }, now);
        EXPECT_EQ(row.id, "0a1b2c3d-0000-4000-8000-000000000001");
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.minutes, c.minutes);
        EXPECT_TRUE(row.current);
    }
}

// Draws a path of unit squares at `scale` pixels a module, with a quiet zone, as the account page would.
QImage draw(const std::string& path, int size, int scale) {
    const int quiet = 4;
    QImage image((size + 2 * quiet) * scale, (size + 2 * quiet) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Captures the column, then the row, of one module.
    static const QRegularExpression square(R"(M (\d+) (\d+) h 1 v 1 h -1 z )");
    int consumed = 0;
    for (auto match = square.globalMatch(QString::fromStdString(path)); match.hasNext();) {
        auto m = match.next();
        // globalMatch skips text that does not match, so each match has to start where the last
        // one ended; the check after the loop covers the tail.
        EXPECT_EQ(m.capturedStart(), consumed);
        consumed = m.capturedEnd();
        painter.fillRect(
            (m.captured(1).toInt() + quiet) * scale, (m.captured(2).toInt() + quiet) * scale, scale, scale, Qt::black);
    }
    EXPECT_EQ(consumed, static_cast<int>(path.size()));
    return image;
}

TEST(AccountQr, ThePathDecodesBackToTheAddress) {
    const std::string address = "otpauth://totp/Brindlow:ada@example.org?secret=JBFHX9CSUMMI2IFV&issuer=Brindlow";
    auto code = account::encode(address);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->width, 17 + 4 * code->version);
    auto path = account::qr_path(*code);
    // Stops here on an empty path, which would only draw a white picture.
    ASSERT_EQ(path.rfind("M ", 0), 0u);

    QTemporaryDir folder;
    const QString file = folder.filePath("qr.png");
    ASSERT_TRUE(draw(path, code->width, 8).save(file));
    QProcess zbar;
    // Needs zbarimg on the PATH; if it cannot start, the wait below fails.
    zbar.start("zbarimg", { "--raw", "-q", file });
    ASSERT_TRUE(zbar.waitForFinished(30000));
    EXPECT_EQ(zbar.readAllStandardOutput().trimmed().toStdString(), address);
}

TEST(AccountQr, ModulesInRowOrder) {
    // Only width and data are filled in: index 3 in a width of 2 is column 1, row 1, and 0xc1 has
    // its lowest bit set.
    QRcode code {};
    unsigned char modules[] = { 1, 0, 0, 0xc1 }; // only the lowest bit means dark
    code.width = 2;
    code.data = modules;
    EXPECT_EQ(account::qr_path(code), "M 0 0 h 1 v 1 h -1 z M 1 1 h 1 v 1 h -1 z ");
    unsigned char light[] = { 0, 0, 0, 0 };
    code.data = light;
    EXPECT_EQ(account::qr_path(code), "");
    EXPECT_FALSE(account::encode(std::string(3000, 'x'))); // beyond the largest code at level M
}

} // namespace
