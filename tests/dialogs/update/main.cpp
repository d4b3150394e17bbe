/*
 * Runs the QML tests of the update dialog with a helper object in the root context, through which
 * a test sets the updater's version, progress, error and state in one call.
 */
#include "tests/qml_support/harness.h"
#include "ui/updater.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

// Sets what the self-updater would publish, so the dialog can be shown in every state.
class Updates : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void show(int state, const QString& version, float progress, const QString& error) {
        auto* updater = ui::Updater::create(nullptr, nullptr);
        updater->set_version(version);
        updater->set_progress(progress);
        updater->set_error(error);
        updater->set_state(state);
        updater->emit_changes();
    }
};

class Setup : public Harness {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        // This slot takes the place of the base's, so the base has to be called here, or its own
        // engine setup would be skipped.
        Harness::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty("Updates", &m_updates);
    }

private:
    Updates m_updates;
};

QUICK_TEST_MAIN_WITH_SETUP(dialogs_update_tests, Setup)

#include "main.moc"
