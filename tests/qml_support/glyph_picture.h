#pragma once

// What the window draws of its vector glyphs (the `Glyph` items), told against what QPainter draws of the same paths
// over the same background.

#include <QList>
#include <QStringList>

class QQuickItem;

namespace glyph_picture {

// The glyphs under `root` that the window shows: visible, not transparent, with a size.
QList<QQuickItem*> shown(QQuickItem& root);

// What is wrong with the pictures of the glyphs shown under `root`, one line a fault; empty where each is drawn
// whole, in its ink and with smoothed edges. The window is grabbed with the glyphs and without them (transparent for
// the moment), and their paths are drawn over the second grab by QPainter as references, both by their outlines
// (what each pixel's share of a stroke is) and by its pen (which draws a stroke of a pixel as a thin line): parts
// of a glyph left out, a faint picture, ink away from the paths, or edges without blending where both references
// blend them are faults.
QStringList faults(QQuickItem& root);

} // namespace glyph_picture
