#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// A stored text as a text field shows it, and the stored text after the user's edit of what the field shows: only
// what the user typed or deleted changes, every other character keeps its stored form.
class FieldText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Lines: as a multi-line text edit shows a text, which writes each CR LF, CR, line or paragraph separator as a
    // line feed and a no-break space as a space. OneLine: as a one-line field shows it here, each line break (CR LF,
    // CR, LF, line or paragraph separator) a space, so the user sees where it is.
    enum Form { Lines, OneLine };
    Q_ENUM(Form)

    explicit FieldText(QObject* parent = nullptr)
        : QObject(parent) { }

    // Each shown character stands for one stored character, but a CR LF for two.
    Q_INVOKABLE QString shown(const QString& stored, ui::FieldText::Form form) const;

    // The stored text with the change from `before` to `after` (the field's texts; its cursor after what was typed)
    // put in place of the stored characters it replaced. Where `before` is not `stored` as the field shows it, or
    // the change cannot be placed, `after` whole.
    Q_INVOKABLE QString edited(
        const QString& stored, const QString& before, const QString& after, int cursor, ui::FieldText::Form form) const;
};

// FieldText::shown and FieldText::edited for C++.
QString field_shown(const QString& stored, FieldText::Form form);
QString field_edited(
    const QString& stored, const QString& before, const QString& after, int cursor, FieldText::Form form);

} // namespace ui
