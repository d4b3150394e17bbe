/*
 * Sorts a picture, given as bands of pixel rows from the top down, into rectangles of one colour
 * and rectangles of mixed pixels, leaving out what has the background's colour. add_band() judges
 * each band in tiles as high as the band, joins like neighbours into runs and lets a run go on
 * down from the band above where edges and kind agree. Runs that reach the latest band's bottom
 * wait in m_open and ended ones in m_closed; parts() and fills() read both, so no closing call is
 * needed.
 */
#include "ui/inked_parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ui {

namespace {

// Copied through memory, not shifted, so the value compares with pixels stored as red, green,
// blue, alpha bytes in either byte order.
uint32_t pixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const uint8_t bytes[4] = { red, green, blue, alpha };
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

QRgb rgb(uint32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    return qRgb(bytes[0], bytes[1], bytes[2]);
}

// What a tile of a band holds so far.
enum class Tile : char { Unread, Plain, Pictured };

} // namespace

// m_colour masks out the alpha byte, and m_background has it zero, so alpha never counts in a
// comparison.
InkedParts::InkedParts(int width, const QColor& background)
    : m_width(width)
    , m_background(pixel(uint8_t(background.red()), uint8_t(background.green()), uint8_t(background.blue()), 0))
    , m_colour(pixel(0xff, 0xff, 0xff, 0)) {
}

bool InkedParts::add_band(const uint32_t* pixels, int rows) {
    const int columns = (m_width + tile - 1) / tile;
    std::vector<Tile> kind(size_t(columns), Tile::Unread);
    // The colour of each tile that is of one colour so far.
    std::vector<uint32_t> colour(size_t(columns), 0);
    for (int row = 0; row < rows; ++row) {
        const uint32_t* line = pixels + size_t(row) * size_t(m_width);
        for (int column = 0; column < columns; ++column) {
            if (kind[size_t(column)] == Tile::Pictured)
                continue;
            const int left = column * tile;
            const int end = std::min(left + tile, m_width);
            if (kind[size_t(column)] == Tile::Unread) {
                kind[size_t(column)] = Tile::Plain;
                colour[size_t(column)] = line[left] & m_colour;
            }
            const uint32_t plain = colour[size_t(column)];
            // Gathers every differing bit of the row's stretch; one left set makes the tile
            // pictured for the rest of the band.
            uint32_t differs = 0;
            for (int x = left; x < end; ++x)
                differs |= (line[x] & m_colour) ^ plain;
            if (differs != 0)
                kind[size_t(column)] = Tile::Pictured;
        }
    }
    QList<Run> open;
    bool pictured = false;
    for (int column = 0; column < columns;) {
        const bool picture = kind[size_t(column)] == Tile::Pictured;
        const uint32_t plain = colour[size_t(column)];
        if (!picture && plain == m_background) {
            ++column;
            continue;
        }
        int end = column + 1;
        while (end < columns
            && (picture ? kind[size_t(end)] == Tile::Pictured
                        : kind[size_t(end)] == Tile::Plain && colour[size_t(end)] == plain))
            ++end;
        pictured = pictured || picture;
        const int left = column * tile;
        const int right = std::min(end * tile, m_width);
        // QRect::right() is the last column inside, hence `right - 1`.
        const auto above = std::find_if(m_open.begin(), m_open.end(), [&](const Run& run) {
            return run.rect.left() == left && run.rect.right() == right - 1 && run.pictured == picture
                && (picture || run.colour == plain);
        });
        if (above != m_open.end()) {
            // From the old top to this band's bottom: top 0, m_top 32 and 16 rows give a height of
            // 48.
            open.append({ QRect(left, above->rect.top(), right - left, m_top + rows - above->rect.top()), picture,
                plain });
            m_open.erase(above);
        } else {
            open.append({ QRect(left, m_top, right - left, rows), picture, plain });
        }
        column = end;
    }
    // Continued runs were erased above, so what is left in m_open ended with the previous band.
    m_closed += m_open;
    m_open = open;
    m_top += rows;
    return pictured;
}

QList<QRect> InkedParts::parts() const {
    QList<QRect> parts;
    for (const QList<Run>* runs : { &m_closed, &m_open })
        for (const Run& run : *runs)
            if (run.pictured)
                parts.append(run.rect);
    return parts;
}

QList<InkedParts::Fill> InkedParts::fills() const {
    QList<Fill> fills;
    for (const QList<Run>* runs : { &m_closed, &m_open })
        for (const Run& run : *runs)
            if (!run.pictured)
                fills.append({ run.rect, rgb(run.colour) });
    return fills;
}

} // namespace ui
