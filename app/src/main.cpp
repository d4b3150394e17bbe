// Brindlow: opens and claims the database file, readies it while the window loads, starts the App, runs the loop.

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/location.h"
#include "app/src/database/manager.h"
#include "app/src/database_keeper.h"
#include "app/src/ends.h"
#include "app/src/fatal.h"
#include "app/src/instance.h"
#include "app/src/scene_graph.h"
#include "ui/about.h"

#include <QApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)
#include <cstdio>

namespace {

QtMessageHandler toolkit_output = nullptr;
bool toolkit_started = false;

// Qt ends a start without a usable window system (no display, an unknown QT_QPA_PLATFORM) with its fatal message and
// abort(); that is no fault of the program: the message, then exit status 1. A fatal message later aborts as Qt
// has it, once the look before the end has let it.
void end_on_fatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const auto line = qFormatLogMessage(type, context, message).toStdString();
        if (!toolkit_started)
            app::fatal(line);
        ends::close_before_end(line);
    }
    toolkit_output(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    toolkit_output = qInstallMessageHandler(end_on_fatal);
    scene_graph::draw_on_ui_thread();
    QApplication application(argc, argv);
    toolkit_started = true;
    scene_graph::step_animations_by_frames();
    DatabaseKeeper::end_on_lost_display();
    application.setApplicationName(QStringLiteral("Brindlow"));
    // The tray item outlives a closed window until the loop ends.
    application.setQuitOnLastWindowClosed(true);

    // A request to end closes the window as its close button does, so that the close takes its last look at the
    // database. It is taken before the file is made, which a start cut short would leave behind; one that comes
    // before the window is built finds the window shown by the loop's start anyway. A later one only hurries the
    // close: it never cuts it short of writing the database out.
    std::unique_ptr<AppWindow> window;
    DatabaseKeeper::end_on_request([&window] {
        if (auto* shown = window ? window->window() : nullptr)
            shown->close();
        else
            QCoreApplication::quit();
    });

    auto path = database::location();
    if (!path)
        app::fatal(path.error().message);

    // One program per database file, the very file that SQLite opened for the path whatever its spelling and whatever
    // stands at the path a moment later: a second start brings the first window forward and ends, or ends with one
    // line when it cannot reach it, before it builds a window or writes anything. Opening writes nothing; the checks,
    // the log and the migrations come after the claim.
    auto connection = database::manager::connect_watched(*path);
    if (!connection)
        app::fatal(connection.error().message);
    auto claim = instance::claim(connection->descriptor);
    if (claim.kind == instance::Claim::Kind::forwarded)
        return 0;
    if (claim.kind == instance::Claim::Kind::unanswered)
        app::fatal("Brindlow already runs on " + *path);
    // A start that fails removes the file it made where none stood, and nothing else.
    DatabaseKeeper::start_made(connection->made);
    if (claim.holder)
        claim.holder->on_raise([&window] {
            if (auto* shown = window ? window->window() : nullptr) {
                shown->setWindowStates(shown->windowStates() & ~Qt::WindowMinimized);
                shown->show();
                shown->raise();
                shown->requestActivate();
            }
        });

    // The database opens and the first view is read while the window loads (which reads the fonts alongside).
    Opening opening(*path, std::move(*connection));
    QString error;
    window = AppWindow::make(&error, [&opening] { return opening.strong_text(); });
    if (window && window->window())
        scene_graph::forget_chosen_loop(*window->window());
    if (!window) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        { auto done = std::move(opening); }
        DatabaseKeeper::remove_made();
        return 1;
    }
    window->about().set_version(QStringLiteral("0.18.1"));
    window->about().emit_changes();

    std::function<bool(int)> hold_file;
    if (claim.holder)
        hold_file = [holder = claim.holder.get()](int descriptor) { return holder->hold(descriptor); };
    auto app = App::start(*window, std::move(opening), std::move(hold_file));
    const int code = window->run_loop();
    ends::close_before_end();
    if (code != 0)
        return 1;
    app->update.relaunch();
    return 0;
}
