#pragma once

// The sync engine's handle, one field of App: the worker with its job channel, the timers, and the
// cycle that pushes dirty rows and merges what the server sends back.

#include "shared/values.h"

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class App;

// The engine lives in app::sync: a global namespace "sync" would collide with the POSIX function sync().
namespace app::sync {
class Client;
class Engine;
} // namespace app::sync

// A one-shot operation for the sync worker, run with the worker's client; what it returns runs on the UI
// thread with the App (after any change of the refresh token has been stored).
using Job = std::function<std::function<void(App&)>(app::sync::Client&)>;

class Sync {
public:
    Sync();
    ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    // The local date at which the last finished sync had started; none before the first.
    std::optional<shared::Day> pulled_day;

    // Once, after the first refresh: worker, client, the 60 s timer, the account state, a first sync.
    void start(App& app);
    // A sync now, or one more after the running one; nothing without a stored refresh token.
    void now(App& app);
    // Restarts the 2 s nudge; a burst of edits gives one sync 2 s after the last.
    void soon(App& app);
    // Minutes since the last sync into Account::synced_minutes.
    void tick(App& app);
    // Forgets the cursor and the last sync time.
    void reset(App& app);
    // Whether today's list may be prepared: always when signed out, else after a sync started that day.
    bool pulled(App& app, shared::Day day);
    // Sends a job to the worker, in order; fatal when not started or the worker has stopped.
    void run(Job job);
    // Takes what the worker has handed back: each change of the refresh token stored, each completion run.
    void take(App& app);
    // As the window is asked to close: whether the close waits for an answer of the sync server that the program
    // keeps (a refresh's rotated token, a sign-in, the account's deletion), which is under way. The window says so
    // meanwhile and closes itself once the answer has come; otherwise the close begins, and nothing syncs afterwards.
    // Where such an answer ended without coming, the event loop ends with a failure and the close says why.
    bool close_waits(App& app);
    // Once the event loop has ended: ends the worker and waits for it, storing every change of the refresh token
    // that it brings meanwhile. Nothing syncs afterwards.
    void close(App& app);

private:
    std::unique_ptr<app::sync::Engine> m_engine;
    QTimer m_periodic;
    QTimer m_nudge;
    bool m_started = false;
    // A cycle has been sent and its completion has not run yet.
    bool m_syncing = false;
    // Sync::now was called while a cycle ran: one more follows it.
    bool m_again = false;
    // The window's close waits for an answer under way.
    bool m_close_waits = false;
};
