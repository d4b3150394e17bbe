#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ui {

// The drop shadow of a rounded frame, painted where Qt Quick draws without shaders: the Gaussian blur of the frame
// that the effects module draws, worked out once on the processor for a frame of just over twice its corner and
// stretched along the straight sides, where a blurred frame is the same all along. The item covers the frame's own
// rectangle grown by the blur on each side, moved by the shadow's offset.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    // The frame: its corners' radius, the opacity of its fill and of its border, and the border's width.
    Q_PROPERTY(qreal frame_radius MEMBER m_frame_radius NOTIFY look_changed)
    Q_PROPERTY(qreal fill_alpha MEMBER m_fill_alpha NOTIFY look_changed)
    Q_PROPERTY(qreal border_alpha MEMBER m_border_alpha NOTIFY look_changed)
    Q_PROPERTY(qreal border_width MEMBER m_border_width NOTIFY look_changed)
    // The shadow: its colour and the blur's radius, as the effects module takes them.
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY look_changed)
    Q_PROPERTY(qreal blur MEMBER m_blur NOTIFY look_changed)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // The shadow of a frame `size` device pixels large, with the blur's radius `blur` in device pixels: an image
    // `blur` pixels larger on each side, the frame in its middle.
    static QImage shadow(QSize size, qreal frame_radius, qreal fill_alpha, qreal border_alpha, qreal border_width,
        int blur, const QColor& color);

signals:
    // Any of the values above: the shadow is painted again.
    void look_changed();

private:
    qreal m_frame_radius = 0;
    qreal m_fill_alpha = 1;
    qreal m_border_alpha = 0;
    qreal m_border_width = 0;
    QColor m_color = Qt::black;
    qreal m_blur = 0;
};

} // namespace ui
