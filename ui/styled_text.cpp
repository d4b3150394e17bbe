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

} // namespace

QString StyledText::html(const QString& markdown, const QColor& link) const {
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + *body(markdown, link.name(QColor::HexRgb), false)
        + QStringLiteral("</span>");
}

QVariant StyledText::light(const QString& markdown) const {
    auto out = body(markdown, {}, true);
    return out ? QVariant(*out) : QVariant();
}

} // namespace ui
