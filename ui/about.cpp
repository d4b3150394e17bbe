/*
 * Keeps the About object the program registers and passes it to singleton when QML asks for the
 * type.
 */
#include "ui/about.h"

namespace ui {

namespace {
QPointer<About> registered;
} // namespace

About::About(QObject* parent)
    : QObject(parent) {
}

About* About::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void About::register_instance(About* about) {
    registered = about;
}

} // namespace ui
