#include "app/src/app_window.h"

#include "app/src/fatal.h"
#include "app/src/scene_graph.h"
#include "ui/about.h"
#include "ui/account.h"
#include "ui/fonts.h"
#include "ui/names.h"
#include "ui/preferences.h"
#include "ui/shortcuts.h"
#include "ui/store.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QTranslator>
#include <chrono>
#include <thread>

AppWindow::AppWindow()
    : m_globals(std::make_unique<QObject>())
{
    m_about = new ui::About(m_globals.get());
    m_account = new ui::Account(m_globals.get());
    m_names = new ui::Names(m_globals.get());
    m_preferences = new ui::Preferences(m_globals.get());
    m_shortcuts = new ui::Shortcuts(m_globals.get());
    m_store = new ui::Store(m_globals.get());
    m_updater = new ui::Updater(m_globals.get());
    ui::About::register_instance(m_about);
    ui::Account::register_instance(m_account);
    ui::Names::register_instance(m_names);
    ui::Preferences::register_instance(m_preferences);
    ui::Shortcuts::register_instance(m_shortcuts);
    ui::Store::register_instance(m_store);
    ui::Updater::register_instance(m_updater);
}

AppWindow::~AppWindow()
{
    // The engine goes first: its bindings still read the globals while it is torn down.
    m_engine.reset();
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

std::unique_ptr<AppWindow> AppWindow::make(QString* error, const std::function<std::optional<bool>()>& strong_text,
    const std::function<void(QQmlEngine&)>& prepare)
{
    // The fonts are read while the engine is made and the root component's types load: the objects need them
    // only when they are made.
    ui::begin_registering_fonts();
    scene_graph::choose();
    std::unique_ptr<AppWindow> window(new AppWindow());
    window->m_engine = std::make_unique<QQmlApplicationEngine>();
    if (prepare)
        prepare(*window->m_engine);
    const QUrl url(QStringLiteral("qrc:/qt/qml/Brindlow/AppWindow.qml"));
    // Kept until the root is made, so the load finds the types read. They load on the loader thread, which now and
    // then has this thread run a step of the load (posted as a user event) and waits for it: between those steps
    // this thread registers the fonts and makes the first page's font engines, and the strong face once the
    // start's worker tells that the first view wants it. The load then waits for the rest.
    const QQmlComponent types(window->m_engine.get(), url, QQmlComponent::Asynchronous);
    std::optional<bool> strong = strong_text ? std::nullopt : std::optional(false);
    while (types.isLoading()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
        if (!ui::fonts_prepared()) {
            if (ui::prepare_fonts())
                continue;
        } else {
            if (!strong)
                strong = strong_text();
            if (strong) {
                if (*strong)
                    ui::prepare_strong_face();
                break;
            }
        }
        // Waiting for the fonts' reading thread or for the worker's answer.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The fonts are built in: failing to register them is a broken build.
    if (auto failure = ui::register_fonts(); !failure.isEmpty())
        app::broken(failure.toStdString());
    QStringList messages;
    // Collects the load's warnings only: the connection ends before `messages` goes out of scope.
    auto collect = QObject::connect(window->m_engine.get(), &QQmlApplicationEngine::warnings,
        [&messages](const QList<QQmlError>& warnings) {
            for (const auto& warning : warnings)
                messages << warning.toString();
        });
    window->m_engine->load(url);
    QObject::disconnect(collect);
    const auto roots = window->m_engine->rootObjects();
    auto* root = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!root) {
        if (error)
            *error = messages.isEmpty() ? QStringLiteral("Failed to create the window") : messages.join('\n');
        return nullptr;
    }
    window->m_window = root;
    window->follow_screen(root->screen());
    QObject::connect(root, &QWindow::screenChanged, root, [raw = window.get()](QScreen* screen) {
        raw->follow_screen(screen);
    });
    return window;
}

void AppWindow::follow_screen(QScreen* screen)
{
    QObject::disconnect(m_screen_area);
    if (!screen || !m_window)
        return;
    const auto give = [window = m_window](const QRect& area) {
        if (window)
            window->setProperty("room", QSizeF(area.size()));
    };
    give(screen->availableGeometry());
    m_screen_area = QObject::connect(screen, &QScreen::availableGeometryChanged, m_window, give);
}

int AppWindow::run_loop()
{
    if (m_window)
        m_window->show();
    const int code = QCoreApplication::exec();
    if (m_window)
        m_window->hide();
    return code;
}

bool AppWindow::select_translation(const QString& code)
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    if (code != QLatin1String("en")) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral(":/i18n/brindlow_%1.qm").arg(code)))
            return false;
        QCoreApplication::installTranslator(translator.get());
        m_translator = std::move(translator);
    }
    QLocale::setDefault(QLocale(code == QLatin1String("de") ? QLocale::German : QLocale::English));
    m_names->retranslate();
    m_engine->retranslate();
    return true;
}
