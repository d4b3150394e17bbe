/*
 * Gives QML one read-only version string. The setter hands m_changes a signal but no object to
 * send it from, so a new value is announced through emit_changes, which supplies the object.
 */
#pragma once

#include "ui/global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// The running version, set once at start.
class About : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version NOTIFY version_changed)

public:
    // Giving parent a default value would let QML build its own instance through the constructor
    // and bypass create.
    explicit About(QObject* parent);

    static About* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(About* about);

    QString version() const { return m_version; }

    void set_version(const QString& value) { m_changes.assign(m_version, value, &About::version_changed); }
    void emit_changes() { m_changes.emit_all(this); }

signals:
    void version_changed();

private:
    Changes<About> m_changes;
    QString m_version;
};

} // namespace ui
