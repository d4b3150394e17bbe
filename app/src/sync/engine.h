#pragma once

// The sync worker: one thread that owns the Client and runs the jobs of the channel one at a time, in the
// order sent, handing each completion back with the change of the refresh token the job caused. A refresh token
// that a refresh rotates is handed back at once, and the job goes on once it is stored.

#include "app/src/sync/channel.h"
#include "app/src/sync/client.h"
#include "app/src/sync/sync.h"

#include <chrono>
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

// Runs on the worker: hands a finished job's token change and completion to the UI thread. False when that
// is no longer possible (the event loop has ended); the worker then stops.
using Deliver = std::function<bool(TokenChange, Completion)>;

// On the UI thread, for every finished job: stores the change of the refresh token ("refresh_token" written or
// deleted), then runs the completion.
void answer(App& app, const TokenChange& change, const Completion& completion);

class Engine {
public:
    // At most this long the end of the engine waits for the worker to let go of libcurl.
    static constexpr std::chrono::seconds stop_wait { 5 };

    // Starts the worker thread with the client.
    Engine(Client client, Deliver deliver);
    // Cuts a running exchange off, drops the jobs still queued and waits for the worker to end (the end of the
    // process follows, and takes libcurl, its TLS library and the program's statics with it).
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Queues a job; false when the worker has stopped.
    bool send(Job job);

    // What the engine and its worker share.
    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace app::sync
