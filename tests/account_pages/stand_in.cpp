// The stand-in sync server for the account page tests, reachable from QML as the singleton
// `StandIn` of the module "AccountTest", a QR reader for grabs of the two-factor code, and the offer a release
// check would make.

#include "tests/sync/server.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace {

class StandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString base READ base CONSTANT)

public:
    QString base() const { return QString::fromStdString(server.base()); }

    Q_INVOKABLE void add_user(const QString& email, const QString& password, bool totp) {
        server.add_user(email.toStdString(), password.toStdString(), totp);
    }
    // The requests seen so far, oldest first, as {method, path, body}.
    Q_INVOKABLE QVariantList requests() {
        QVariantList list;
        for (const auto& seen : server.requests())
            list.append(QVariantMap { { "method", QString::fromStdString(seen.method) },
                { "path", QString::fromStdString(seen.path) }, { "body", QString::fromStdString(seen.body) } });
        return list;
    }
    Q_INVOKABLE void forget_requests() { server.forget_requests(); }
    // The next request to method and path gets this answer, after a delay.
    Q_INVOKABLE void script(const QString& method, const QString& path, int status, const QString& body, int delay_ms) {
        server.script(method.toStdString(), path.toStdString(),
            { status, body.toStdString(), std::chrono::milliseconds(delay_ms) });
    }
    // The next request to method and path is answered as ever, but only once `open_gates` lets it go; answers
    // the gate's number.
    Q_INVOKABLE int hold(const QString& method, const QString& path) {
        gates.push_back(std::make_shared<sync_test::Gate>());
        server.hold(method.toStdString(), path.toStdString(), gates.back());
        return static_cast<int>(gates.size()) - 1;
    }
    // Whether the server holds the request at gate `gate` now.
    Q_INVOKABLE bool held(int gate) { return gates.at(std::size_t(gate))->reached(std::chrono::milliseconds(0)); }
    // Lets every held answer go.
    Q_INVOKABLE void open_gates() {
        for (const auto& gate : gates)
            gate->open();
    }
    // Every access token stops working, so the next authorized request refreshes first.
    Q_INVOKABLE void expire_access_tokens() { server.expire_access_tokens(); }
    // Another device signs in to the account.
    Q_INVOKABLE void open_session(const QString& email) { server.session_for(email.toStdString()); }
    Q_INVOKABLE bool totp_enabled(const QString& email) { return server.totp_enabled(email.toStdString()); }
    Q_INVOKABLE bool has_user(const QString& email) { return server.has_user(email.toStdString()); }
    Q_INVOKABLE QString password_of(const QString& email) {
        return QString::fromStdString(server.password_of(email.toStdString()));
    }
    Q_INVOKABLE int session_count() { return static_cast<int>(server.session_count()); }
    Q_INVOKABLE QString register_code() const { return sync_test::Server::register_code; }
    Q_INVOKABLE QString reset_code() const { return sync_test::Server::reset_code; }
    Q_INVOKABLE QString totp_code() const { return sync_test::Server::totp_code; }
    Q_INVOKABLE QString totp_url() const { return sync_test::Server::totp_url; }

    // What zbarimg reads from a picture, without its "QR-Code:" prefix; empty when it reads nothing.
    Q_INVOKABLE QString read_qr(const QString& path) const {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--quiet"), QStringLiteral("--raw"), path });
        if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0)
            return {};
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    // What the self-updater shows after a release check: state 1 offers `version`, 0 offers nothing.
    Q_INVOKABLE void offer_update(int state, const QString& version) {
        auto* updater = ui::Updater::create(nullptr, nullptr);
        updater->set_version(version);
        updater->set_state(state);
        updater->emit_changes();
    }

private:
    sync_test::Server server;
    std::vector<std::shared_ptr<sync_test::Gate>> gates;
};

void register_stand_in() {
    qmlRegisterSingletonType<StandIn>("AccountTest", 1, 0, "StandIn", [](QQmlEngine*, QJSEngine*) -> QObject* {
        return new StandIn;
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(register_stand_in)

#include "stand_in.moc"
