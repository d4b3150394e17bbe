#include "tests/qml_support/harness.h"
#include "ui/components.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

// The shared harness, with the stand-in pages and dialogs found before the real ones.
class WindowHarness : public Harness {
public:
    WindowHarness() { ui::Components::prefer(QStringLiteral(STUBS)); }
};

QUICK_TEST_MAIN_WITH_SETUP(window_test, WindowHarness)
