#include "ui/inked_parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ui {

namespace {

uint32_t pixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const uint8_t bytes[4] = { red, green, blue, alpha };
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

InkedParts::InkedParts(int width, const QColor& background)
    : m_width(width)
    , m_background(pixel(uint8_t(background.red()), uint8_t(background.green()), uint8_t(background.blue()), 0))
    , m_colour(pixel(0xff, 0xff, 0xff, 0)) {
}

bool InkedParts::add_band(const uint32_t* pixels, int rows) {
    const int columns = (m_width + tile - 1) / tile;
    std::vector<char> inked(size_t(columns), 0);
    for (int row = 0; row < rows; ++row) {
        const uint32_t* line = pixels + size_t(row) * size_t(m_width);
        for (int column = 0; column < columns; ++column) {
            if (inked[size_t(column)])
                continue;
            uint32_t differs = 0;
            for (int x = column * tile, end = std::min(x + tile, m_width); x < end; ++x)
                differs |= (line[x] ^ m_background) & m_colour;
            inked[size_t(column)] = differs != 0;
        }
    }
    QList<QRect> open;
    for (int column = 0; column < columns;) {
        if (!inked[size_t(column)]) {
            ++column;
            continue;
        }
        int end = column;
        while (end < columns && inked[size_t(end)])
            ++end;
        const int left = column * tile;
        const int right = std::min(end * tile, m_width);
        const auto above = std::find_if(m_open.begin(), m_open.end(),
            [left, right](const QRect& part) { return part.left() == left && part.right() == right - 1; });
        if (above != m_open.end()) {
            open.append(QRect(left, above->top(), right - left, m_top + rows - above->top()));
            m_open.erase(above);
        } else {
            open.append(QRect(left, m_top, right - left, rows));
        }
        column = end;
    }
    m_closed += m_open;
    m_open = open;
    m_top += rows;
    return !open.isEmpty();
}

} // namespace ui
