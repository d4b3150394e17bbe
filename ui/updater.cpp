/*
 * Gives QML the registered updater and passes its install and dismiss calls on to the handlers.
 */
#include "ui/updater.h"

namespace ui {

namespace {
// Turns null by itself when the registered updater is destroyed.
QPointer<Updater> registered;
} // namespace

Updater::Updater(QObject* parent)
    : QObject(parent) {
}

Updater* Updater::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Updater::register_instance(Updater* updater) {
    registered = updater;
}

void Updater::install() {
    if (handlers.install)
        handlers.install();
}

void Updater::dismiss() {
    if (handlers.dismiss)
        handlers.dismiss();
}

} // namespace ui
