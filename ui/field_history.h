#pragma once

#include "ui/field_text.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <cstddef>
#include <vector>

namespace ui {

// The stored texts behind a text field's own undo and redo. The field holds the text as it shows it, where a line
// break may stand as a space; an undo or redo gives back the stored text of the state it returns to, so what the
// user did not change keeps its stored bytes. Each state is known by a fingerprint of the field's text, and the
// stored texts are kept as the changes between them: a long text is not copied for every key.
class FieldHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ui::FieldText::Form form READ form WRITE set_form NOTIFY form_changed)

public:
    explicit FieldHistory(QObject* parent = nullptr);

    FieldText::Form form() const { return form_; }
    void set_form(FieldText::Form form);

    // The field was given a text from outside, which ends its own history too: it shows `shown` now.
    Q_INVOKABLE void clear(const QString& shown);

    // The user's edit: the field shows `shown` now, and the stored text went from `before` to `after`. What could
    // have been redone is gone, as it is in the field.
    Q_INVOKABLE void add(const QString& shown, const QString& before, const QString& after);

    // The field's own undo (`forward` false) or redo took it to `shown`: the stored text of that state, made from
    // `stored`, the text of the state it left. Undefined where the history knows no such state; it starts again
    // there.
    Q_INVOKABLE QVariant step(const QString& stored, const QString& shown, bool forward);

signals:
    void form_changed();

private:
    struct State {
        qsizetype length = 0;
        std::size_t hash = 0;
        bool operator==(const State&) const = default;
    };

    // From one state's stored text to the next: at `at`, `removed` gave way to `inserted`.
    struct Change {
        qsizetype at = 0;
        QString removed;
        QString inserted;
    };

    static State state_of(const QString& shown);

    FieldText::Form form_ = FieldText::OneLine;
    std::vector<State> states_;
    std::vector<Change> changes_; // changes_[i] leads from states_[i] to states_[i + 1]
    std::size_t at_ = 0;
};

} // namespace ui
