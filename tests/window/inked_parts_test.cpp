#include "ui/inked_parts.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string described(QList<QRect> parts) {
    std::sort(parts.begin(), parts.end(),
        [](const QRect& a, const QRect& b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    std::string text;
    for (const QRect& part : parts)
        text += std::to_string(part.x()) + "," + std::to_string(part.y()) + " " + std::to_string(part.width()) + "x"
            + std::to_string(part.height()) + "; ";
    return text;
}

// The parts of `picture` as a fade reads it: band by band from the top, the rows of each band bottom up, as OpenGL
// reads them; "x,y wxh" each, from the top left.
std::string parts_of(const QImage& picture, const QColor& background) {
    ui::InkedParts inked(picture.width(), background);
    std::vector<uint32_t> band;
    for (int top = 0; top < picture.height(); top += ui::InkedParts::tile) {
        const int rows = std::min(ui::InkedParts::tile, picture.height() - top);
        band.clear();
        for (int row = top + rows - 1; row >= top; --row) {
            const auto* line = reinterpret_cast<const uint32_t*>(picture.constScanLine(row));
            band.insert(band.end(), line, line + picture.width());
        }
        inked.add_band(band.data(), rows);
    }
    return described(inked.parts());
}

// Every pixel where the picture differs from the background lies in a part: what no part covers, the fade does not
// draw. And the parts are whole tiles cut at the picture's edges, joined along a band and down the bands.
TEST(InkedParts, CoverEveryPixelThatDiffersFromTheBackground) {
    struct Ink {
        QRect where;
        QColor color;
    };
    struct Case {
        const char* name;
        QSize size;
        std::vector<Ink> inks;
        QList<QRect> parts;
    };
    const QColor background(0xf4, 0xf3, 0xf0);
    const QColor text(0x29, 0x28, 0x26);
    const std::vector<Case> cases = {
        { "the background alone", { 40, 40 }, {}, {} },
        { "a pixel at the top left", { 40, 40 }, { { { 0, 0, 1, 1 }, text } }, { { 0, 0, 16, 16 } } },
        { "a pixel in the cut tile at the right", { 40, 40 }, { { { 39, 5, 1, 1 }, text } }, { { 32, 0, 8, 16 } } },
        { "a pixel in the cut band at the bottom", { 40, 37 }, { { { 20, 36, 1, 1 }, text } }, { { 16, 32, 16, 5 } } },
        { "a colour a step off the background", { 40, 40 }, { { { 17, 17, 1, 1 }, QColor(0xf4, 0xf3, 0xf1) } },
            { { 16, 16, 16, 16 } } },
        { "another alpha alone", { 40, 40 }, { { { 17, 17, 1, 1 }, QColor(0xf4, 0xf3, 0xf0, 0x80) } }, {} },
        { "a line across a band's tiles", { 64, 40 }, { { { 3, 20, 40, 1 }, text } }, { { 0, 16, 48, 16 } } },
        { "a bar down the bands", { 64, 40 }, { { { 20, 2, 2, 36 }, text } }, { { 16, 0, 16, 40 } } },
        { "two bars, one ending sooner", { 64, 50 }, { { { 2, 2, 2, 40 }, text }, { { 40, 2, 2, 20 }, text } },
            { { 0, 0, 16, 48 }, { 32, 0, 16, 32 } } },
        { "a band that inks other columns", { 64, 40 }, { { { 2, 2, 20, 2 }, text }, { { 2, 20, 2, 2 }, text } },
            { { 0, 0, 32, 16 }, { 0, 16, 16, 16 } } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QImage picture(test.size, QImage::Format_RGBA8888);
        picture.fill(background);
        for (const auto& ink : test.inks) {
            for (int y = ink.where.top(); y <= ink.where.bottom(); ++y)
                for (int x = ink.where.left(); x <= ink.where.right(); ++x)
                    picture.setPixelColor(x, y, ink.color);
        }
        EXPECT_EQ(parts_of(picture, background), described(test.parts));
    }
}

} // namespace
