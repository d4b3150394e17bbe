#include "app/src/sync/sync.h"

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/manager.h"
#include "app/src/dates.h"
#include "app/src/post.h"
#include "app/src/sync/cycle.h"
#include "app/src/sync/engine.h"
#include "ui/account.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace app::sync {

void store(App& app, const TokenChange& change) {
    switch (change.kind) {
    case TokenChange::Kind::replaced:
        app.set_preference("refresh_token", change.token);
        break;
    case TokenChange::Kind::removed:
        app.set_preference("refresh_token", std::nullopt);
        break;
    case TokenChange::Kind::unchanged:
        break;
    }
}

} // namespace app::sync

namespace {

// Asks the UI thread to take what the worker handed over; false once the event loop has ended.
bool wake() {
    return app::post([] {
        auto app = App::current();
        app->sync.take(*app);
    });
}

// Whole minutes since a stored sync time, truncated toward zero.
int minutes_since(shared::Timestamp then, shared::Timestamp now) {
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(now.time_since_epoch().count(), then.time_since_epoch().count(), &elapsed))
        return then > now ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    auto minutes = elapsed / 60'000'000'000;
    return static_cast<int>(
        std::clamp<std::int64_t>(minutes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

Sync::Sync() = default;
Sync::~Sync() = default;

void Sync::start(App& app) {
    if (m_started)
        app::broken("Sync has been started already");
    auto server = app.preference("server");
    auto token = app.preference("refresh_token");
    app::sync::Client client(app::sync::url(server.value_or("")), token);
    m_engine = std::make_unique<app::sync::Engine>(std::move(client), wake);
    m_started = true;

    std::weak_ptr<App> weak = app.weak_from_this();
    m_periodic.setSingleShot(false);
    m_periodic.setInterval(60'000);
    QObject::connect(&m_periodic, &QTimer::timeout, [weak] {
        if (auto strong = weak.lock())
            app::kept([&] { strong->sync.now(*strong); });
    });
    m_periodic.start();

    app.show_account();
    now(app);
}

void Sync::run(Job job) {
    if (!m_engine)
        app::broken("Sync has not been started");
    if (!m_engine->send(std::move(job)))
        app::broken("Sync worker has stopped");
}

void Sync::take(App& app) {
    if (!m_engine)
        return;
    m_engine->take([&](const app::sync::TokenChange& change) { app::sync::store(app, change); },
        [&](const app::sync::Completion& completion) { completion(app); });
    // The close that waited tries again: the answer may have come.
    if (m_close_waits)
        app.close_again();
}

bool Sync::close_waits(App& app) {
    if (!m_engine)
        return false;
    if (m_engine->begin_close()) {
        // The sign-in may be lost: the loop ends with a failure, and the close says why.
        if (m_engine->answer_lost()) {
            QCoreApplication::exit(1);
            return true;
        }
        return false;
    }
    if (!m_close_waits) {
        m_close_waits = true;
        std::fprintf(stderr, "Brindlow keeps its window open and ends once the sync server has answered\n");
        auto& account = app.window().account();
        account.set_close_waits(true);
        account.emit_changes();
    }
    return true;
}

void Sync::close(App& app) {
    m_periodic.stop();
    m_nudge.stop();
    if (!m_engine)
        return;
    m_engine->close([&](const app::sync::TokenChange& change) { app::sync::store(app, change); });
    if (m_engine->answer_lost())
        std::fprintf(stderr,
            "The sync server did not answer before the end and may have changed the sign-in: Brindlow may start signed "
            "out\n");
}

void Sync::now(App& app) {
    // After the close no cycle starts: nothing would take its answer.
    if (m_engine && m_engine->closing())
        return;
    if (!app.preference("refresh_token"))
        return;
    if (m_syncing) {
        m_again = true;
        return;
    }
    const auto day = app::today();
    // No cursor, or one that does not read, pulls every row again; the merge keeps the newer of each.
    const auto cursor = app.db([](database::Connection& c) {
                              namespace preferences = database::manager::preferences;
                              return preferences::read(c, "cursor", preferences::cursor);
                          }).value_or(0);
    auto collected = std::make_shared<const app::sync::Collected>(
        app.db([&](database::Connection& c) { return app::sync::collect(c, cursor); }));
    // Syncing from here on: a read that failed above leaves the next cycle free to start.
    m_syncing = true;
    auto& account = app.window().account();
    account.set_sync_state(1);
    account.emit_changes();

    run([collected, day](app::sync::Client& client) -> app::sync::Completion {
        const bool session = client.refresh_token.has_value();
        auto outcome = std::make_shared<app::sync::Outcome<shared::sync::SyncResponse>>(
            app::sync::exchange(client, collected->request));
        return [collected, day, outcome, session](App& app) {
            auto& self = app.sync;
            self.m_syncing = false;
            auto previous = self.pulled_day;
            self.pulled_day = day;
            auto& account = app.window().account();
            if (*outcome) {
                try {
                    app.db([&](database::Connection& c) {
                        return app::sync::merge(c, collected->pushed, outcome->value(), app::now());
                    });
                } catch (const app::Kept&) {
                    // Nothing received was stored: the sync failed, and the next one sends and takes it all again.
                    account.set_sync_state(3);
                    account.emit_changes();
                    throw;
                }
                account.set_sync_state(2);
                account.emit_changes();
                app.refresh();
            } else if (app::sync::ended_before(outcome->error(), session)) {
                // Signed out while this cycle waited: the sign-out has shown it.
            } else if (outcome->error().kind == app::sync::Error::Kind::Unauthorized) {
                app.signed_out(6);
            } else {
                std::fprintf(stderr, "Sync failed: %s\n", app::sync::debug_text(outcome->error()).c_str());
                account.set_sync_state(3);
                account.emit_changes();
                if (!previous || *previous < day)
                    app.refresh();
            }
            if (self.m_again) {
                self.m_again = false;
                self.now(app);
            }
        };
    });
}

void Sync::soon(App& app) {
    std::weak_ptr<App> weak = app.weak_from_this();
    QObject::disconnect(&m_nudge, nullptr, nullptr, nullptr);
    QObject::connect(&m_nudge, &QTimer::timeout, [weak] {
        if (auto strong = weak.lock())
            app::kept([&] { strong->sync.now(*strong); });
    });
    m_nudge.setSingleShot(true);
    m_nudge.start(2000);
}

void Sync::tick(App& app) {
    // Never synced, as far as a time that does not read tells.
    int minutes = -1;
    if (auto time = app.db([](database::Connection& c) {
            namespace preferences = database::manager::preferences;
            return preferences::read(c, "synced_at", preferences::synced_at);
        }))
        minutes = minutes_since(*time, app::now());
    auto& account = app.window().account();
    account.set_synced_minutes(minutes);
    account.emit_changes();
}

void Sync::reset(App& app) {
    app.set_preference("cursor", std::nullopt);
    app.set_preference("synced_at", std::nullopt);
}

bool Sync::pulled(App& app, shared::Day day) {
    if (!app.preference("refresh_token"))
        return true;
    return pulled_day && *pulled_day >= day;
}
