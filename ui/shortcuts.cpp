#include "ui/shortcuts.h"

#include <QCoreApplication>
#include <QPointer>

namespace ui {

namespace {
QPointer<Shortcuts> registered;

QString text(const char* source) {
    return QCoreApplication::translate("Shortcuts", source);
}
} // namespace

Shortcuts::Shortcuts(QObject* parent)
    : QObject(parent) {
    retranslate();
}

Shortcuts* Shortcuts::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Shortcuts::register_instance(Shortcuts* shortcuts) {
    registered = shortcuts;
}

void Shortcuts::retranslate() {
    const QString command = apple ? QStringLiteral("⌘") : text("Ctrl+");
    const QString delete_key = apple ? QStringLiteral("⌘⌫") : text("Del");
    const QString option = apple ? QStringLiteral("⌥") : text("Alt+");
    const QString shift = apple ? QStringLiteral("⇧") : text("Shift+");
    if (command == m_command && delete_key == m_delete && option == m_option && shift == m_shift)
        return;
    m_command = command;
    m_delete = delete_key;
    m_option = option;
    m_shift = shift;
    emit changed();
}

} // namespace ui
