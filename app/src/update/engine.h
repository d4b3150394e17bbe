#pragma once

// The self-updater's state machine on the UI thread: the release check and offer, dismissing, the install
// thread with its download and swap, and the relaunch after the event loop has ended. It reaches the
// program only through the Updater global and the posting helper, so it runs without the App in tests.

#include "app/src/update/install.h"
#include "app/src/update/release.h"

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ui {
class Updater;
}

namespace update {

class Engine {
public:
    // What a posted result works on, found anew on the UI thread when it runs; `keep` holds the owner alive
    // meanwhile. The finder ends the process when the owner is gone.
    struct Target {
        std::shared_ptr<void> keep;
        Engine* engine = nullptr;
        ui::Updater* updater = nullptr;
    };
    using Find = std::function<Target()>;
    // The bundle the program runs from, none outside a bundle.
    using Bundle = std::function<std::optional<std::filesystem::path>()>;

    // At most this long the end of the engine waits for a check or download to let go of libcurl; an install past
    // its download is waited for to its end.
    static constexpr std::chrono::seconds stop_wait { 5 };

    Engine(Settings settings, Bundle bundle, Find find);
    // Cuts a running check or download off and waits for the threads to end (the end of the process follows, and
    // takes libcurl, its TLS library and the program's statics with it); nothing is posted afterwards.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A release check on a thread of its own, when running from a bundle, nothing is shown and none runs.
    void check(ui::Updater& updater);
    // Shows a newer version unless it was dismissed in this run or something else is shown.
    void offer(ui::Updater& updater, const std::string& version);
    // Hides the dialog; an offer dismissed in state 1 is not offered again in this run.
    void dismiss(ui::Updater& updater);
    // Starts the download and install of the offered version, in state 1 when nothing runs.
    void install(ui::Updater& updater);
    // After the event loop: starts the installed bundle, when there is one; fatal when it cannot start.
    void relaunch();

    bool busy() const { return m_busy; }
    const std::optional<std::filesystem::path>& installed() const { return m_installed; }
    // The hourly check; the owner connects and starts it.
    QTimer& timer() { return m_timer; }

    // What the engine and its threads share.
    struct State;

private:
    template <class F> void spawn(F work);

    void checked(ui::Updater& updater, const Result<std::optional<std::string>>& result);
    void finished(ui::Updater& updater, const Result<Replaced>& result, const std::filesystem::path& bundle);

    Settings m_settings;
    Bundle m_bundle;
    Find m_find;
    std::optional<std::string> m_dismissed;
    std::optional<std::filesystem::path> m_installed;
    QTimer m_timer;
    bool m_busy = false;
    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};

} // namespace update
