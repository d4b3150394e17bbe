#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// One row of a rendered Markdown text: a paragraph, heading, list item, table row, code block or rule.
struct MarkdownBlock {
    Q_GADGET
    QML_VALUE_TYPE(markdownBlock)

    Q_PROPERTY(QString marker MEMBER marker)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int checkbox MEMBER checkbox)
    Q_PROPERTY(int depth MEMBER depth)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(int kind MEMBER kind)
    Q_PROPERTY(bool checked MEMBER checked)
    Q_PROPERTY(bool quote MEMBER quote)

public:
    // Values of `kind`.
    enum Kind { Text = 0, Heading = 1, Item = 2, Rule = 3 };

    // "3." for an ordered item, "•" for a bullet item, empty for task items and other blocks.
    QString marker;
    // Inline Markdown subset shown with Text.MarkdownText.
    QString text;
    // Number of the task-list box counted through the whole text, -1 without one.
    int checkbox = -1;
    int depth = 0;
    int level = 0;
    int kind = Text;
    bool checked = false;
    bool quote = false;

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};

} // namespace ui
