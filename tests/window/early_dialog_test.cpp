// A dialog asked for while the window still reads the dialog layers' types after its first frame (a key pressed
// during the start) is built at once. A window of its own, whose engine has read no types yet.

#include "app/src/app.h"
#include "app/src/app_window.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

namespace {

TEST(EarlyDialog, IsBuiltAtOnceWhileTheLayersAreRead) {
    QTemporaryDir folder;
    QString error;
    auto window = AppWindow::make(&error);
    ASSERT_TRUE(window) << error.toStdString();
    auto app = App::start(*window, folder.filePath(QStringLiteral("brindlow.sqlite")).toStdString());
    auto* root = window->window();
    auto* layers = root->findChild<QObject*>(QStringLiteral("dialog_layers"));
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->property("item").value<QObject*>(), nullptr) << "no layers before the first frame";

    // What the first frame starts.
    QMetaObject::invokeMethod(root, "read_dialogs");
    auto* read = root->property("dialogs_read").value<QQmlComponent*>();
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->isLoading()) << "the types are read in the background";

    root->setProperty("adding", true);
    auto* layer = root->findChild<QObject*>(QStringLiteral("adding_layer"));
    ASSERT_TRUE(layer) << "the layers are made at once";
    auto* built = layer->property("item").value<QObject*>();
    ASSERT_TRUE(built) << "the quick add is built at once";
    EXPECT_TRUE(built->property("dialog").value<QObject*>());

    // The read in the background ends without making the layers again.
    while (read->isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->property("item").value<QObject*>(), built);
    EXPECT_EQ(root->findChildren<QObject*>(QStringLiteral("adding_layer")).size(), 1);

    App::stop();
    app.reset();
    window.reset();
}

} // namespace

// The App needs a QApplication (tray, window).
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
