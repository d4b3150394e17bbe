/*
 * Holds the account state that QML pages read and the callbacks through which they ask for
 * changes. State flows one way: the program calls setters, which record a new value and its signal
 * in m_changes, and then emit_changes, which supplies the object to signal from. Requests flow the
 * other way, from an invokable method to the matching entry in handlers. The properties have no
 * WRITE part, so a page cannot alter the state directly. The object has to be registered before an
 * engine asks for it.
 */
#pragma once

#include "ui/global.h"
#include "ui/list_model.h"
#include "ui/records.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ui {

// The global of the account pages: the account's state and the 15 callbacks the pages call.
class Account : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busy_changed)
    Q_PROPERTY(bool needs_code READ needs_code NOTIFY needs_code_changed)
    Q_PROPERTY(ui::ListModel* sessions READ sessions CONSTANT)
    Q_PROPERTY(QString email READ email NOTIFY email_changed)
    Q_PROPERTY(int status READ status NOTIFY status_changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirming_changed)
    Q_PROPERTY(bool reset_sent READ reset_sent NOTIFY reset_sent_changed)
    Q_PROPERTY(QString server READ server NOTIFY server_changed)
    Q_PROPERTY(bool signed_in READ signed_in NOTIFY signed_in_changed)
    // A sign-out was asked for and has not been done yet: it waits on the worker behind what runs there.
    Q_PROPERTY(bool signing_out READ signing_out NOTIFY signing_out_changed)
    // The window was asked to close while the sync server's answer that the program keeps was under way: it ends once
    // the answer has come.
    Q_PROPERTY(bool close_waits READ close_waits NOTIFY close_waits_changed)
    Q_PROPERTY(int sync_state READ sync_state NOTIFY sync_state_changed)
    Q_PROPERTY(int succeeded_count READ succeeded_count NOTIFY succeeded_count_changed)
    Q_PROPERTY(int synced_minutes READ synced_minutes NOTIFY synced_minutes_changed)
    Q_PROPERTY(bool totp_enabled READ totp_enabled NOTIFY totp_enabled_changed)
    Q_PROPERTY(QString totp_qr READ totp_qr NOTIFY totp_qr_changed)
    Q_PROPERTY(QString totp_secret READ totp_secret NOTIFY totp_secret_changed)
    Q_PROPERTY(int totp_qr_size READ totp_qr_size NOTIFY totp_qr_size_changed)
    // "register" is a C++ keyword: QML reaches register_account under its own name through this function.
    Q_PROPERTY(QJSValue register READ register_function CONSTANT)

public:
    // The program fills these in, and an entry left empty is skipped by the method that would call
    // it. The strings arrive as references that are good for the length of the call, so a callback
    // that hands work to another thread or a later event must copy them.
    struct Handlers {
        std::function<void(const QString& current, const QString& password)> change_password;
        std::function<void(const QString& address)> change_server;
        std::function<void(const QString& email, const QString& code)> confirm_registration;
        // All three arguments are strings, so a callback that takes them in another order still
        // compiles. Keep the order email, code, password here; sign_in has email, password, code.
        std::function<void(const QString& email, const QString& code, const QString& password)> confirm_reset;
        std::function<void(const QString& password)> delete_account;
        std::function<void()> dismiss;
        std::function<void()> load;
        std::function<void(const QString& email, const QString& password)> register_account;
        std::function<void(const QString& email)> request_reset;
        std::function<void(const QString& session_id)> revoke;
        std::function<void(const QString& email, const QString& password, const QString& code)> sign_in;
        std::function<void()> sign_out;
        std::function<void(const QString& code)> totp_disable;
        std::function<void(const QString& code)> totp_enable;
        std::function<void()> totp_start;
    };

    // The parent has no default value because QML prefers a default constructor when a singleton
    // has one: it would then create a second, unregistered account and never call create.
    explicit Account(QObject* parent);

    static Account* create(QQmlEngine* engine, QJSEngine* js);
    // A later call replaces the earlier object as the one create passes on, without deleting it.
    static void register_instance(Account* account);

    // Public so that the program can assign the entries after construction. An entry must not be
    // reassigned from within its own call, as that destroys the function still running.
    Handlers handlers;

    bool busy() const { return m_busy; }
    bool needs_code() const { return m_needs_code; }
    // The pointer stays the same for the life of the account, which is why the property is
    // CONSTANT; changes to the list have to be told by the model itself.
    ListModel* sessions() const { return m_sessions; }
    QString email() const { return m_email; }
    int status() const { return m_status; }
    bool confirming() const { return m_confirming; }
    bool reset_sent() const { return m_reset_sent; }
    QString server() const { return m_server; }
    // Independent of signing_out: no setter here touches a second field, so the program must
    // update both where both change.
    bool signed_in() const { return m_signed_in; }
    bool signing_out() const { return m_signing_out; }
    bool close_waits() const { return m_close_waits; }
    int sync_state() const { return m_sync_state; }
    int succeeded_count() const { return m_succeeded_count; }
    int synced_minutes() const { return m_synced_minutes; }
    bool totp_enabled() const { return m_totp_enabled; }
    QString totp_qr() const { return m_totp_qr; }
    QString totp_secret() const { return m_totp_secret; }
    int totp_qr_size() const { return m_totp_qr_size; }
    // Two reads give two distinct function objects, so QML code should call the result and not
    // compare it.
    QJSValue register_function() const;

    // As in the setters below, the call names the field, the value and the signal but not the
    // account, so a page hears of the change no earlier than emit_changes.
    void set_busy(bool value) { m_changes.assign(m_busy, value, &Account::busy_changed); }
    void set_needs_code(bool value) { m_changes.assign(m_needs_code, value, &Account::needs_code_changed); }
    void set_email(const QString& value) { m_changes.assign(m_email, value, &Account::email_changed); }
    void set_status(int value) { m_changes.assign(m_status, value, &Account::status_changed); }
    void set_confirming(bool value) { m_changes.assign(m_confirming, value, &Account::confirming_changed); }
    void set_reset_sent(bool value) { m_changes.assign(m_reset_sent, value, &Account::reset_sent_changed); }
    void set_server(const QString& value) { m_changes.assign(m_server, value, &Account::server_changed); }
    void set_signed_in(bool value) { m_changes.assign(m_signed_in, value, &Account::signed_in_changed); }
    void set_signing_out(bool value) { m_changes.assign(m_signing_out, value, &Account::signing_out_changed); }
    void set_close_waits(bool value) { m_changes.assign(m_close_waits, value, &Account::close_waits_changed); }
    void set_sync_state(int value) { m_changes.assign(m_sync_state, value, &Account::sync_state_changed); }
    void set_succeeded_count(int value) {
        m_changes.assign(m_succeeded_count, value, &Account::succeeded_count_changed);
    }
    void set_synced_minutes(int value) { m_changes.assign(m_synced_minutes, value, &Account::synced_minutes_changed); }
    void set_totp_enabled(bool value) { m_changes.assign(m_totp_enabled, value, &Account::totp_enabled_changed); }
    // The code and its size are separate properties with separate signals. Set both before calling
    // emit_changes, so that a page reacting to one does not read the old value of the other.
    void set_totp_qr(const QString& value) { m_changes.assign(m_totp_qr, value, &Account::totp_qr_changed); }
    void set_totp_secret(const QString& value) {
        m_changes.assign(m_totp_secret, value, &Account::totp_secret_changed);
    }
    void set_totp_qr_size(int value) { m_changes.assign(m_totp_qr_size, value, &Account::totp_qr_size_changed); }
    // Call this after a group of setters. With set_busy(false) and set_status(2) before it, a page
    // that reacts to busy_changed already reads 2 from status.
    void emit_changes() { m_changes.emit_all(this); }

    // These methods return nothing and give no sign that a callback is absent, so a page has to
    // watch the properties for the outcome.
    Q_INVOKABLE void change_password(const QString& current, const QString& password);
    Q_INVOKABLE void change_server(const QString& address);
    Q_INVOKABLE void confirm_registration(const QString& email, const QString& code);
    Q_INVOKABLE void confirm_reset(const QString& email, const QString& code, const QString& password);
    Q_INVOKABLE void delete_account(const QString& password);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void load();
    Q_INVOKABLE void register_account(const QString& email, const QString& password);
    Q_INVOKABLE void request_reset(const QString& email);
    Q_INVOKABLE void revoke(const QString& session_id);
    Q_INVOKABLE void sign_in(const QString& email, const QString& password, const QString& code);
    Q_INVOKABLE void sign_out();
    Q_INVOKABLE void totp_disable(const QString& code);
    Q_INVOKABLE void totp_enable(const QString& code);
    Q_INVOKABLE void totp_start();

signals:
    // The signals carry no value; a binding reads the property again when one arrives.
    void busy_changed();
    void needs_code_changed();
    void email_changed();
    void status_changed();
    void confirming_changed();
    void reset_sent_changed();
    void server_changed();
    void signed_in_changed();
    void signing_out_changed();
    void close_waits_changed();
    void sync_state_changed();
    void succeeded_count_changed();
    void synced_minutes_changed();
    void totp_enabled_changed();
    void totp_qr_changed();
    void totp_secret_changed();
    void totp_qr_size_changed();

private:
    Changes<Account> m_changes;
    bool m_busy = false;
    bool m_needs_code = false;
    // Has no initial value here, so any constructor added later must set it as the present one
    // does.
    ListModel* m_sessions;
    QString m_email;
    int m_status = 0;
    bool m_confirming = false;
    bool m_reset_sent = false;
    QString m_server;
    bool m_signed_in = false;
    bool m_signing_out = false;
    bool m_close_waits = false;
    int m_sync_state = 0;
    int m_succeeded_count = 0;
    // Starts at -1, unlike the counter above, so a page can tell a value not yet set from zero
    // minutes.
    int m_synced_minutes = -1;
    bool m_totp_enabled = false;
    QString m_totp_qr;
    QString m_totp_secret;
    int m_totp_qr_size = 0;
};

} // namespace ui
