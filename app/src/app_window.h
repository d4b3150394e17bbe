#pragma once

// The root window: the QML engine with the root component, and the UI globals it carries.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QQmlEngine;
class QScreen;
#include <QQuickWindow>
class QTranslator;

namespace ui {
class About;
class Account;
class Names;
class Preferences;
class Shortcuts;
class Store;
class Updater;
} // namespace ui

class AppWindow {
public:
    // Builds the globals with their start values and loads the root component; null and the engine's
    // messages in `error` when the window cannot be created. `strong_text`, asked while the types load, tells
    // once it can whether the first view shows a long description's strong text (`Opening::strong_text`).
    // `prepare` gets the engine before the root component loads (a test hands it stand-ins there).
    static std::unique_ptr<AppWindow> make(QString* error, const std::function<std::optional<bool>()>& strong_text = {},
        const std::function<void(QQmlEngine&)>& prepare = {});
    ~AppWindow();

    ui::About& about() const { return *m_about; }
    ui::Account& account() const { return *m_account; }
    ui::Names& names() const { return *m_names; }
    ui::Preferences& preferences() const { return *m_preferences; }
    ui::Shortcuts& shortcuts() const { return *m_shortcuts; }
    ui::Store& store() const { return *m_store; }
    ui::Updater& updater() const { return *m_updater; }

    QQmlApplicationEngine& engine() const { return *m_engine; }
    // The root window; null once it is gone.
    QQuickWindow* window() const { return m_window.data(); }
    // Lives as long as the window: the App's weak handle watches it.
    QObject* handle() const { return m_globals.get(); }

    // Shows the window, runs the event loop until it ends, hides the window; the loop's exit code.
    int run_loop();

    // Installs the interface texts of a language code ("en" or "de") and re-translates every binding.
    // False when the translation cannot be loaded.
    bool select_translation(const QString& code);

private:
    AppWindow();

    // Gives the root the room of the screen the window is on, now and whenever it changes.
    void follow_screen(QScreen* screen);

    std::unique_ptr<QObject> m_globals;
    ui::About* m_about = nullptr;
    ui::Account* m_account = nullptr;
    ui::Names* m_names = nullptr;
    ui::Preferences* m_preferences = nullptr;
    ui::Shortcuts* m_shortcuts = nullptr;
    ui::Store* m_store = nullptr;
    ui::Updater* m_updater = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_screen_area;
    std::unique_ptr<QTranslator> m_translator;
};
