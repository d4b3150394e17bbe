#include "ui/styled_text.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

namespace ui {
namespace {

QString escaped(const QString& text) {
    QString out = text.toHtmlEscaped();
    out.replace(QChar::LineSeparator, QStringLiteral("<br/>"));
    return out;
}

QString fragment_html(const QTextFragment& fragment, const QString& link) {
    const QTextCharFormat format = fragment.charFormat();
    QString open;
    QString close;
    const auto wrap = [&](const QString& start, const QString& end) {
        open += start;
        close.prepend(end);
    };
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        wrap(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">")
                 .arg(format.anchorHref().toHtmlEscaped(), link),
            QStringLiteral("</a>"));
    if (format.fontWeight() >= QFont::DemiBold)
        wrap(QStringLiteral("<b>"), QStringLiteral("</b>"));
    if (format.fontItalic())
        wrap(QStringLiteral("<i>"), QStringLiteral("</i>"));
    if (format.fontStrikeOut())
        wrap(QStringLiteral("<s>"), QStringLiteral("</s>"));
    if (format.fontFixedPitch())
        wrap(QStringLiteral("<code>"), QStringLiteral("</code>"));
    return open + escaped(fragment.text()) + close;
}

} // namespace

QString StyledText::html(const QString& markdown, const QColor& link) const {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const QString colour = link.name(QColor::HexRgb);
    QString body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            body += QStringLiteral("<br/>");
        for (auto it = block.begin(); !it.atEnd(); ++it)
            body += fragment_html(it.fragment(), colour);
    }
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + body + QStringLiteral("</span>");
}

} // namespace ui
