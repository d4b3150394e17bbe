#pragma once

#include "ui/global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// The modifier names that key hints put in front of a key: fixed by the operating system when the window is built,
// the same in every interface language, and constant. A C++ global because `delete` cannot be declared as a property
// in markup.
class Shortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString command READ command CONSTANT)
    Q_PROPERTY(QString delete READ delete_key CONSTANT)
    Q_PROPERTY(QString option READ option CONSTANT)
    Q_PROPERTY(QString shift READ shift CONSTANT)

public:
    explicit Shortcuts(QObject* parent);

    static Shortcuts* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Shortcuts* shortcuts);

#if defined(Q_OS_MACOS) || defined(Q_OS_IOS)
    static constexpr bool apple = true;
#else
    static constexpr bool apple = false;
#endif

    QString command() const { return apple ? QStringLiteral("⌘") : QStringLiteral("Ctrl+"); }
    QString delete_key() const { return apple ? QStringLiteral("⌘⌫") : QStringLiteral("Del"); }
    QString option() const { return apple ? QStringLiteral("⌥") : QStringLiteral("Alt+"); }
    QString shift() const { return apple ? QStringLiteral("⇧") : QStringLiteral("Shift+"); }
};

} // namespace ui
