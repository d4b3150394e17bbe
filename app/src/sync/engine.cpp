#include "app/src/sync/engine.h"

#include "app/src/fatal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace app::sync {

namespace {

// What the worker hands to the UI thread: a finished job's change of the refresh token with its completion, or a
// rotated token alone.
struct Handed {
    std::uint64_t number = 0;
    TokenChange change;
    Completion completion;
    // The change is whole without its completion, so the close stores it even though the completion cannot run.
    bool alone = true;
};

} // namespace

struct Engine::State {
    Channel<Job> channel;
    // Set, under `mutex`, as the close begins: no exchange begins any more, a running one is cut off (but for one
    // whose answer the program keeps), and no further job runs.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);

    std::mutex mutex;
    // Told of a result handed over, a token change dealt with, and the worker's end.
    std::condition_variable changed;
    std::deque<Handed> mailbox;
    std::uint64_t handed = 0; // the number of the last result handed over
    std::uint64_t dealt = 0; // every result up to this number has had its token change stored, or dropped
    bool keeping = false; // the worker is inside an exchange whose answer the program keeps
    bool close_waits = false; // the window's close waits for that exchange: its end wakes the UI thread
    bool answer_lost = false; // such an exchange ended without its answer while a close waited for it
    bool closed = false; // the close after the event loop has begun
    bool finished = false; // the worker holds nothing of libcurl any more
    // The process the worker runs in: a process forked from it has no worker, and its close waits for none.
    const pid_t process = ::getpid();
};

namespace {

// Hands a result to the UI thread. One that changes the refresh token is waited for until the UI thread has stored
// it (or the close has dropped it), so that no request goes out with a token the file does not hold: a close or a
// kill later on leaves the token the server takes now, not an old one that it refuses. False where the UI thread
// could not be woken, as the event loop has ended.
bool hand(Engine::State& state, const Wake& wake, Handed handed) {
    const bool changes = handed.change.kind != TokenChange::Kind::unchanged;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(state.mutex);
        number = handed.number = ++state.handed;
        state.mailbox.push_back(std::move(handed));
    }
    state.changed.notify_all();
    // Once the close has begun, it takes what is handed over itself.
    const bool woken = state.stopping->load() || wake();
    if (changes) {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&] { return state.dealt >= number; });
    }
    return woken;
}

// The exchanges whose answer the program keeps begin only before the close, and the close waits for them.
Client::Keeping keeping(Engine::State& state, const Wake& wake) {
    return {
        [&state] {
            std::lock_guard lock(state.mutex);
            if (state.stopping->load())
                return false;
            state.keeping = true;
            return true;
        },
        [&state, wake](bool settled) {
            bool waits = false;
            {
                std::lock_guard lock(state.mutex);
                state.keeping = false;
                if (!settled && (state.close_waits || state.stopping->load()))
                    state.answer_lost = true;
                waits = state.close_waits && !state.stopping->load();
            }
            state.changed.notify_all();
            if (waits)
                (void)wake();
        },
    };
}

void run_jobs(Engine::State& state, Client client, const Wake& wake) {
    const auto& stopping = *state.stopping;
    client.keeping = keeping(state, wake);
    // The refresh token as the UI thread stores it.
    auto kept = client.refresh_token;
    bool woken = true;
    client.rotated = [&](const std::string& token) {
        woken = hand(state, wake, { 0, { TokenChange::Kind::replaced, token }, {}, true }) && woken;
        kept = token;
    };
    while (auto job = state.channel.receive()) {
        if (stopping.load() || !woken)
            break;
        Completion completion = *job ? (*job)(client) : Completion();
        // A session this job began (a sign-in) belongs with its completion, which readies the rows for the account.
        const bool begun = !kept && client.refresh_token;
        auto change = compare(kept, client.refresh_token);
        kept = client.refresh_token;
        woken = hand(state, wake, { 0, std::move(change), std::move(completion), !begun }) && woken;
    }
    // Only this thread stops: the process is already on its way out.
    if (!woken)
        std::fputs("Event loop has stopped\n", stderr);
}

void work(std::shared_ptr<Engine::State> state, Client client, Wake wake) {
    // The client and every job go before the engine hears of the end.
    run_jobs(*state, std::move(client), wake);
    state->channel.hang_up();
    {
        std::lock_guard lock(state->mutex);
        state->finished = true;
    }
    state->changed.notify_all();
}

} // namespace

TokenChange compare(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    if (before == after)
        return {};
    if (!after)
        return { TokenChange::Kind::removed, {} };
    return { TokenChange::Kind::replaced, *after };
}

Engine::Engine(Client client, Wake wake)
    : m_state(std::make_shared<State>()) {
    client.cancel = m_state->stopping;
    try {
        m_thread = std::thread(work, m_state, std::move(client), std::move(wake));
    } catch (const std::system_error& error) {
        app::fatal(std::string("Failed to start the sync worker: ") + error.what());
    }
}

Engine::~Engine() {
    close({});
}

bool Engine::send(Job job) {
    return m_state->channel.send(std::move(job));
}

bool Engine::closing() const {
    return m_state->stopping->load();
}

void Engine::take(const Store& store, const std::function<void(const Completion&)>& run) {
    auto& state = *m_state;
    for (;;) {
        Handed handed;
        {
            std::lock_guard lock(state.mutex);
            if (state.mailbox.empty() || state.stopping->load())
                return;
            handed = std::move(state.mailbox.front());
            state.mailbox.pop_front();
        }
        // Each result on its own: one that cannot be stored leaves the others to be taken.
        app::kept([&] {
            // The worker goes on once the token is stored, or once storing it failed.
            struct Dealt {
                State& state;
                std::uint64_t number;
                ~Dealt() {
                    {
                        std::lock_guard lock(state.mutex);
                        state.dealt = std::max(state.dealt, number);
                    }
                    state.changed.notify_all();
                }
            };
            {
                Dealt dealt { state, handed.number };
                if (handed.change.kind != TokenChange::Kind::unchanged)
                    store(handed.change);
            }
            if (handed.completion)
                run(handed.completion);
        });
    }
}

bool Engine::answer_lost() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->answer_lost;
}

bool Engine::begin_close() {
    auto& state = *m_state;
    std::lock_guard lock(state.mutex);
    if (state.keeping) {
        state.close_waits = true;
        return false;
    }
    state.stopping->store(true);
    return true;
}

void Engine::close(const Store& store) {
    auto& state = *m_state;
    std::unique_lock lock(state.mutex);
    if (state.closed)
        return;
    state.closed = true;
    if (::getpid() != state.process) {
        m_thread.detach();
        return;
    }
    // A worker still inside libcurl when the process ends meets the TLS library's clean-up at the exit (and the
    // program's statics going) on another thread, which frees what the worker still uses: the worker ends first.
    // A running exchange notices the cut within about a second; one whose answer the program keeps runs to its end.
    state.stopping->store(true);
    state.channel.close();
    // No such exchange begins from here on.
    if (state.keeping)
        std::fputs("Brindlow ends once the sync server has answered\n", stderr);
    for (;;) {
        // Completions cannot run any more; the token changes that stand alone are stored all the same.
        while (!state.mailbox.empty()) {
            auto handed = std::move(state.mailbox.front());
            state.mailbox.pop_front();
            const auto number = handed.number;
            lock.unlock();
            if (store && handed.alone && handed.change.kind != TokenChange::Kind::unchanged)
                app::kept([&] { store(handed.change); });
            handed = {};
            lock.lock();
            state.dealt = std::max(state.dealt, number);
            state.changed.notify_all();
        }
        if (state.finished)
            break;
        state.changed.wait(lock, [&] { return state.finished || !state.mailbox.empty(); });
    }
    lock.unlock();
    m_thread.join();
}

} // namespace app::sync
