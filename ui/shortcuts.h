#pragma once

#include "ui/global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// The modifier names that key hints put in front of a key, fixed by the operating system and, outside Apple
// systems, written in the interface language ("Ctrl+" is "Strg+" in German). A C++ global because `delete`
// cannot be declared as a property in markup.
class Shortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString command READ command NOTIFY changed)
    Q_PROPERTY(QString delete READ delete_key NOTIFY changed)
    Q_PROPERTY(QString option READ option NOTIFY changed)
    Q_PROPERTY(QString shift READ shift NOTIFY changed)

public:
    explicit Shortcuts(QObject* parent);

    static Shortcuts* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Shortcuts* shortcuts);

#if defined(Q_OS_MACOS) || defined(Q_OS_IOS)
    static constexpr bool apple = true;
#else
    static constexpr bool apple = false;
#endif

    QString command() const { return m_command; }
    QString delete_key() const { return m_delete; }
    QString option() const { return m_option; }
    QString shift() const { return m_shift; }

    // Takes the names of the language just installed.
    void retranslate();

signals:
    void changed();

private:
    QString m_command;
    QString m_delete;
    QString m_option;
    QString m_shift;
};

} // namespace ui
