#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ui {

// The inline Markdown of one block as rich text whose links carry a colour of the caller's choice: Qt's
// own Markdown reader paints every link in the application palette's link blue, which no property of a
// Text element overrides.
class StyledText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit StyledText(QObject* parent = nullptr)
        : QObject(parent) { }

    // Bold, italic, struck-out and code spans and hard breaks as Qt's Markdown reader sees them; links
    // underlined in `link`. Spaces are kept as written.
    Q_INVOKABLE QString html(const QString& markdown, const QColor& link) const;

    // The same in the light styled format (Text.StyledText, links in the Text's `linkColor`), which lays out
    // without a text document of its own; undefined where that format would draw the text otherwise than
    // `html` (code spans, spaces other than single ones between words, addresses with markup characters).
    Q_INVOKABLE QVariant light(const QString& markdown) const;
};

// The light format of a text made only of words, single spaces, escaped punctuation and whole-word bold,
// italic or struck-out spans, read without a text document; nothing for any other text.
std::optional<QString> light_of_plain_markup(const QString& markdown);
// The light format as Qt's Markdown reader reads the text; nothing where it would draw otherwise.
std::optional<QString> light_of_document(const QString& markdown);

} // namespace ui
