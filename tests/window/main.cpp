#include "tests/qml_support/harness.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

namespace {

// Hands the window the stand-in of stubs/ wherever it loads a page or dialog of the module by the same name, so
// the suite sees what the window asks of them.
class Stubs : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type != QmlFile || url.scheme() != QLatin1String("qrc")
            || !url.path().startsWith(QLatin1String("/qt/qml/Brindlow/")))
            return url;
        const QFileInfo stub(QDir(QStringLiteral(STUBS)), url.fileName());
        return stub.isFile() ? QUrl::fromLocalFile(stub.absoluteFilePath()) : url;
    }
};

// Outlives the window and its engine.
Stubs stubs;

} // namespace

// The shared harness, with the stand-ins in place of the real pages and dialogs.
class WindowHarness : public Harness {
protected:
    void prepare(QQmlEngine& engine) override { engine.addUrlInterceptor(&stubs); }
};

QUICK_TEST_MAIN_WITH_SETUP(window_test, WindowHarness)
