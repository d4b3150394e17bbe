/*
 * Gives the QML engine the instance registered beforehand, held by a QPointer that does not own it
 * and turns null once it is destroyed.
 */
#include "ui/shortcuts.h"

#include <QPointer>

namespace ui {

namespace {
QPointer<Shortcuts> registered;
} // namespace

Shortcuts::Shortcuts(QObject* parent)
    : QObject(parent) {
}

Shortcuts* Shortcuts::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Shortcuts::register_instance(Shortcuts* shortcuts) {
    registered = shortcuts;
}

} // namespace ui
