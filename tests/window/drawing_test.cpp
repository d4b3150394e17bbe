// How the window is drawn where there is no graphics device: the software renderer, which redraws what changed, so
// that a caret blinking in an open dialog redraws its field and not the window; and the dialogs' shadows, which that
// renderer cannot draw with shaders, painted.

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/scene_graph.h"
#include "ui/soft_shadow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

namespace {

TEST(Drawing, ChoosesTheSoftwareRendererWhereOpenGLWouldRunOnTheProcessor) {
    struct Case {
        const char* name;
        QStringList devices;
        QStringList environment;
        bool software;
    };
    const Case cases[] = {
        { "no graphics device", {}, {}, true },
        { "an empty folder of devices", { "dri/" }, {}, true },
        { "a graphics card", { "dri/card0" }, {}, false },
        { "a render node alone", { "dri/renderD128" }, {}, false },
        { "the proprietary driver", { "nvidiactl" }, {}, false },
        { "Mesa told to draw in software", { "dri/card0", "dri/renderD128" }, { "LIBGL_ALWAYS_SOFTWARE=1" }, true },
        { "Mesa told to draw in software, in words", { "dri/card0" }, { "LIBGL_ALWAYS_SOFTWARE=true" }, true },
        { "Mesa told not to", {}, { "LIBGL_ALWAYS_SOFTWARE=0" }, true },
        { "Mesa told not to, with a card", { "dri/card0" }, { "LIBGL_ALWAYS_SOFTWARE=0" }, false },
        // What the user names is left to Qt.
        { "Qt's renderer named", {}, { "QT_QUICK_BACKEND=software" }, false },
        { "Qt's graphics interface named", {}, { "QSG_RHI_BACKEND=opengl" }, false },
        { "Qt's interface named over Mesa's switch", {}, { "QSG_RHI_BACKEND=opengl", "LIBGL_ALWAYS_SOFTWARE=1" },
            false },
        { "an empty name is no name", {}, { "QT_QUICK_BACKEND=" }, true },
    };
    for (const auto& test : cases) {
        QTemporaryDir devices;
        for (const auto& device : test.devices) {
            QDir(devices.path()).mkpath(QFileInfo(devices.filePath(device)).path());
            if (!device.endsWith('/')) {
                QFile node(devices.filePath(device));
                ASSERT_TRUE(node.open(QIODevice::WriteOnly));
            }
        }
        QProcessEnvironment environment;
        for (const auto& entry : test.environment)
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        EXPECT_EQ(scene_graph::software_wanted(environment, devices.path()), test.software) << test.name;
    }
}

// On the UI thread, the animations step a screen's frame at each tick, as a render thread steps them, within a frame
// ahead of the wall clock and two behind it.
TEST(Drawing, AnimationsStepAFrameATickWithinTheWallClock) {
    struct Case {
        const char* name;
        double time;
        double wall;
        double expected;
    };
    const double frame = 1000.0 / 60;
    const Case cases[] = {
        { "the first tick", 0, 15, frame },
        { "on time", 10 * frame, 10 * frame + 15, 11 * frame },
        // Ticks a little faster than the screen would run ahead of the clock.
        { "ahead of the clock", 20 * frame, 19 * frame, 20 * frame },
        // A slow frame is caught up with, less two frames, rather than slowing the animation down.
        { "a frame late", 10 * frame, 12 * frame, 11 * frame },
        { "far behind", 10 * frame, 40 * frame, 38 * frame },
    };
    for (const auto& test : cases)
        EXPECT_NEAR(scene_graph::next_animation_time(test.time, test.wall, frame), test.expected, 1e-9) << test.name;
}

namespace {

// Hands every event of the object it filters to `seen`, and lets it through.
class Filter final : public QObject {
public:
    explicit Filter(std::function<void(QEvent*)> seen)
        : seen(std::move(seen)) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        seen(event);
        return false;
    }

private:
    std::function<void(QEvent*)> seen;
};

} // namespace

// Drawn by OpenGL, the window draws on the UI thread, each frame asked for at once; the variables that chose both are
// read by Qt, and then not handed on to the programs this one starts. The user's own choice is left in place.
TEST(Drawing, TheLoopChosenForTheUIThreadIsNotHandedOn) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "OpenGL's render thread is chosen on an X server";
    const QByteArray user = qgetenv("BRINDLOW_TEST_USER_LOOP");
    if (user.isEmpty())
        qunsetenv("QSG_RENDER_LOOP");
    else
        qputenv("QSG_RENDER_LOOP", user);
    qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
    scene_graph::draw_on_ui_thread();
    QQuickWindow window;
    scene_graph::forget_chosen_loop(window);
    EXPECT_EQ(qgetenv("QSG_RENDER_LOOP"), user);
    // The wait as Qt reads it, when the window first asks for a frame (the request follows that), and as it stands
    // after.
    std::optional<QByteArray> wait_read;
    Filter first_request([&](QEvent* event) {
        if (event->type() == QEvent::UpdateRequest && !wait_read)
            wait_read = qgetenv("QT_QPA_UPDATE_IDLE_TIME");
    });
    window.installEventFilter(&first_request);

    std::atomic<int> frames = 0;
    std::atomic<bool> ui_thread = true;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        ++frames;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ui_thread = false;
    }, Qt::DirectConnection);
    window.resize(200, 100);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (frames < 3 && clock.elapsed() < 10000) {
        window.update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_GE(frames, 3);
    EXPECT_EQ(ui_thread.load(), user != "threaded");
    if (user.isEmpty()) {
        ASSERT_TRUE(wait_read);
        EXPECT_EQ(*wait_read, "0");
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"));
}

// The shadow of a large frame, stretched from a small one, is the blur of the whole frame.
TEST(Drawing, APaintedShadowIsTheBlurOfItsWholeFrame) {
    struct Case {
        const char* name;
        QSize frame;
        qreal radius;
        qreal fill;
        qreal border;
        qreal border_width;
        int blur;
    };
    const Case cases[] = {
        { "a card", { 300, 200 }, 12, 1, 1, 1, 32 },
        { "a small card, not stretched", { 40, 30 }, 12, 1, 1, 1, 18 },
        { "an outline", { 160, 120 }, 8, 0, 1, 2, 18 },
        { "no blur", { 120, 90 }, 6, 1, 0, 0, 0 },
    };
    for (const auto& test : cases) {
        const QColor color(0, 0, 0, 0x28);
        ui::SoftShadow item;
        item.setProperty("frame_radius", test.radius);
        item.setProperty("fill_alpha", test.fill);
        item.setProperty("border_alpha", test.border);
        item.setProperty("border_width", test.border_width);
        item.setProperty("color", color);
        item.setProperty("blur", test.blur);
        item.setSize(QSizeF(test.frame.width() + 2 * test.blur, test.frame.height() + 2 * test.blur));
        QImage painted(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            item.paint(&painter);
        }
        const QImage whole = ui::SoftShadow::shadow(
            test.frame, test.radius, test.fill, test.border, test.border_width, test.blur, color);
        ASSERT_EQ(whole.size(), painted.size()) << test.name;
        int most = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                most = std::max(most, std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(painted.pixel(x, y))));
        EXPECT_LE(most, 1) << test.name;
        // A shadow at all: under the frame's edge, and nothing past the blur.
        EXPECT_GT(qAlpha(whole.pixel(test.blur + 1, whole.height() / 2)), 0) << test.name;
        EXPECT_EQ(qAlpha(whole.pixel(0, 0)), 0) << test.name;
    }
}

// What the software renderer draws in each frame, as it logs it.
QStringList* drawn = nullptr;
QtMessageHandler toolkit_output = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "qt.scenegraph.softwarecontext.renderer") == 0) {
        if (drawn && message.startsWith(QLatin1String("render ")))
            drawn->append(message);
        return;
    }
    toolkit_output(type, context, message);
}

// The pixels of a logged region: "QRegion(x,y wxh)", "QRegion(null)" or "QRegion(size=N, bounds=(...) - [(x,y wxh),
// ...])"; its rectangles do not overlap.
qint64 area(const QString& message) {
    QString rectangles = message;
    if (const auto list = message.indexOf(QLatin1String(" - [")); list >= 0)
        rectangles = message.mid(list);
    static const QRegularExpression rectangle(QStringLiteral(R"(\(-?\d+,-?\d+ (\d+)x(\d+)\))"));
    qint64 pixels = 0;
    for (const auto& match : rectangle.globalMatch(rectangles))
        pixels += match.captured(1).toLongLong() * match.captured(2).toLongLong();
    return pixels;
}

void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Opens the dialog `kind` as a user does from Today and gives its field the focus.
void open(QQuickWindow* root, const std::string& kind) {
    if (kind == "quick add") {
        QMetaObject::invokeMethod(root, "add_task");
        return;
    }
    root->setProperty("showing_settings", true);
    wait(500);
    auto* field = root->findChild<QQuickItem*>(QStringLiteral("email_field"));
    ASSERT_TRUE(field);
    for (auto* item : field->findChildren<QQuickItem*>())
        if (item->metaObject()->indexOfProperty("cursorRectangle") >= 0)
            item->forceActiveFocus(Qt::MouseFocusReason);
}

// Offscreen, and on an X server where OpenGL would run on Mesa's software rasteriser, at the scale the run sets.
TEST(Drawing, ACaretsBlinkRedrawsLittleMoreThanItsField) {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.softwarecontext.renderer.debug=true"));
    toolkit_output = qInstallMessageHandler(collect);
    for (const std::string kind : { "quick add", "account page" }) {
        QTemporaryDir folder;
        QString error;
        auto window = AppWindow::make(&error);
        ASSERT_TRUE(window) << error.toStdString();
        auto app = App::start(*window, folder.filePath(QStringLiteral("brindlow.sqlite")).toStdString());
        auto* root = window->window();
        root->show();
        wait(1000);
        open(root, kind);
        // Faded in, the caret blinking.
        wait(2000);
        auto* input = root->activeFocusItem();
        ASSERT_TRUE(input && input->property("cursorVisible").toBool()) << kind;
        // The field: the input and what frames it.
        auto* frame = input->parentItem();
        const qreal ratio = root->effectiveDevicePixelRatio();
        const QRectF field = frame->mapRectToScene(frame->boundingRect());
        const qint64 field_pixels = qint64(field.width() * ratio) * qint64(field.height() * ratio);

        QStringList frames;
        drawn = &frames;
        wait(1600);
        drawn = nullptr;
        // Each blink a frame, at half the flash time.
        EXPECT_GE(frames.size(), 2) << kind << ": the blinks are drawn by the software renderer";
        for (const auto& region : frames)
            EXPECT_LE(area(region), field_pixels) << kind << ": " << region.toStdString();

        // The card's shadow, painted: the page just below the card is darker with it than without.
        ui::SoftShadow* shadow = nullptr;
        for (auto* painted : root->findChildren<ui::SoftShadow*>())
            if (painted->isVisible() && (!shadow || painted->width() > shadow->width()))
                shadow = painted;
        ASSERT_TRUE(shadow) << kind << ": no shadow painted";
        const qreal blur = shadow->property("blur").toReal();
        const QPointF below
            = shadow->mapToScene(QPointF(shadow->width() / 2, shadow->height() - blur - (shadow->y() + blur) + 6));
        const QPoint pixel = (below * ratio).toPoint();
        const int with = qGray(root->grabWindow().pixel(pixel));
        shadow->setVisible(false);
        const int without = qGray(root->grabWindow().pixel(pixel));
        EXPECT_LE(with, without - 4) << kind << ": the shadow below the card";

        App::stop();
        app.reset();
        window.reset();
    }
    qInstallMessageHandler(toolkit_output);
}

} // namespace

// The App needs a QApplication (tray, window).
int main(int argc, char** argv) {
    // Offscreen unless the run names an X server.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
