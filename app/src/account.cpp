/*
 * Turns what the user does on the account page into requests for the sync worker and puts their
 * results back into the page and the preferences. A callback builds a request body, work() joins
 * the worker's operation with a success step for the UI thread, and account::request() queues the
 * pair and counts it as outstanding. When the worker is done, complete() runs on the UI thread: it
 * clears busy if nothing else is pending, then runs the success step or shows the failure. The App
 * methods at the end hold the larger changes of state, signing in and out and loading the account,
 * and may start further requests themselves. Changed page properties are followed by
 * emit_changes().
 */
#include "app/src/account.h"

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/sync/engine.h"
#include "app/src/sync/requests.h"
#include "ui/account.h"

namespace requests = app::sync::requests;

namespace {

using Action = std::function<void(App&)>;

// Account requests sent and not yet completed; busy stays on until the last of them has come back.
// UI thread only.
int outstanding = 0;

// A request of type T: the worker runs `operation`, the UI thread `success` with its value.
template <class Operation, class Success> account::Work work(Operation operation, Success success) {
    // The worker calls this lambda with its client. An error passes through unchanged, and then no
    // success step exists to be run.
    return [operation, success](app::sync::Client& client) -> app::sync::Outcome<Action> {
        auto outcome = operation(client);
        if (!outcome)
            return outcome.error();
        // The value is moved into the action and lives there until the UI thread calls it, so
        // `success` may take it by const reference but must not keep that reference afterwards.
        return Action([success, value = std::move(outcome).value()](App& app) { success(app, value); });
    };
}

// Ends a request on the UI thread. `code401` is the status a refused credential stands for in this
// request, and `session` tells whether the client held a refresh token when the job began.
void complete(App& app, const app::sync::Outcome<Action>& outcome, int code401, bool session) {
    auto& account = app.window().account();
    if (outstanding > 0)
        --outstanding;
    // With two requests under way, the first to return takes the count from 2 to 1 and busy stays
    // on; the second takes it to 0 and turns it off.
    if (outstanding == 0)
        account.set_busy(false);
    // Emitted before the success action runs, because that action may start another request: after
    // a revoke, load_account() counts up again and sets busy anew, which a later clearing here
    // would undo.
    account.emit_changes();
    if (outcome) {
        outcome.value()(app);
        return;
    }
    // Signed out while this request waited: the sign-out has shown it.
    if (app::sync::ended_before(outcome.error(), session))
        return;
    // A sign-out is handed to App::signed_out(), which emits its own changes, so that case
    // returns. The other two set one property and share the emit below.
    auto effect = account::failure(outcome.error(), code401);
    switch (effect.kind) {
    case account::Failure::Kind::signed_out:
        app.signed_out(effect.status);
        return;
    case account::Failure::Kind::needs_code:
        account.set_needs_code(true);
        break;
    case account::Failure::Kind::status:
        account.set_status(effect.status);
        break;
    }
    account.emit_changes();
}

// A callback's handler: finds the App on every call, fatal once it is gone.
template <class F> auto weakly(const std::shared_ptr<App>& app, F f) {
    // The strong pointer lasts for the whole call, so the App cannot be destroyed while `f` is
    // running. Storing it in the lambda instead would let a handler keep the App alive.
    return [weak = std::weak_ptr<App>(app), f](const auto&... args) {
        auto strong = weak.lock();
        if (!strong)
            app::broken("App has been dropped");
        app::kept([&] { f(*strong, args...); });
    };
}

std::string text(const QString& value) {
    return value.toStdString();
}

// Success step of totp_start. The QR code is built first, so that when it fails the page keeps its
// former secret and image and gets just the status.
void two_factor_setup(App& app, const shared::auth::TotpSetup& setup) {
    auto& account = app.window().account();
    auto code = account::encode(setup.url);
    if (!code) {
        // An address too long for a QR code comes from the server: a server failure, not a reason to stop.
        account.set_status(3);
        account.emit_changes();
        return;
    }
    account.set_totp_secret(QString::fromStdString(setup.secret));
    account.set_totp_qr(QString::fromStdString(account::qr_path(*code)));
    // The width in modules is the coordinate range of the path: a code of width 25 uses x and y
    // from 0 to 24, and the view needs the number to scale the drawing.
    account.set_totp_qr_size(code->width);
    account.emit_changes();
}

} // namespace

namespace account {

// Must be called on the UI thread, as it changes the page and the counter before the job is
// queued. Without a server it returns before counting, since no completion would come to count
// down again.
void request(App& app, Work work, int code401) {
    auto& account = app.window().account();
    auto server = app.preference("server");
    if (!server || server->empty()) {
        account.set_status(10);
        account.emit_changes();
        return;
    }
    ++outstanding;
    account.set_busy(true);
    // Status 0 takes away the message of an earlier attempt, so that what shows after completion
    // belongs to a request that has just run.
    account.set_status(0);
    account.emit_changes();
    app.sync.run([work = std::move(work), code401](app::sync::Client& client) -> std::function<void(App&)> {
        // Read before the work gets the client, so that it describes the state the request started
        // from even if the work changes the token.
        const bool session = client.refresh_token.has_value();
        // The returned std::function may be copied; through the shared pointer its copies refer to
        // one outcome instead of duplicating the loaded data.
        auto outcome = std::make_shared<app::sync::Outcome<Action>>(work(client));
        return [outcome, code401, session](App& app) { complete(app, *outcome, code401, session); };
    });
}

// Installs the handlers and resets the sign-out flag. The server requests go through request(),
// while sign_out and change_server queue their job directly and therefore neither count as
// outstanding nor need a stored server.
void connect(const std::shared_ptr<App>& app) {
    namespace auth = shared::auth;
    auto& handlers = app->window().account().handlers;
    // A new core has no sign-out waiting.
    app->window().account().set_signing_out(false);
    app->window().account().emit_changes();
    // Shared success step of sign_in, confirm_registration and confirm_reset, which all yield the
    // e-mail address of the account now signed in.
    auto signed_in = [](App& app, const std::string& email) { app.signed_in(email); };

    // The code field decides what a 401 means. Blanks trim to nothing, so no code is sent and a
    // 401 shows status 1; with a code typed it shows status 7. A 428 answer sets needs_code, after
    // which the user signs in again with a code. The password is sent as typed, untrimmed.
    handlers.sign_in
        = weakly(app, [signed_in](App& app, const QString& email, const QString& password, const QString& typed) {
              auto given = code(typed);
              auth::LoginRequest body { text(email), text(password), std::nullopt };
              if (!given.empty())
                  body.code = given;
              request(app, work([body](app::sync::Client& c) { return requests::login(c, body); }, signed_in),
                  given.empty() ? 1 : 7);
          });
    // Success does not sign in yet: it sets `confirming`, and confirm_registration completes the
    // account with the code.
    handlers.register_account = weakly(app, [](App& app, const QString& email, const QString& password) {
        auth::RegisterRequest body { text(email), text(password) };
        request(app,
            work([body](app::sync::Client& c) { return requests::register_account(c, body); },
                [](App& app, app::sync::Nothing) {
                    auto& account = app.window().account();
                    account.set_confirming(true);
                    account.emit_changes();
                }),
            1);
    });
    handlers.confirm_registration = weakly(app, [signed_in](App& app, const QString& email, const QString& typed) {
        auth::RegisterConfirmation body { text(email), code(typed) };
        request(
            app, work([body](app::sync::Client& c) { return requests::confirm_registration(c, body); }, signed_in), 7);
    });
    // Success sets `reset_sent`; confirm_reset then sends the code with the new password and signs
    // in directly.
    handlers.request_reset = weakly(app, [](App& app, const QString& email) {
        auth::PasswordResetRequest body { text(email) };
        request(app,
            work([body](app::sync::Client& c) { return requests::request_reset(c, body); },
                [](App& app, app::sync::Nothing) {
                    auto& account = app.window().account();
                    account.set_reset_sent(true);
                    account.emit_changes();
                }),
            1);
    });
    handlers.confirm_reset = weakly(
        app, [signed_in](App& app, const QString& email, const QString& typed, const QString& password) {
            auth::PasswordResetConfirmation body { text(email), code(typed), text(password) };
            request(app, work([body](app::sync::Client& c) { return requests::confirm_reset(c, body); }, signed_in), 7);
        });
    handlers.change_password = weakly(app, [](App& app, const QString& current, const QString& password) {
        auth::PasswordChange body { text(current), text(password) };
        request(app,
            work([body](app::sync::Client& c) { return requests::change_password(c, body); },
                [](App& app, app::sync::Nothing) { app.succeeded(); }),
            1);
    });
    handlers.totp_start = weakly(app, [](App& app) {
        request(app, work([](app::sync::Client& c) { return requests::totp_start(c); }, two_factor_setup), 1);
    });
    // The secret is cleared once two-factor sign-in is on, as the setup is then finished. A failed
    // code leaves it in place for another try.
    handlers.totp_enable = weakly(app, [](App& app, const QString& typed) {
        auth::TotpCode body { code(typed) };
        request(app,
            work([body](app::sync::Client& c) { return requests::totp_enable(c, body); },
                [](App& app, app::sync::Nothing) {
                    auto& account = app.window().account();
                    account.set_totp_enabled(true);
                    account.set_totp_secret(QString());
                    account.emit_changes();
                    app.succeeded();
                }),
            7);
    });
    handlers.totp_disable = weakly(app, [](App& app, const QString& typed) {
        auth::TotpCode body { code(typed) };
        request(app,
            work([body](app::sync::Client& c) { return requests::totp_disable(c, body); },
                [](App& app, app::sync::Nothing) {
                    auto& account = app.window().account();
                    account.set_totp_enabled(false);
                    account.emit_changes();
                    app.succeeded();
                }),
            7);
    });
    // The id is the text that device() put into the session row. On success the list is loaded
    // again from the server rather than edited here.
    handlers.revoke = weakly(app, [](App& app, const QString& session_id) {
        auto path = "/sessions/" + text(session_id);
        request(app,
            work([path](app::sync::Client& c) { return requests::revoke(c, path); },
                [](App& app, app::sync::Nothing) { app.load_account(); }),
            1);
    });
    handlers.delete_account = weakly(app, [](App& app, const QString& password) {
        auth::PasswordConfirmation body { text(password) };
        request(app,
            work([body](app::sync::Client& c) { return requests::delete_account(c, body); },
                [](App& app, app::sync::Nothing) { app.signed_out(0); }),
            1);
    });
    handlers.load = weakly(app, [](App& app) { app.load_account(); });
    // The sign-out queues behind whatever the worker runs (a long sync, a refresh): the page says so meanwhile, and
    // a second press adds nothing.
    handlers.sign_out = weakly(app, [](App& app) {
        auto& account = app.window().account();
        if (account.signing_out())
            return;
        account.set_signing_out(true);
        account.emit_changes();
        // The UI step runs whatever requests::sign_out did, so the page leaves its waiting state
        // and the local session ends in either case.
        app.sync.run([](app::sync::Client& c) -> std::function<void(App&)> {
            requests::sign_out(c);
            return [](App& app) {
                app.window().account().set_signing_out(false);
                app.signed_out(0);
            };
        });
    });
    // An address that is empty after clean-up removes the preference, and request() then answers
    // with status 10. The preference is read back so that the client gets the stored value. The
    // empty function returned means nothing is left to do on the UI thread.
    handlers.change_server = weakly(app, [](App& app, const QString& typed) {
        auto address = server_address(typed);
        app.set_preference("server", address.empty() ? std::nullopt : std::optional(address));
        auto stored = app.preference("server").value_or("");
        app.sync.run([stored](app::sync::Client& c) -> std::function<void(App&)> {
            requests::set_base(c, stored);
            return {};
        });
    });
    // Puts the forms back to their start. Busy and signing_out are left alone because they
    // describe jobs still under way.
    handlers.dismiss = weakly(app, [](App& app) {
        auto& account = app.window().account();
        account.set_status(0);
        account.set_needs_code(false);
        account.set_reset_sent(false);
        account.set_confirming(false);
        account.emit_changes();
    });
}

} // namespace account

// Rebuilds the page from the stored preferences. A stored refresh token is what counts as signed
// in, so callers must change the preferences before calling this.
void App::show_account() {
    auto& account = window().account();
    const bool signed_in = preference("refresh_token").has_value();
    account.set_signed_in(signed_in);
    account.set_server(QString::fromStdString(preference("server").value_or("")));
    account.set_email(QString::fromStdString(preference("email").value_or("")));
    account.set_sync_state(signed_in ? 2 : 0);
    account.emit_changes();
}

// Takes over a new session. The rows are marked dirty before sync.now(), so that the sync it
// starts finds local data made before the sign-in as data to send.
void App::signed_in(const std::string& email) {
    set_preference("email", email);
    sync.reset(*this);
    // The statements run in turn and the first failure ends the block, leaving those after it
    // unrun.
    db([](database::Connection& c) -> database::Result<void> {
        namespace statements = database::statements;
        if (auto done = statements::goals_dirty_update(c); !done)
            return done.error();
        if (auto done = statements::tasks_dirty_update(c); !done)
            return done.error();
        if (auto done = statements::entries_dirty_update(c); !done)
            return done.error();
        return database::manager::routines::mark_all_dirty(c);
    });
    auto& account = window().account();
    account.set_needs_code(false);
    account.set_reset_sent(false);
    account.set_confirming(false);
    account.emit_changes();
    // Comes after the e-mail preference is written, since show_account() reads it from there.
    show_account();
    sync.now(*this);
    load_account();
}

// Ends the session locally: with status 0 after a wanted sign-out or account deletion, with 6 when
// failure() reports the session as refused. The e-mail preference stays, so show_account() still
// fills in the address.
void App::signed_out(int status) {
    set_preference("refresh_token", std::nullopt);
    sync.reset(*this);
    auto& account = window().account();
    account.set_status(status);
    account.sessions()->set(QList<ui::Device>());
    account.set_totp_enabled(false);
    account.set_totp_secret(QString());
    account.emit_changes();
    show_account();
}

// A counter instead of a flag lets two successes in a row be told apart: going from 3 to 4 and
// then to 5 is a change both times.
void App::succeeded() {
    auto& account = window().account();
    account.set_succeeded_count(account.succeeded_count() + 1);
    account.emit_changes();
}

// Fetches the user and the sessions. One `now` serves the whole list, so the ages of the rows are
// measured from the same moment.
void App::load_account() {
    account::request(*this,
        work([](app::sync::Client& c) { return requests::load_account(c); },
            [](App& app, const requests::AccountData& data) {
                auto& account = app.window().account();
                const auto now = app::now();
                QList<ui::Device> rows;
                for (const auto& session : data.sessions)
                    rows.append(account::device(session, now));
                account.set_email(QString::fromStdString(data.user.email));
                account.set_totp_enabled(data.user.totp_enabled);
                account.sessions()->set(rows);
                account.emit_changes();
            }),
        1);
}
