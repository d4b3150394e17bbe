#pragma once

#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

namespace ui {

// A picture of the window under the item, drawn once and shown in its place at device pixels 1:1. A page that fades
// in fades as its picture: the software renderer would otherwise draw the page's whole tree at each frame.
class PageSnapshot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // A picture is held.
    Q_PROPERTY(bool taken READ taken NOTIFY taken_changed)

public:
    explicit PageSnapshot(QQuickItem* parent = nullptr);

    bool taken() const { return !m_picture.isNull(); }

    // Draws the window as it stands and keeps the part under the item; false when the window gives no picture.
    Q_INVOKABLE bool take();
    // Draws the window again at once: the software renderer puts what it drew for the picture on the screen too, and
    // what is to be seen replaces it before the screen shows it.
    Q_INVOKABLE void cover();
    // Lets the picture go.
    Q_INVOKABLE void drop();

signals:
    void taken_changed();
    // The item's size, place or scale changed while a picture was held: it is let go.
    void lost();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void lose();

    QImage m_picture;
    // Where the picture lies in the window, in device pixels, and its device pixels per pixel.
    QRect m_place;
    qreal m_ratio = 1;
    // The picture has not been handed to the renderer yet.
    bool m_fresh = false;
};

} // namespace ui
