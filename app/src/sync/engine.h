#pragma once

// The sync worker: one thread that owns the Client and runs the jobs of the channel one at a time, in the
// order sent. Every change of the refresh token that the server brings goes to the UI thread, which owns the
// database, through one mailbox: a job's change with its completion, and a token that a refresh rotates at once,
// before the job sends anything with it. The UI thread takes the mailbox while the event loop runs, and the close
// takes it after the loop has ended. No close cuts an exchange whose answer the program keeps: the window's close
// waits for it with the event loop running, and any other end waits for it before the process goes.

#include "app/src/sync/channel.h"
#include "app/src/sync/client.h"
#include "app/src/sync/sync.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace app::sync {

// What a job did to the refresh token, for the stored preference.
struct TokenChange {
    enum class Kind { unchanged, removed, replaced };

    Kind kind = Kind::unchanged;
    std::string token; // the new token, for replaced only

    bool operator==(const TokenChange&) const = default;
};

// Compares the client's refresh token before and after a job.
TokenChange compare(const std::optional<std::string>& before, const std::optional<std::string>& after);

using Completion = std::function<void(App&)>;

// Runs on the worker: asks the UI thread to take what is waiting for it (`Engine::take`). False when that is no
// longer possible (the event loop has ended); the worker then runs no further job, and the close takes what waits.
using Wake = std::function<bool()>;

// On the UI thread: stores a change of the refresh token.
using Store = std::function<void(const TokenChange&)>;

// On the UI thread: writes or deletes "refresh_token" as the change says, before anything runs that reads it.
void store(App& app, const TokenChange& change);

// Whether a job's failure says only that the session had ended before the job began: a sign-out (or a session
// the server refused) ahead of it in the queue, whose own completion has signed out and said so.
inline bool ended_before(const Error& error, bool session_at_start) {
    return error.kind == Error::Kind::Unauthorized && !session_at_start;
}

class Engine {
public:
    // Starts the worker thread with the client.
    Engine(Client client, Wake wake);
    // Ends the worker as `close` does, where no close came first; what waits for the UI thread is dropped.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Queues a job; false when the worker has stopped.
    bool send(Job job);

    // On the UI thread while the event loop runs: what the worker has handed over, in order: each change of the
    // refresh token through `store` (the worker goes on once it is stored), then each completion through `run`.
    // Nothing once the close has begun.
    void take(const Store& store, const std::function<void(const Completion&)>& run);

    // On the UI thread, as the window is asked to close: whether the close may go on now. Not while the worker is
    // inside an exchange whose answer the program keeps (Client::keeps): the worker wakes the UI thread once it has
    // ended, and everything goes on as before meanwhile. Otherwise the close begins here: no exchange begins any
    // more, a running one is cut off, and nothing handed over is taken but by `close`.
    bool begin_close();

    // On the UI thread, once the event loop has ended: begins the close where `begin_close` did not, drops the jobs
    // still queued, and waits for the worker to end (the end of the process follows, and takes libcurl, its TLS
    // library and the program's statics with it). An exchange whose answer the program keeps is waited for, as long
    // as it moves (its own bound when nothing moves), and said so on standard error. Meanwhile every change of the
    // refresh token that stands on its own is stored through `store`: a rotated token, and a session ended. A
    // sign-in's new session is not: its completion, which readies the rows for the account, can no longer run.
    void close(const Store& store);

    // Whether the close has begun.
    bool closing() const;
    // Whether an exchange whose answer the program keeps ended without it while a close waited for it: the server may
    // have changed the session the program stores.
    bool answer_lost() const;

    // What the engine and its worker share.
    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace app::sync
