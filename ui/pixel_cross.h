#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ui {

// A cross corner to corner of the item in whole device pixels at its colour: along each diagonal a square of the
// stroke's device pixels at every device pixel step, unsmoothed. Painted once into one picture, which both renderers
// draw alike where the item lies on whole device pixels; rectangles that overlap by a device pixel were each rounded
// their own way by the software renderer, and some left out where the window was drawn whole.
class PixelCross : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)

public:
    explicit PixelCross(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void set_color(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void color_changed();

private:
    QColor m_color;
};

} // namespace ui
