/*
 * Measures a start up to its first drawn frame and gives a minimal QML window to measure the same
 * way. bare_window loads the inline QML, hooks the window with quit_on_first_frame and runs the
 * event loop. The first swapped frame then prints the report and ends the process from inside the
 * signal.
 */
#include "bench/bare_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bench {

void report_first_frame() {
    const char* launch = std::getenv("BRINDLOW_BENCH_LAUNCH");
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Nanoseconds become milliseconds: a launch 250,000,000 ns ago prints 250.000, and without the
    // variable the line reads 0.000.
    const double ms = launch ? double(now - std::atoll(launch)) / 1e6 : 0.0;
    std::printf("first_frame_ms %.3f\n", ms);
    // The caller below leaves through _Exit, which does not flush stdio buffers, so the line would
    // be lost in a pipe.
    std::fflush(stdout);
    if (const char* maps = std::getenv("BRINDLOW_BENCH_SMAPS")) {
        std::ifstream in("/proc/self/smaps");
        std::ofstream out(maps);
        out << in.rdbuf();
    }
}

void quit_on_first_frame(QQuickWindow* window) {
    // The direct connection runs the report on the thread that emits the signal, without waiting
    // for the event loop.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        report_first_frame();
        std::_Exit(0);
    }, Qt::DirectConnection);
}

int bare_window(QGuiApplication& application) {
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1120
    height: 760
    visible: true
    Column {
        Text { text: "Today" }
        Text { text: "Focus" }
        Text { text: "Statistics" }
        Text { text: "Plan" }
        ListView {
            width: 400
            height: 600
            model: 30
            delegate: Text { required property int index; text: "Row " + index }
        }
    }
}
)");
    // A QML load error leaves no root object, and first() needs one.
    if (engine.rootObjects().isEmpty())
        return 1;
    quit_on_first_frame(qobject_cast<QQuickWindow*>(engine.rootObjects().first()));
    return application.exec();
}

} // namespace bench
