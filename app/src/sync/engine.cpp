#include "app/src/sync/engine.h"

#include "app/src/fatal.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace app::sync {

struct Engine::State {
    Channel<Job> channel;
    // Set at the end: the running exchange is cut off and no further job runs or is handed back.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false; // the worker holds nothing of libcurl any more
};

namespace {

// Hands a refresh token that a refresh answer rotated to the UI thread and waits until it is stored: a quit or a
// kill during the rest of the job then leaves the new token, not the old one that the server refuses now.
void store(const Deliver& deliver, const std::string& token, const std::atomic<bool>& stopping) {
    auto stored = std::make_shared<std::promise<void>>();
    auto done = stored->get_future();
    // Refused, or dropped with the event loop's queue at the end: the process is on its way out, and the job
    // finds the loop gone when it ends.
    if (!deliver({ TokenChange::Kind::replaced, token }, [stored](App&) { stored->set_value(); }))
        return;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready && !stopping.load()) { }
}

void run_jobs(Engine::State& state, Client client, const Deliver& deliver) {
    const auto& stopping = *state.stopping;
    // The refresh token as the UI thread stores it.
    auto kept = client.refresh_token;
    client.rotated = [&](const std::string& token) {
        store(deliver, token, stopping);
        kept = token;
    };
    while (auto job = state.channel.receive()) {
        if (stopping.load())
            break;
        Completion completion = *job ? (*job)(client) : Completion();
        if (stopping.load())
            break;
        auto change = compare(kept, client.refresh_token);
        kept = client.refresh_token;
        if (!deliver(std::move(change), std::move(completion))) {
            // Only this thread stops: the process is already on its way out.
            std::fputs("Event loop has stopped\n", stderr);
            break;
        }
    }
}

void work(std::shared_ptr<Engine::State> state, Client client, Deliver deliver) {
    // The client and every job go before the engine hears of the end.
    run_jobs(*state, std::move(client), deliver);
    state->channel.hang_up();
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
    }
    state->ended.notify_all();
}

} // namespace

TokenChange compare(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    if (before == after)
        return {};
    if (!after)
        return { TokenChange::Kind::removed, {} };
    return { TokenChange::Kind::replaced, *after };
}

Engine::Engine(Client client, Deliver deliver)
    : m_state(std::make_shared<State>()) {
    client.cancel = m_state->stopping;
    try {
        m_thread = std::thread(work, m_state, std::move(client), std::move(deliver));
    } catch (const std::system_error& error) {
        app::fatal(std::string("Failed to start the sync worker: ") + error.what());
    }
}

Engine::~Engine() {
    // A worker still inside libcurl when the process ends meets the TLS library's clean-up at the exit (and the
    // program's statics going) on another thread, which frees what the worker still uses: the worker ends first.
    // A running exchange notices the cut within about a second; one that does not end in time is left behind.
    m_state->stopping->store(true);
    m_state->channel.close();
    std::unique_lock lock(m_state->mutex);
    const bool finished = m_state->ended.wait_for(lock, stop_wait, [&] { return m_state->finished; });
    lock.unlock();
    if (finished)
        m_thread.join();
    else
        m_thread.detach();
}

bool Engine::send(Job job) {
    return m_state->channel.send(std::move(job));
}

} // namespace app::sync
