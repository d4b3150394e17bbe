#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

namespace ui {

// A picture of what the window draws under the item, kept from one frame and shown in its place at device pixels
// 1:1. A page that fades in fades as its picture: faded item by item, its overlapping items would show through each
// other, and the software renderer would draw the page's whole tree at each frame of the fade.
//
// The picture is read from the frame the window draws anyway, as the renderer reaches the item: everything beneath
// it is drawn by then and nothing above it yet. The item then paints the window's background over that part before
// the frame goes to the screen, so the screen shows the fade's first frame and never the page whole. Asking the
// window for a picture of itself, or drawing the page into a layer, would draw the page a second time. The software
// renderer's picture is an image of its frame; OpenGL's is copied on the device into a texture that is kept for the
// pictures after it, as making one anew costs a rasteriser more than the fade's frames.
class PageSnapshot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // A picture is held.
    Q_PROPERTY(bool taken READ taken NOTIFY taken_changed)
    // How far the picture is shown over the window's background, from 0 to 1. The item draws it so itself, at an
    // opacity of its own of 1: the parts of one colour are then drawn opaque, and a rasteriser blends only the rest.
    Q_PROPERTY(qreal shown READ shown WRITE set_shown NOTIFY shown_changed)

public:
    explicit PageSnapshot(QQuickItem* parent = nullptr);

    bool taken() const { return m_taken; }
    qreal shown() const { return m_shown; }
    void set_shown(qreal shown);

    // Keeps the part under the item of the next frame the window draws, which shows the background there in its
    // place; `taken` turns true once the picture is kept. False where the renderer gives no frame to read (the
    // software renderer and OpenGL do) or the window is not shown.
    Q_INVOKABLE bool take();
    // Lets the picture go, or the frame asked for.
    Q_INVOKABLE void drop();

signals:
    void taken_changed();
    void shown_changed();
    // The item's size, place or scale changed while a picture was held, or the frame could not be read: it is let go.
    void lost();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    friend class FrameReader;

    void lose();
    // Asks for a later frame than the one asked for, if any.
    void reask();
    // The frame asked for as `asked` was read, or not (`read`): its part under the item at `place` in device pixels
    // and `ratio` device pixels per pixel, as an image, or null where it was kept on the device.
    void keep(int asked, bool read, const QImage& picture, const QRect& place, qreal ratio);
    // A frame went to the screen.
    void frame_shown();
    // The node shown for each state, made or kept from `current`: the reader of the frame asked for, the picture
    // kept on the device by `holder` (null for the software renderer) or the software renderer's image.
    QSGNode* reader_node(QSGNode* current, QSGNode* holder);
    QSGNode* device_picture_node(QSGNode* current, QSGNode* holder);
    QSGNode* image_node(QSGNode* current);
    // Where the picture lies, in the item's pixels.
    QRectF picture_place() const;

    bool m_taken = false;
    qreal m_shown = 1;
    // The software renderer's picture; null where the picture is on the device.
    QImage m_picture;
    // Where the picture lies in the window, in device pixels, and its device pixels per pixel.
    QRect m_place;
    qreal m_ratio = 1;
    // The picture has not been handed to the renderer yet.
    bool m_fresh = false;
    // Where OpenGL's picture is drawn, in the item's pixels.
    QRectF m_drawn_at;
    // A frame is asked for.
    bool m_taking = false;
    // Counts the frames asked for: a frame read for an ask that was dropped since is not kept.
    int m_asked = 0;
    // The ask whose reader the scene holds.
    int m_placed = 0;
    // The window whose frames are followed.
    QPointer<QQuickWindow> m_watched;
};

} // namespace ui
