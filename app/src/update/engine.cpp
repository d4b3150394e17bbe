#include "app/src/update/engine.h"

#include "app/src/ends.h"
#include "app/src/fatal.h"
#include "app/src/post.h"
#include "app/src/update/download.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace update {

struct Engine::State {
    // Set at the end: a running request is cut off and nothing more is posted.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0; // threads that have not ended
    bool installing = false; // a thread unpacks or swaps the bundle, which is never cut
};

namespace {

using Change = std::function<void(Engine&, ui::Updater&)>;

// Runs `change` on the UI thread with what `find` gives. False once the event loop has ended. The caller holds the
// state's lock and has seen the engine go on.
bool post_locked(const Engine::Find& find, Change change) {
    return app::post([find, change = std::move(change)] {
        const auto target = find();
        change(*target.engine, *target.updater);
    });
}

// As post_locked, and false once the engine is ending: its end and a post never cross, so none follows the end.
bool post(Engine::State& state, const Engine::Find& find, Change change) {
    std::lock_guard lock(state.mutex);
    return !state.stopping->load() && post_locked(find, std::move(change));
}

// A worker whose result can no longer be delivered ends its thread, never the process: the program is
// already on its way out. At the engine's own end that goes without saying.
void loop_stopped(const Engine::State& state) {
    if (!state.stopping->load())
        std::fprintf(stderr, "Event loop has stopped\n");
}

} // namespace

Engine::Engine(Settings settings, Bundle bundle, Find find)
    : m_settings(std::move(settings))
    , m_bundle(std::move(bundle))
    , m_find(std::move(find))
    , m_state(std::make_shared<State>()) {
    m_settings.cancel = m_state->stopping;
}

Engine::~Engine() {
    // A thread still inside libcurl when the process ends meets the TLS library's clean-up at the exit (and the
    // program's statics going) on another thread, which frees what the thread still uses: the threads end first.
    // A running request notices the cut within about a second; one that does not end in time is left behind. An
    // install past its download is never cut, as a bundle half swapped would not start again.
    std::unique_lock lock(m_state->mutex);
    m_state->stopping->store(true);
    const auto done = [&] { return m_state->running == 0; };
    bool ended = m_state->ended.wait_for(lock, stop_wait, done);
    if (!ended && m_state->installing) {
        m_state->ended.wait(lock, done);
        ended = true;
    }
    lock.unlock();
    for (auto& thread : m_threads) {
        if (ended)
            thread.join();
        else
            thread.detach();
    }
}

template <class F> void Engine::spawn(F work) {
    {
        // Threads that have ended are joined here rather than kept, or an hourly check would pile them up.
        std::lock_guard lock(m_state->mutex);
        if (m_state->running == 0) {
            for (auto& thread : m_threads)
                thread.join();
            m_threads.clear();
        }
        ++m_state->running;
    }
    try {
        m_threads.emplace_back([state = m_state, work = std::move(work)]() mutable {
            // What the work holds goes before the engine hears of the end.
            {
                auto job = std::move(work);
                job(*state);
            }
            {
                std::lock_guard lock(state->mutex);
                --state->running;
                state->installing = false;
            }
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        app::fatal("failed to spawn thread");
    }
}

void Engine::check(ui::Updater& updater) {
    if (!m_bundle())
        return;
    if (updater.state() != 0 || m_busy)
        return;
    m_busy = true;
    spawn([settings = m_settings, find = m_find](State& state) {
        auto result = newer(settings);
        if (!post(state, find, [result](Engine& engine, ui::Updater& updater) { engine.checked(updater, result); }))
            loop_stopped(state);
    });
}

void Engine::checked(ui::Updater& updater, const Result<std::optional<std::string>>& result) {
    m_busy = false;
    if (!result) {
        std::fprintf(stderr, "Update check failed: %s\n", result.error().c_str());
        return;
    }
    if (*result)
        offer(updater, **result);
}

void Engine::offer(ui::Updater& updater, const std::string& version) {
    if (m_dismissed == version)
        return;
    if (updater.state() != 0)
        return;
    updater.set_version(QString::fromStdString(version));
    updater.set_progress(0);
    updater.set_error(QString());
    updater.set_state(1);
    updater.emit_changes();
}

void Engine::dismiss(ui::Updater& updater) {
    if (updater.state() == 1)
        m_dismissed = updater.version().toStdString();
    updater.set_state(0);
    updater.emit_changes();
}

void Engine::install(ui::Updater& updater) {
    const auto bundle = m_bundle();
    if (!bundle) {
        updater.set_state(0);
        updater.emit_changes();
        return;
    }
    if (updater.state() != 1 || m_busy)
        return;
    m_busy = true;
    std::string version = updater.version().toStdString();
    updater.set_state(2);
    updater.emit_changes();

    spawn([settings = m_settings, find = m_find, version = std::move(version), bundle = *bundle](State& state) {
        const auto show = [&](float progress) {
            return post(state, find, [progress](Engine&, ui::Updater& updater) {
                updater.set_progress(progress);
                updater.emit_changes();
            });
        };
        // A download cut off at the engine's end is a failure that is never shown.
        const auto deliver = [&](const Result<Replaced>& result) {
            if (!post(state, find, [result, bundle](Engine& engine, ui::Updater& updater) {
                    engine.finished(updater, result, bundle);
                }))
                loop_stopped(state);
        };
        const auto downloaded = download(settings, version, show);
        if (!downloaded)
            return deliver(Failure { downloaded.error() });
        if (downloaded->stopped)
            return loop_stopped(state);
        {
            // From here on the engine's end waits for the swap rather than leave it halfway.
            std::lock_guard lock(state.mutex);
            const bool shown = !state.stopping->load() && post_locked(find, [](Engine&, ui::Updater& updater) {
                updater.set_state(3);
                updater.emit_changes();
            });
            if (!shown)
                return loop_stopped(state);
            state.installing = true;
        }
        deliver(replace(bundle, version, downloaded->archive));
    });
}

void Engine::finished(ui::Updater& updater, const Result<Replaced>& result, const std::filesystem::path& bundle) {
    m_busy = false;
    if (!result) {
        std::fprintf(stderr, "Update failed: %s\n", result.error().c_str());
        updater.set_error(QString::fromStdString(result.error()));
        updater.set_state(4);
        updater.emit_changes();
        return;
    }
    // The new bundle is in place, so the update has succeeded even when its staging folder stayed behind.
    if (result->note)
        std::fprintf(stderr, "Update installed; %s\n", result->note->c_str());
    m_installed = bundle;
    if (!QCoreApplication::instance())
        app::broken("Event loop has stopped");
    // The restart into the new bundle ends the program as a request to end does: the window closes through its
    // guard (where the database is unsaved, it stays and says so until it is saved), then the close's steps, then
    // the new bundle starts.
    ends::request_end();
}

void Engine::relaunch() {
    const auto bundle = std::exchange(m_installed, std::nullopt);
    if (!bundle)
        return;
    if (auto problem = launch(*bundle))
        app::fatal("Failed to open " + bundle->string() + ": " + *problem);
}

} // namespace update
