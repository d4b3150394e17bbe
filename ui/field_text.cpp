#include "ui/field_text.h"

#include <algorithm>

namespace ui {
namespace {

bool line_pair(const QString& text, qsizetype at) {
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n';
}

QChar shown_char(QChar c, FieldText::Form form) {
    if (form == FieldText::OneLine)
        return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ? u' ' : c;
    // The text edit's own marks of a frame's start and end count as line breaks too.
    if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0xfdd0)
        || c == QChar(0xfdd1))
        return u'\n';
    return c == QChar::Nbsp ? u' ' : c;
}

// The index in the stored text of a place in its shown form.
qsizetype stored_index(const QString& stored, qsizetype shown_at) {
    qsizetype at = 0;
    for (qsizetype i = 0; i < shown_at && at < stored.size(); ++i)
        at += line_pair(stored, at) ? 2 : 1;
    return at;
}

} // namespace

QString field_shown(const QString& stored, FieldText::Form form) {
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        text.append(shown_char(stored[i], form));
        if (line_pair(stored, i))
            ++i;
    }
    return text;
}

QString field_edited(
    const QString& stored, const QString& before, const QString& after, int cursor, FieldText::Form form) {
    if (field_shown(stored, form) != before)
        return after;
    // The changed part lies around the cursor: what follows the cursor is kept from the end, then the longest
    // common start; the rest of `after` replaces the stored characters between them.
    const qsizetype at = std::clamp<qsizetype>(cursor, 0, after.size());
    qsizetype suffix = 0;
    const qsizetype longest_suffix = std::min(before.size(), after.size() - at);
    while (suffix < longest_suffix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    qsizetype prefix = 0;
    const qsizetype longest_prefix = std::min(before.size(), after.size()) - suffix;
    while (prefix < longest_prefix && before[prefix] == after[prefix])
        ++prefix;
    const QString text = stored.left(stored_index(stored, prefix))
        + after.sliced(prefix, after.size() - suffix - prefix)
        + stored.sliced(stored_index(stored, before.size() - suffix));
    return field_shown(text, form) == field_shown(after, form) ? text : after;
}

QString FieldText::shown(const QString& stored, Form form) const {
    return field_shown(stored, form);
}

QString FieldText::edited(
    const QString& stored, const QString& before, const QString& after, int cursor, Form form) const {
    return field_edited(stored, before, after, cursor, form);
}

} // namespace ui
