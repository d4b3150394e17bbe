/*
 * Holds the settings in plain fields that the QML properties read through the getters. The set_
 * methods pass a change to the shared m_changes, and emit_changes sends the notifications
 * afterwards, so a run of set_ calls reaches the bindings only at its end. No setter stores
 * anything.
 */
#pragma once

#include "ui/global.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ui {

// The six device settings. The views write them directly (each write signals at once); the App
// restores them with the batched setters and stores them when save is called.
class Preferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int language READ language WRITE write_language NOTIFY language_changed)
    Q_PROPERTY(bool seconds READ seconds WRITE write_seconds NOTIFY seconds_changed)
    Q_PROPERTY(int theme READ theme WRITE write_theme NOTIFY theme_changed)
    Q_PROPERTY(int timeline_from READ timeline_from WRITE write_timeline_from NOTIFY timeline_from_changed)
    Q_PROPERTY(int timeline_to READ timeline_to WRITE write_timeline_to NOTIFY timeline_to_changed)
    Q_PROPERTY(int week_start READ week_start WRITE write_week_start NOTIFY week_start_changed)

public:
    struct Handlers {
        // Filled in from outside; while save is empty, Preferences::save does nothing.
        std::function<void()> save;
    };

    // No default for the parent, so that the type is not default constructible: the QML engine
    // would otherwise prefer making an instance of its own over calling create.
    explicit Preferences(QObject* parent);

    static Preferences* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Preferences* preferences);

    Handlers handlers;

    int language() const { return m_language; }
    bool seconds() const { return m_seconds; }
    int theme() const { return m_theme; }
    int timeline_from() const { return m_timeline_from; }
    int timeline_to() const { return m_timeline_to; }
    int week_start() const { return m_week_start; }

    // Field, value and signal belong together in each of these setters: with another property's
    // signal, the bindings of the changed one would keep their old value.
    void set_language(int value) { m_changes.assign(m_language, value, &Preferences::language_changed); }
    void set_seconds(bool value) { m_changes.assign(m_seconds, value, &Preferences::seconds_changed); }
    void set_theme(int value) { m_changes.assign(m_theme, value, &Preferences::theme_changed); }
    void set_timeline_from(int value) { m_changes.assign(m_timeline_from, value, &Preferences::timeline_from_changed); }
    void set_timeline_to(int value) { m_changes.assign(m_timeline_to, value, &Preferences::timeline_to_changed); }
    void set_week_start(int value) { m_changes.assign(m_week_start, value, &Preferences::week_start_changed); }
    // Has to follow direct calls of the set_ methods, which leave the signalling to it.
    void emit_changes() { m_changes.emit_all(this); }

    // Writes from the views.
    void write_language(int value);
    void write_seconds(bool value);
    void write_theme(int value);
    void write_timeline_from(int value);
    void write_timeline_to(int value);
    void write_week_start(int value);

    Q_INVOKABLE void save();

signals:
    void language_changed();
    void seconds_changed();
    void theme_changed();
    void timeline_from_changed();
    void timeline_to_changed();
    void week_start_changed();

private:
    Changes<Preferences> m_changes;
    // Initial values, in place without a signal until a setter replaces them.
    int m_language = 0;
    bool m_seconds = true;
    int m_theme = 0;
    int m_timeline_from = 5;
    int m_timeline_to = 21;
    int m_week_start = 0;
};

} // namespace ui
