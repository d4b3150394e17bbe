/*
 * Checks how stored colour text is read: as a hexadecimal number whose low 24 bits become red,
 * green and blue, with alpha fixed at 255. Text that does not parse as a whole must give the
 * fallback colour.
 */
#include "app/src/color.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Color, ParsesStoredTexts) {
    // Short texts are padded as numbers, not expanded digit by digit: "#fff" is 0x000FFF.
    const struct {
        std::string text;
        QRgb expected;
    } cases[] = {
        { "#7d8b9c", 0xFF7D8B9C },
        { "##7d8b9c", 0xFF7D8B9C },
        { "7d8b9c", 0xFF7D8B9C },
        { "#7D8B9C", 0xFF7D8B9C },
        { "#+7d8b9c", 0xFF7D8B9C },
        { "#ab7d8b9c", 0xFF7D8B9C }, // the top byte is ignored, never taken as alpha
        { "#00000000007d8b9c", 0xFF7D8B9C }, // leading zeros do not count towards 32 bits
        { "#fff", 0xFF000FFF },
        { "#0", 0xFF000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor color = app::color(c.text);
        EXPECT_EQ(color.rgba(), c.expected);
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(Color, UnreadableTextGivesTheFallback) {
    // "#1ffffffff" is valid hexadecimal but needs 33 bits.
    for (const std::string text : { "", "#", "##", "+", "#+", "-7d8b9c", "#1ffffffff", "#7d8b9g", "#7d 8b9c", "7d8b9c ",
             "0x7d8b9c", "#123456789abcdef0123" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(app::color(text).rgba(), app::fallback_color);
    }
}

} // namespace
