#include "app/src/scene_graph.h"

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace scene_graph {

bool software_wanted(const QProcessEnvironment& environment, const QString& devices) {
    if (!environment.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty()
        || !environment.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
        return false;
    // Mesa's own switch, as Mesa reads it.
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE")).toLower();
    if (forced == QLatin1String("1") || forced == QLatin1String("true") || forced == QLatin1String("yes"))
        return true;
    // A device the display server or the program may draw through: the kernel's graphics nodes, or the proprietary
    // driver's control node. Whether it can be opened is not asked: an X server opens it for its clients.
    const QDir dri(devices + QStringLiteral("/dri"));
    if (!dri.entryList({ QStringLiteral("card*"), QStringLiteral("renderD*") }, QDir::System | QDir::Files).isEmpty())
        return false;
    return !QFileInfo::exists(devices + QStringLiteral("/nvidiactl"));
}

void choose() {
    if (software_wanted(QProcessEnvironment::systemEnvironment()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

namespace {
bool loop_chosen_here = false;
bool wait_chosen_here = false;
}

void draw_on_ui_thread() {
    if (!qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        return;
    qputenv("QSG_RENDER_LOOP", "basic");
    loop_chosen_here = true;
    if (qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        return;
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    wait_chosen_here = true;
}

namespace {

// Takes the wait back out at the window's first update request: Qt reads it as the window asks for its first frame,
// which the request follows.
class WaitRead final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void forget_chosen_loop(QWindow& window) {
    if (std::exchange(loop_chosen_here, false))
        qunsetenv("QSG_RENDER_LOOP");
    if (std::exchange(wait_chosen_here, false))
        window.installEventFilter(new WaitRead(&window));
}

double next_animation_time(double time, double wall, double frame) {
    return std::clamp(time + frame, wall - 2 * frame, wall + frame);
}

namespace {

// Steps the animations a frame of the screen at each tick, as Qt's render thread does, on a precise timer a little
// faster than the screen: Qt's own driver for the UI thread ticks on a coarse 16 ms timer by the wall clock, and so
// drew a 180 ms fade in 11 frames and then one more after it, where a render thread draws it in 12. A swap that waits
// for the screen paces the ticks to it.
class FrameSteps final : public QAnimationDriver {
public:
    using QAnimationDriver::QAnimationDriver;

protected:
    void start() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double rate = screen ? screen->refreshRate() : 0;
        frame = rate >= 24 && rate <= 500 ? 1000 / rate : 1000.0 / 60;
        wall.start();
        time = 0;
        QAnimationDriver::start();
        timer.start(std::max(1, int(frame * 0.9)), Qt::PreciseTimer, this);
    }

    void stop() override {
        timer.stop();
        QAnimationDriver::stop();
    }

    // From the driver's start, as the unified timer adds it to the time it started at.
    qint64 elapsed() const override {
        return isRunning() ? qint64(std::llround(time)) : 0;
    }

    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer.timerId())
            return;
        time = next_animation_time(time, double(wall.nsecsElapsed()) / 1e6, frame);
        advance();
    }

private:
    QBasicTimer timer;
    QElapsedTimer wall;
    double frame = 1000.0 / 60;
    double time = 0;
};

} // namespace

void step_animations_by_frames() {
    // A render thread of Qt's steps its own; a user's own loop is left to Qt.
    if (qgetenv("QSG_RENDER_LOOP") != "basic")
        return;
    static FrameSteps* steps = nullptr;
    if (steps)
        return;
    // The application's, which outlives every animation.
    steps = new FrameSteps(QCoreApplication::instance());
    steps->install();
    // Gone as the application goes, while its event dispatcher still stands (Qt's routines after the application run
    // first thing there), not with its children after: the driver that Qt takes back then starts a timer of its own
    // where animations still run, which needs that dispatcher.
    qAddPostRoutine([] { delete std::exchange(steps, nullptr); });
}

} // namespace scene_graph
