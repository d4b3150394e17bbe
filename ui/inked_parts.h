#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QRgb>
#include <cstdint>

namespace ui {

// Where a picture differs from its background, found band by band as the picture is read from its top: rectangles
// of whole tiles (cut at the picture's edges), joined along each band and down the bands that ink the same columns
// alike. A fade draws only these parts of a page's picture over the background; those of one colour throughout as
// fills, which a rasteriser draws for far less than the same part of a picture.
class InkedParts {
public:
    // The side of a tile in pixels; a band is a tile high.
    static constexpr int tile = 16;

    // A part of one colour.
    struct Fill {
        QRect rect;
        QRgb colour;
        bool operator==(const Fill&) const = default;
    };

    InkedParts(int width, const QColor& background);

    // The next band down: `rows` rows of the picture's width, in any order, each pixel the bytes red, green, blue
    // and alpha (which is not compared: the window's frame is opaque). Whether any of it is drawn from the picture.
    bool add_band(const uint32_t* pixels, int rows);
    // The parts drawn from the picture and those of one colour, in pixels from the picture's top left.
    QList<QRect> parts() const;
    QList<Fill> fills() const;

private:
    // A run of tiles along a band, alike: drawn from the picture, or of one colour.
    struct Run {
        QRect rect;
        bool pictured;
        uint32_t colour;
    };

    int m_width;
    uint32_t m_background = 0;
    uint32_t m_colour = 0;
    // The bands read so far, in rows.
    int m_top = 0;
    // Runs that the band before ended, and those that reach down to it.
    QList<Run> m_closed;
    QList<Run> m_open;
};

} // namespace ui
