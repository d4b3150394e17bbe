#include "ui/field_history.h"

#include <QHashFunctions>
#include <algorithm>
#include <optional>

namespace ui {

FieldHistory::FieldHistory(QObject* parent)
    : QObject(parent)
    , states_ { state_of(QString()) } { }

void FieldHistory::set_form(FieldText::Form form) {
    if (form_ == form)
        return;
    form_ = form;
    emit form_changed();
}

FieldHistory::State FieldHistory::state_of(const QString& shown) {
    return { shown.size(), qHash(shown, 0) };
}

void FieldHistory::clear(const QString& shown) {
    states_.assign(1, state_of(shown));
    changes_.clear();
    at_ = 0;
}

void FieldHistory::add(const QString& shown, const QString& before, const QString& after) {
    states_.resize(at_ + 1);
    changes_.resize(at_);
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < common && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    changes_.push_back({ prefix, before.sliced(prefix, before.size() - prefix - suffix),
        after.sliced(prefix, after.size() - prefix - suffix) });
    states_.push_back(state_of(shown));
    ++at_;
}

QVariant FieldHistory::step(const QString& stored, const QString& shown, bool forward) {
    // The nearest state that way: the field steps over whole runs of typing at once, and a run never passes
    // through the text it ends at.
    const State wanted = state_of(shown);
    std::optional<std::size_t> found;
    if (forward) {
        for (std::size_t i = at_ + 1; i < states_.size() && !found; ++i)
            if (states_[i] == wanted)
                found = i;
    } else {
        for (std::size_t i = at_; i > 0 && !found; --i)
            if (states_[i - 1] == wanted)
                found = i - 1;
    }
    if (!found) {
        clear(shown);
        return {};
    }

    QString text = stored;
    for (std::size_t i = at_; i > *found; --i) {
        const Change& change = changes_[i - 1];
        text.replace(change.at, change.inserted.size(), change.removed);
    }
    for (std::size_t i = at_; i < *found; ++i) {
        const Change& change = changes_[i];
        text.replace(change.at, change.removed.size(), change.inserted);
    }
    // A stored text that is not the one this history left (or a fingerprint that two texts share) is not given.
    if (field_shown(text, form_) != field_shown(shown, form_)) {
        clear(shown);
        return {};
    }
    at_ = *found;
    return text;
}

} // namespace ui
