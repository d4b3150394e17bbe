#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace ui {

// Finds the file of a component of the module by name, so the window can host pages and dialogs that
// may not be part of the build yet: a missing one gives an empty address.
class Components : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Components(QObject* parent = nullptr)
        : QObject(parent) {
    }

    // The address of "<name>.qml": from a folder given to `prefer` first, else from the module.
    Q_INVOKABLE QUrl url(const QString& name) const;
    Q_INVOKABLE bool exists(const QString& name) const { return !url(name).isEmpty(); }

    // Folders searched before the module (component tests put stand-ins there).
    static void prefer(const QString& folder);

private:
    static QStringList& folders();
};

} // namespace ui
