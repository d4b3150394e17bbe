#include "app/src/shown_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace app {

namespace {

QString from_utf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

QString shown_text(std::string_view utf8) {
    // A UTF-8 text has at least as many bytes as UTF-16 code units.
    if (utf8.size() <= std::size_t(shown_length))
        return from_utf8(utf8);
    // A sequence is not cut in two, so its conversion does not turn into U+FFFD here.
    std::size_t end = std::min(utf8.size(), shown_bytes);
    for (int back = 0; end < utf8.size() && back < 3 && continuation(utf8[end]); ++back)
        --end;
    QString text = from_utf8(utf8.substr(0, end));
    if (text.size() <= shown_length && end == utf8.size())
        return text;

    // Not between the two halves of a surrogate pair, nor inside a character of several code points (a letter
    // with its accents, an emoji sequence), unless one such character fills the whole bound.
    qsizetype cut = shown_length;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(cut);
    if (!graphemes.isAtBoundary()) {
        if (const qsizetype before = graphemes.toPreviousBoundary(); before > 0)
            cut = before;
        else if (text[cut].isLowSurrogate())
            --cut;
    }
    text.truncate(cut);
    text.append(QChar(0x2026));
    return text;
}

} // namespace app
