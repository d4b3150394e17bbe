/*
 * Connects the account pages to the program behind them. A call from QML lands in one of the
 * invokable methods, which passes its arguments to the std::function of the same name in handlers
 * and returns nothing; what comes of it is seen through the properties. A callback that was not
 * set makes the call do nothing. The registered object is what create offers to the QML engine.
 */
#include "ui/account.h"

namespace ui {

namespace {
// A QPointer turns null when the account is destroyed, so this does not keep the object alive and
// never dangles.
QPointer<Account> registered;
} // namespace

Account::Account(QObject* parent)
    : QObject(parent)
    , m_sessions(ListModel::of<Device>(this)) {
}

Account* Account::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Account::register_instance(Account* account) {
    registered = account;
}

QJSValue Account::register_function() const {
    // Made on each read in the engine that reads it, so no value outlives its engine.
    QJSEngine* js = qjsEngine(this);
    // No engine is known for an object that QML has not met yet; the property then reads as
    // undefined.
    if (!js)
        return {};
    // The outer function exists to capture the account: calling it once yields the two-argument
    // function that pages use, and that one goes through register_account like any other call.
    const QJSValue make = js->evaluate(QStringLiteral(
        "(function (account) { return function (email, password) { account.register_account(email, password) } })"));
    return make.call({ js->newQObject(const_cast<Account*>(this)) });
}

void Account::change_password(const QString& current, const QString& password) {
    if (handlers.change_password)
        handlers.change_password(current, password);
}

void Account::change_server(const QString& address) {
    if (handlers.change_server)
        handlers.change_server(address);
}

void Account::confirm_registration(const QString& email, const QString& code) {
    if (handlers.confirm_registration)
        handlers.confirm_registration(email, code);
}

void Account::confirm_reset(const QString& email, const QString& code, const QString& password) {
    if (handlers.confirm_reset)
        handlers.confirm_reset(email, code, password);
}

void Account::delete_account(const QString& password) {
    if (handlers.delete_account)
        handlers.delete_account(password);
}

void Account::dismiss() {
    if (handlers.dismiss)
        handlers.dismiss();
}

void Account::load() {
    if (handlers.load)
        handlers.load();
}

void Account::register_account(const QString& email, const QString& password) {
    if (handlers.register_account)
        handlers.register_account(email, password);
}

void Account::request_reset(const QString& email) {
    if (handlers.request_reset)
        handlers.request_reset(email);
}

void Account::revoke(const QString& session_id) {
    if (handlers.revoke)
        handlers.revoke(session_id);
}

void Account::sign_in(const QString& email, const QString& password, const QString& code) {
    if (handlers.sign_in)
        handlers.sign_in(email, password, code);
}

void Account::sign_out() {
    if (handlers.sign_out)
        handlers.sign_out();
}

void Account::totp_disable(const QString& code) {
    if (handlers.totp_disable)
        handlers.totp_disable(code);
}

void Account::totp_enable(const QString& code) {
    if (handlers.totp_enable)
        handlers.totp_enable(code);
}

void Account::totp_start() {
    if (handlers.totp_start)
        handlers.totp_start();
}

} // namespace ui
