#pragma once

// What the window draws of its vector glyphs (the `Glyph` items), told against what QPainter draws of the same paths
// over the same background.

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class QQuickItem;
class QQuickWindow;

namespace glyph_picture {

// Whether `item` is a glyph.
bool is_glyph(const QQuickItem& item);

// How far apart two colours are: their largest difference in one channel, 0 to 255.
int apart(QRgb a, QRgb b);

// An item as a line tells it: the object names above it and its box in the window.
QString described(const QQuickItem& item);

// The glyphs under `root` that the window shows: visible, not transparent, with a size.
QList<QQuickItem*> shown(QQuickItem& root);

// What is wrong with the pictures of the glyphs shown under `root`, one line a fault; empty where each is drawn
// whole, in its ink and with smoothed edges. The window is grabbed with the glyphs and without them (transparent for
// the moment), and their paths are drawn over the second grab by QPainter as references, both by their outlines
// (what each pixel's share of a stroke is) and by its pen (which draws a stroke of a pixel as a thin line): parts
// of a glyph left out, a faint picture, ink away from the paths, or edges without blending where both references
// blend them are faults.
QStringList faults(QQuickItem& root);

// The window's picture as the screen shows it: read back from the X server where there is one (what the renderer
// drew, partial updates and all), else grabbed from the window.
QImage on_screen(QQuickWindow& window);

// How the screen shows `ink` in the box of `item`: { count: the device pixels within `tolerance` of it in each
// channel, nearest: the smallest largest channel difference of any pixel there, ratio: device pixels per pixel }.
QVariantMap ink_shown(QQuickItem& item, const QColor& ink, int tolerance);

} // namespace glyph_picture
