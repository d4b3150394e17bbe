#include "ui/names.h"

#include <QCoreApplication>

namespace ui {

namespace {
QPointer<Names> registered;
} // namespace

Names::Names(QObject* parent)
    : QObject(parent)
    , m_menu_titles(translated_menu_titles()) {
}

Names* Names::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Names::register_instance(Names* names) {
    registered = names;
}

QList<QString> Names::translated_menu_titles() {
    return {
        QCoreApplication::translate("Names", "Pause"),
        QCoreApplication::translate("Names", "Done"),
        QCoreApplication::translate("Names", "Show Brindlow"),
    };
}

void Names::retranslate() {
    m_changes.assign(m_menu_titles, translated_menu_titles(), &Names::menu_titles_changed);
    m_changes.assign(m_revision, m_revision + 1, &Names::revision_changed);
    m_changes.emit_all(this);
}

} // namespace ui
