#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ui {

// One titled group of numbered commands, shared by the menus and the action menu; a negative entry
// stands for a divider.
struct MenuSection {
    Q_GADGET
    QML_VALUE_TYPE(menu_section)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QVariantList commands MEMBER commands)

public:
    QString title;
    // Command numbers; a list of variants, which markup reads as an array in this Qt version.
    QVariantList commands;

    friend bool operator==(const MenuSection&, const MenuSection&) = default;
};

// Builds menu sections in markup, which cannot construct value types itself in this Qt version.
class Menus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Menus(QObject* parent = nullptr)
        : QObject(parent) {
    }

    Q_INVOKABLE ui::MenuSection section(const QString& title, const QVariantList& commands) const {
        return { title, commands };
    }
};

} // namespace ui
