#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <cstdint>

namespace ui {

// Where a picture differs from its background, found band by band as the picture is read from its top: rectangles
// of whole tiles (cut at the picture's edges), joined along each band and down the bands that ink the same columns.
// A fade draws only these parts of a page's picture over the background.
class InkedParts {
public:
    // The side of a tile in pixels; a band is a tile high.
    static constexpr int tile = 16;

    InkedParts(int width, const QColor& background);

    // The next band down: `rows` rows of the picture's width, in any order, each pixel the bytes red, green, blue
    // and alpha (which is not compared: the window's frame is opaque). Whether it differs from the background.
    bool add_band(const uint32_t* pixels, int rows);
    // The rectangles found, in pixels from the picture's top left.
    QList<QRect> parts() const { return m_closed + m_open; }

private:
    int m_width;
    uint32_t m_background = 0;
    uint32_t m_colour = 0;
    // The bands read so far, in rows.
    int m_top = 0;
    // Parts that the band before ended, and those that reach down to it.
    QList<QRect> m_closed;
    QList<QRect> m_open;
};

} // namespace ui
