#include "ui/pixel_cross.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

PixelCross::PixelCross(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    // Drawn 1:1 on the device pixels: nothing to smooth.
    setSmooth(false);
}

void PixelCross::set_color(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit color_changed();
}

void PixelCross::paint(QPainter* painter) {
    // The picture's device pixels to the item's pixel, whatever the renderer paints into.
    const qreal ratio = painter->deviceTransform().m11();
    if (ratio <= 0)
        return;
    const int side = int(std::lround(std::min(width(), height()) * ratio));
    const int stroke = std::max(1, int(std::lround(ratio)));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->scale(1 / ratio, 1 / ratio);
    for (int step = 0; step + stroke <= side; ++step) {
        painter->fillRect(QRect(step, step, stroke, stroke), m_color);
        painter->fillRect(QRect(side - stroke - step, step, stroke, stroke), m_color);
    }
    painter->restore();
}

} // namespace ui
