#include "app/src/shown_text.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

using app::shown_length;
using app::shown_text;

const QChar ellipsis(0x2026);

std::string utf8(const QString& text) {
    return text.toStdString();
}

TEST(ShownText, TextsUpToTheBoundShowWhole) {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        { "empty", QString() },
        { "short", QStringLiteral("Call the supplier") },
        { "exactly the bound", QStringLiteral("a").repeated(shown_length) },
        // Three bytes each in UTF-8, one character each: more bytes than the bound, not more characters.
        { "CJK within the bound", QString::fromUtf8("\u8a08").repeated(shown_length) },
        { "emoji within the bound", QString::fromUtf8("\U0001F600").repeated(shown_length / 2) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_text(utf8(c.text)), c.text);
    }
}

TEST(ShownText, BrokenUtf8ShowsAsTheViewsConvertIt) {
    const std::string bytes = "Bad \xff\xfe byte";
    EXPECT_EQ(shown_text(bytes), QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

TEST(ShownText, LongerTextsAreCutAtACharacterBoundaryAndMarked) {
    const QString a = QStringLiteral("a");
    const QString emoji = QString::fromUtf8("\U0001F600"); // a surrogate pair
    const QString accented = QString::fromUtf8("e\u0301"); // e and a combining acute accent
    const struct {
        const char* name;
        QString text;
        qsizetype kept; // characters before the ellipsis
    } cases[] = {
        { "one past the bound", a.repeated(shown_length + 1), shown_length },
        { "ten megabytes", QStringLiteral("Call the supplier ").repeated(10'000'000 / 18), shown_length },
        { "CJK past the bound", QString::fromUtf8("\u8a08").repeated(2 * shown_length), shown_length },
        // The bound falls between the two halves of the pair at 999-1000: the pair goes whole.
        { "surrogate pair across the bound", a.repeated(shown_length - 1) + emoji.repeated(10), shown_length - 1 },
        // The bound falls between the letter at 999 and its accent: the letter goes with it.
        { "accent across the bound", a.repeated(shown_length - 1) + accented.repeated(10), shown_length - 1 },
        // One character of more code points than the bound is cut between code points.
        { "one endless character", QStringLiteral("e") + QString::fromUtf8("\u0301").repeated(2 * shown_length),
            shown_length },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = shown_text(utf8(c.text));
        EXPECT_EQ(shown, c.text.first(c.kept) + ellipsis);
    }
}

} // namespace
