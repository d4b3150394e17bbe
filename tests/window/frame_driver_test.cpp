// The driver that steps animations a frame at a time, as the application ends while one still runs: as where the
// program is closed mid-fade.

#include "app/src/scene_graph.h"

#include <QAnimationDriver>
#include <QGuiApplication>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

QStringList said;
QtMessageHandler handed_on = nullptr;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    said << message;
    handed_on(type, context, message);
}

} // namespace

// The driver goes while the application's event dispatcher still stands: after it, Qt's own driver, taken back for the
// running animation, would start its timer where there is no loop to run it.
TEST(FrameDriver, AnEndWhileAnAnimationRunsStartsNoTimerWithoutQtsLoop) {
    qputenv("QSG_RENDER_LOOP", "basic");
    handed_on = qInstallMessageHandler(keep);
    {
        int steps = 0;
        int argc = 1;
        char name[] = "frame_driver_test";
        char* argv[] = { name, nullptr };
        QGuiApplication application(argc, argv);
        scene_graph::step_animations_by_frames();
        // Made after the driver, so still running as the driver goes with the application's children.
        auto* fade = new QVariantAnimation(&application);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(180);
        fade->setLoopCount(-1);
        QObject::connect(fade, &QVariantAnimation::valueChanged, [&] {
            if (++steps == 3)
                application.quit();
        });
        fade->start();
        application.exec();
        const auto* driver = application.findChild<QAnimationDriver*>();
        ASSERT_TRUE(driver);
        ASSERT_TRUE(driver->isRunning());
    }
    qInstallMessageHandler(handed_on);
    const QString all = said.join(u'\n');
    EXPECT_FALSE(all.contains(QLatin1String("only be used with threads started with QThread"))) << all.toStdString();
}
