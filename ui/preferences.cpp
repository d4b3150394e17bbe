/*
 * Each write from a view runs the batched setter and then emit_changes, so the signal is sent
 * before the write returns. The engine's instance is the one given to register_instance, and
 * storing is left to a handler.
 */
#include "ui/preferences.h"

namespace ui {

namespace {
// Does not own the object: it turns null by itself when the registered instance is destroyed.
QPointer<Preferences> registered;
} // namespace

Preferences::Preferences(QObject* parent)
    : QObject(parent) {
}

Preferences* Preferences::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Preferences::register_instance(Preferences* preferences) {
    registered = preferences;
}

void Preferences::write_language(int value) {
    set_language(value);
    emit_changes();
}

void Preferences::write_seconds(bool value) {
    set_seconds(value);
    emit_changes();
}

void Preferences::write_theme(int value) {
    set_theme(value);
    emit_changes();
}

void Preferences::write_timeline_from(int value) {
    set_timeline_from(value);
    emit_changes();
}

void Preferences::write_timeline_to(int value) {
    set_timeline_to(value);
    emit_changes();
}

void Preferences::write_week_start(int value) {
    set_week_start(value);
    emit_changes();
}

void Preferences::save() {
    if (handlers.save)
        handlers.save();
}

} // namespace ui
