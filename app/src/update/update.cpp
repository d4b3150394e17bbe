/*
 * Connects the App to its update engine. The constructor gives the engine its callbacks, start
 * hooks the Updater's two handlers and an hourly timer to it, and relaunch passes straight
 * through. The hooks hold the App weakly and lock it when they fire, so none of them keeps it
 * alive.
 */
#include "app/src/update/update.h"

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/update/engine.h"
#include "ui/updater.h"

#include <chrono>

namespace {

// The App's engine and Updater, for a handler or timer that holds the App weakly.
template <class F> auto weakly(std::weak_ptr<App> weak, F f) {
    return [weak = std::move(weak), f] {
        auto app = weak.lock();
        if (!app)
            app::broken("App has been dropped");
        app::kept([&] { f(*app); });
    };
}

} // namespace

Update::Update()
    : m_engine(std::make_unique<update::Engine>(
        update::built_in(), [] { return update::installed(); },
        [] {
            // Both raw pointers are read first, because app must not be used once it has been
            // moved into the Target.
            auto app = App::current();
            auto* updater = &app->window().updater();
            auto* engine = app->update.m_engine.get();
            return update::Engine::Target { std::move(app), engine, updater };
        })) {
}

// Defined here because unique_ptr needs the complete Engine type to delete it, and the header only
// declares it.
Update::~Update() = default;

void Update::start(App& app) {
    auto& updater = app.window().updater();
    const std::weak_ptr<App> weak = app.weak_from_this();
    updater.handlers.install = weakly(weak, [](App& app) { app.update.m_engine->install(app.window().updater()); });
    updater.handlers.dismiss = weakly(weak, [](App& app) { app.update.m_engine->dismiss(app.window().updater()); });

    auto& timer = m_engine->timer();
    timer.setInterval(std::chrono::hours(1));
    // A tick that finds the App gone does nothing, while the handlers above report it as broken.
    QObject::connect(&timer, &QTimer::timeout, &timer, [weak] {
        if (auto app = weak.lock())
            app::kept([&] { app->update.m_engine->check(app->window().updater()); });
    });
    timer.start();
    m_engine->check(updater);
}

void Update::relaunch() {
    m_engine->relaunch();
}
