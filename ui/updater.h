/*
 * Exposes the self-update's progress to QML as read-only properties and takes the user's two
 * answers back through callbacks. C++ code sets the values, then calls emit_changes, which hands
 * over the object to emit on.
 */
#pragma once

#include "ui/global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ui {

// The self-update's global: state 0 nothing, 1 offered, 2 downloading, 3 installing, 4 failed.
class Updater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int state READ state NOTIFY state_changed)
    Q_PROPERTY(QString version READ version NOTIFY version_changed)
    Q_PROPERTY(float progress READ progress NOTIFY progress_changed)
    Q_PROPERTY(QString error READ error NOTIFY error_changed)

public:
    struct Handlers {
        std::function<void()> install;
        std::function<void()> dismiss;
    };

    // The parent has no default on purpose of the singleton: given a default constructor, the QML
    // engine would build its own instance rather than call create.
    explicit Updater(QObject* parent);

    static Updater* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Updater* updater);

    // Either one may stay empty; the matching call from QML then does nothing.
    Handlers handlers;

    int state() const { return m_state; }
    QString version() const { return m_version; }
    float progress() const { return m_progress; }
    QString error() const { return m_error; }

    // The setters pass only the field, the new value and its signal, so bindings hear of nothing
    // until emit_changes runs.
    void set_state(int value) { m_changes.assign(m_state, value, &Updater::state_changed); }
    void set_version(const QString& value) { m_changes.assign(m_version, value, &Updater::version_changed); }
    void set_progress(float value) { m_changes.assign(m_progress, value, &Updater::progress_changed); }
    void set_error(const QString& value) { m_changes.assign(m_error, value, &Updater::error_changed); }
    void emit_changes() { m_changes.emit_all(this); }

    Q_INVOKABLE void install();
    Q_INVOKABLE void dismiss();

signals:
    void state_changed();
    void version_changed();
    void progress_changed();
    void error_changed();

private:
    Changes<Updater> m_changes;
    int m_state = 0;
    QString m_version;
    float m_progress = 0;
    QString m_error;
};

} // namespace ui
