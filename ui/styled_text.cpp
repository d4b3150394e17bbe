#include "ui/styled_text.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <optional>

namespace ui {
namespace {

// The tags of one run of text in a format. `light` writes the subset Text.StyledText reads, with links in the
// Text's link colour; it gives nothing where that format would draw the run otherwise than rich text does.
std::optional<QString> fragment_markup(const QTextFragment& fragment, const QString& link, bool light) {
    const QTextCharFormat format = fragment.charFormat();
    QString open;
    QString close;
    const auto wrap = [&](const QString& start, const QString& end) {
        open += start;
        close.prepend(end);
    };
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        const QString href = format.anchorHref();
        if (!light)
            wrap(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">")
                     .arg(href.toHtmlEscaped(), link),
                QStringLiteral("</a>"));
        else if (href.toHtmlEscaped() == href)
            wrap(QStringLiteral("<a href=\"%1\">").arg(href), QStringLiteral("</a>"));
        else
            return std::nullopt;
    }
    if (format.fontWeight() >= QFont::DemiBold)
        wrap(QStringLiteral("<b>"), QStringLiteral("</b>"));
    if (format.fontItalic())
        wrap(QStringLiteral("<i>"), QStringLiteral("</i>"));
    if (format.fontStrikeOut())
        wrap(QStringLiteral("<s>"), QStringLiteral("</s>"));
    if (format.fontFixedPitch()) {
        if (light)
            return std::nullopt;
        wrap(QStringLiteral("<code>"), QStringLiteral("</code>"));
    }
    QString text = fragment.text().toHtmlEscaped();
    text.replace(QChar::LineSeparator, light ? QStringLiteral("<br>") : QStringLiteral("<br/>"));
    return open + text + close;
}

// Whether the light format draws the spaces of `text` as rich text does: it folds runs of white space and
// drops them at a line's start, so only single spaces between words pass.
class Spaces {
public:
    bool take(const QString& text) {
        for (const QChar c : text) {
            if (c == QChar::LineSeparator) {
                if (!line_end())
                    return false;
            } else if (c.isSpace()) {
                if (c != u' ' || m_previous == u' ' || m_previous == QChar::LineSeparator)
                    return false;
                m_previous = c;
            } else {
                m_previous = c;
            }
        }
        return true;
    }

    bool line_end() {
        if (m_previous == u' ')
            return false;
        m_previous = QChar::LineSeparator;
        return true;
    }

private:
    QChar m_previous = QChar::LineSeparator;
};

// The document's text in tags; nothing when `light` and the light format cannot draw it alike.
std::optional<QString> body(const QString& markdown, const QString& link, bool light) {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    Spaces spaces;
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            if (light && !spaces.line_end())
                return std::nullopt;
            out += light ? QStringLiteral("<br>") : QStringLiteral("<br/>");
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (light && !spaces.take(fragment.text()))
                return std::nullopt;
            auto markup = fragment_markup(fragment, link, light);
            if (!markup)
                return std::nullopt;
            out += *markup;
        }
    }
    if (light && !spaces.line_end())
        return std::nullopt;
    return out;
}

// A character that joins a word on both sides of a style mark, so the mark opens and closes as written.
bool word_character(QChar c) {
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return !c.isSurrogate() && c.isLetterOrNumber();
}

bool ascii_punctuation(QChar c) {
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'~');
}

} // namespace

std::optional<QString> light_of_plain_markup(const QString& markdown) {
    // Autolinks read from bare text (addresses, www.) are left to the reader.
    if (markdown.contains(QStringLiteral("\\@")) || markdown.contains(QStringLiteral("\\:\\/"))
        || markdown.contains(QStringLiteral("www"), Qt::CaseInsensitive))
        return std::nullopt;
    QString out;
    out.reserve(markdown.size() + 16);
    QString words;
    // The style mark that is open, empty for none.
    QStringView open;
    const qsizetype n = markdown.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = markdown[i];
        if (c == u'\\') {
            if (i + 1 >= n || !ascii_punctuation(markdown[i + 1]))
                return std::nullopt;
            words += markdown[i + 1];
            i += 2;
        } else if (c == u'*' || c == u'~') {
            qsizetype end = i;
            while (end < n && markdown[end] == c)
                ++end;
            const QStringView mark = QStringView(markdown).sliced(i, end - i);
            if (mark != u"**" && mark != u"*" && mark != u"~~")
                return std::nullopt;
            const QString tag = mark == u"**" ? QStringLiteral("b") : mark == u"*" ? QStringLiteral("i") : QStringLiteral("s");
            out += words.toHtmlEscaped();
            words.clear();
            if (open.isEmpty()) {
                // Opens after a space or at the start, before a word.
                if ((i > 0 && markdown[i - 1] != u' ') || end >= n || !word_character(markdown[end]))
                    return std::nullopt;
                out += u'<' + tag + u'>';
                open = mark;
            } else {
                // Closes the same mark after a word, before a space or at the end.
                if (mark != open || !word_character(markdown[i - 1]) || (end < n && markdown[end] != u' '))
                    return std::nullopt;
                out += QStringLiteral("</") + tag + u'>';
                open = {};
            }
            i = end;
        } else if (c == u' ') {
            // Single spaces between words only: the light format folds any other.
            if (i == 0 || i + 1 >= n || markdown[i + 1] == u' ')
                return std::nullopt;
            words += c;
            ++i;
        } else if (word_character(c)) {
            words += c;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (!open.isEmpty())
        return std::nullopt;
    out += words.toHtmlEscaped();
    return out;
}

std::optional<QString> light_of_document(const QString& markdown) {
    return body(markdown, {}, true);
}

QString StyledText::html(const QString& markdown, const QColor& link) const {
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + *body(markdown, link.name(QColor::HexRgb), false)
        + QStringLiteral("</span>");
}

QVariant StyledText::light(const QString& markdown) const {
    // Most rows are words with whole-word styles: read those directly, without a text document.
    auto out = light_of_plain_markup(markdown);
    if (!out)
        out = light_of_document(markdown);
    return out ? QVariant(*out) : QVariant();
}

} // namespace ui
