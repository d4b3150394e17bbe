#include "ui/inked_parts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Fill = ui::InkedParts::Fill;
constexpr int tile = ui::InkedParts::tile;

// A picture in the bytes the frame is read in (red, green, blue, alpha), filled with one colour.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;

    Picture(int width, int height, QRgb colour)
        : width(width)
        , height(height)
        , pixels(size_t(width) * size_t(height)) {
        fill(QRect(0, 0, width, height), colour);
    }

    void fill(const QRect& part, QRgb colour) {
        const uint8_t bytes[4] = { uint8_t(qRed(colour)), uint8_t(qGreen(colour)), uint8_t(qBlue(colour)), 0xff };
        uint32_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = value;
    }

    // Read band by band from the top, the rows of each band in the order `bottom_up` says.
    ui::InkedParts read(QRgb background, bool bottom_up = false) const {
        ui::InkedParts parts(width, QColor(background));
        for (int top = 0; top < height; top += tile) {
            const int rows = std::min(tile, height - top);
            std::vector<uint32_t> band;
            for (int row = 0; row < rows; ++row) {
                const int y = bottom_up ? top + rows - 1 - row : top + row;
                band.insert(band.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
            }
            parts.add_band(band.data(), rows);
        }
        return parts;
    }
};

constexpr QRgb background = 0xfff2f0eb;
constexpr QRgb card = 0xfffbfaf8;
constexpr QRgb goal = 0xfff76b15;

// Only the tiles that differ from the background are drawn; those of one colour throughout as fills of it, joined
// along a band and down the bands they fill alike; a tile with any pixel of another colour, wherever it lies in the
// tile, is drawn from the picture. A tile taken for one colour that holds another would draw a page's text or edge
// as a block of colour in the fade.
TEST(InkedParts, PartsOfOneColourAreFillsAndEveryOtherInkedTileIsPictured) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<std::pair<QRect, QRgb>> drawn;
        QList<QRect> pictured;
        QList<Fill> fills;
    };
    const std::vector<Case> cases = {
        { "the background alone", 40, 40, {}, {}, {} },
        { "a card over two tiles", 64, 32, { { QRect(16, 0, 32, 16), card } }, {}, { { QRect(16, 0, 32, 16), card } } },
        { "a card down two bands", 32, 32, { { QRect(0, 0, 16, 32), card } }, {}, { { QRect(0, 0, 16, 32), card } } },
        { "two colours side by side", 32, 16, { { QRect(0, 0, 16, 16), card }, { QRect(16, 0, 16, 16), goal } }, {},
            { { QRect(0, 0, 16, 16), card }, { QRect(16, 0, 16, 16), goal } } },
        { "a colour that changes down the bands", 16, 32, { { QRect(0, 0, 16, 16), card }, { QRect(0, 16, 16, 16), goal } },
            {}, { { QRect(0, 0, 16, 16), card }, { QRect(0, 16, 16, 16), goal } } },
        { "a card with one pixel of text in its last corner", 32, 16,
            { { QRect(0, 0, 32, 16), card }, { QRect(31, 15, 1, 1), goal } }, { QRect(16, 0, 16, 16) },
            { { QRect(0, 0, 16, 16), card } } },
        { "a card with one pixel of the background in its first", 16, 16,
            { { QRect(0, 0, 16, 16), card }, { QRect(0, 0, 1, 1), background } }, { QRect(0, 0, 16, 16) }, {} },
        { "text over the background", 48, 16, { { QRect(20, 4, 3, 8), goal } }, { QRect(16, 0, 16, 16) }, {} },
        { "edges cut where the picture ends", 40, 20, { { QRect(0, 0, 40, 20), card } }, {},
            { { QRect(0, 0, 40, 20), card } } },
        { "a colour one step from the background", 16, 16, { { QRect(0, 0, 16, 16), background + 1 } }, {},
            { { QRect(0, 0, 16, 16), background + 1 } } },
    };
    for (const Case& c : cases) {
        Picture picture(c.width, c.height, background);
        for (const auto& [part, colour] : c.drawn)
            picture.fill(part, colour);
        for (const bool bottom_up : { false, true }) {
            SCOPED_TRACE(testing::Message() << c.name << (bottom_up ? ", rows bottom up" : ""));
            const ui::InkedParts read = picture.read(background, bottom_up);
            EXPECT_EQ(read.parts(), c.pictured);
            EXPECT_EQ(read.fills(), c.fills);
        }
    }
}

} // namespace
