#pragma once

#include "ui/global.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// Texts in the interface language. `revision` changes with every language switch, so bindings that
// call a formatting function can depend on it and re-evaluate.
class Names : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<QString> menu_titles READ menu_titles NOTIFY menu_titles_changed)
    Q_PROPERTY(int revision READ revision NOTIFY revision_changed)

public:
    explicit Names(QObject* parent);

    static Names* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Names* names);

    // Pause, done and show, in the order of the status menu.
    QList<QString> menu_titles() const { return m_menu_titles; }
    int revision() const { return m_revision; }

    // Rebuilds the texts after the translator changed and signals the new revision.
    void retranslate();

signals:
    void menu_titles_changed();
    void revision_changed();

private:
    static QList<QString> translated_menu_titles();

    Changes<Names> m_changes;
    QList<QString> m_menu_titles;
    int m_revision = 0;
};

} // namespace ui
