#include "ui/styled_text.h"

#include <gtest/gtest.h>

namespace {

// Rows as the Markdown view gets them: punctuation of the source escaped, styles as marks.
TEST(StyledText, DirectReadingMatchesTheMarkdownReaderWhereverItAnswers) {
    struct Case {
        const char* text;
        bool direct;
    };
    const Case cases[] = {
        { "", true },
        { "Item 12\\: call the supplier about the **second** delivery and note the answer", true },
        { "**bold** *italic* ~~gone~~ end", true },
        { "**Heading words**", true },
        { "\\<b\\> \\& \\\"q\\\" it\\'s 1\\. \\# \\- \\[x\\]", true },
        { "gr\xC3\xBC\xC3\x9F **\xC3\xB6l** \xE6\x97\xA5\xE6\x9C\xAC", true },
        // Marks inside a word, around spaces or punctuation, nested or unbalanced.
        { "x**y**z", false },
        { "** a**", false },
        { "**a **", false },
        { "\\(**a**\\)", false },
        { "*a **b** c*", false },
        { "***a***", false },
        { "**a*", false },
        { "~a~", false },
        { "**a**b", false },
        // Spaces the light format folds, and what the reader turns into links or breaks.
        { "a  b", false },
        { " lead", false },
        { "trail ", false },
        { "a\xC2\xA0" "b", false },
        { "tab\there", false },
        { "first\\\nsecond", false },
        { "see www\\.example\\.org", false },
        { "mail a\\@example\\.org", false },
        { "https\\:\\/\\/example\\.org", false },
        { "[a link](<https\\:\\/\\/example\\.org>)", false },
        { "run `make` now", false },
        { "smile \xF0\x9F\x99\x82", false },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto direct = ui::light_of_plain_markup(text);
        EXPECT_EQ(direct.has_value(), c.direct) << c.text;
        if (direct) {
            EXPECT_EQ(*direct, ui::light_of_document(text).value_or(QStringLiteral("(none)"))) << c.text;
        }
    }
}

} // namespace
