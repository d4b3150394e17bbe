#include "app/src/update/engine.h"

#include "app/src/fatal.h"
#include "app/src/post.h"
#include "app/src/update/download.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <cstdio>
#include <system_error>
#include <thread>

namespace update {

namespace {

template <class F> void spawn(F&& work) {
    try {
        std::thread(std::forward<F>(work)).detach();
    } catch (const std::system_error&) {
        app::fatal("failed to spawn thread");
    }
}

// Runs `change` on the UI thread with what `find` gives. False once the event loop has ended.
bool post(const Engine::Find& find, std::function<void(Engine&, ui::Updater&)> change) {
    return app::post([find, change = std::move(change)] {
        const auto target = find();
        change(*target.engine, *target.updater);
    });
}

// A worker whose result can no longer be delivered ends its thread, never the process: the program is
// already on its way out.
void loop_stopped() {
    std::fprintf(stderr, "Event loop has stopped\n");
}

} // namespace

Engine::Engine(Settings settings, Bundle bundle, Find find)
    : m_settings(std::move(settings))
    , m_bundle(std::move(bundle))
    , m_find(std::move(find)) {
}

void Engine::check(ui::Updater& updater) {
    if (!m_bundle())
        return;
    if (updater.state() != 0 || m_busy)
        return;
    m_busy = true;
    spawn([settings = m_settings, find = m_find] {
        auto result = newer(settings);
        if (!post(find, [result](Engine& engine, ui::Updater& updater) { engine.checked(updater, result); }))
            loop_stopped();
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

    spawn([settings = m_settings, find = m_find, version = std::move(version), bundle = *bundle] {
        const auto show = [&find](float progress) {
            return post(find, [progress](Engine&, ui::Updater& updater) {
                updater.set_progress(progress);
                updater.emit_changes();
            });
        };
        const auto deliver = [&](const Result<Replaced>& result) {
            if (!post(find, [result, bundle](Engine& engine, ui::Updater& updater) {
                    engine.finished(updater, result, bundle);
                }))
                loop_stopped();
        };
        const auto downloaded = download(settings, version, show);
        if (!downloaded)
            return deliver(Failure { downloaded.error() });
        if (downloaded->stopped)
            return loop_stopped();
        const bool shown = post(find, [](Engine&, ui::Updater& updater) {
            updater.set_state(3);
            updater.emit_changes();
        });
        if (!shown)
            return loop_stopped();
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
    QCoreApplication::exit(0);
}

void Engine::relaunch() {
    const auto bundle = std::exchange(m_installed, std::nullopt);
    if (!bundle)
        return;
    if (auto problem = launch(*bundle))
        app::fatal("Failed to open " + bundle->string() + ": " + *problem);
}

} // namespace update
