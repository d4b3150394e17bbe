#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

namespace ui {

// A picture of what the window draws under the item, kept from one frame and shown in its place at device pixels
// 1:1. A page that fades in fades as its picture: the software renderer would otherwise draw the page's whole tree
// at each frame of the fade.
//
// The picture is read from the frame the window draws anyway, as the renderer reaches the item: everything beneath
// it is drawn by then and nothing above it yet. The item then paints the window's background over that part before
// the frame goes to the screen, so the screen shows the fade's first frame and never the page whole. Asking the
// window for a picture of itself would put that picture on the screen as well.
class PageSnapshot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // A picture is held.
    Q_PROPERTY(bool taken READ taken NOTIFY taken_changed)

public:
    explicit PageSnapshot(QQuickItem* parent = nullptr);

    bool taken() const { return !m_picture.isNull(); }

    // Keeps the part under the item of the next frame the window draws, which shows the background there in its
    // place; `taken` turns true once the picture is kept. False where the renderer gives no frame to read (only
    // the software renderer does) or the window is not shown.
    Q_INVOKABLE bool take();
    // Lets the picture go, or the frame asked for.
    Q_INVOKABLE void drop();

signals:
    void taken_changed();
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
    // The frame asked for as `asked`: its part under the item, at `place` in device pixels and `ratio` device
    // pixels per pixel; a null picture when the frame could not be read.
    void keep(int asked, const QImage& picture, const QRect& place, qreal ratio);
    // A frame went to the screen.
    void frame_shown();

    QImage m_picture;
    // Where the picture lies in the window, in device pixels, and its device pixels per pixel.
    QRect m_place;
    qreal m_ratio = 1;
    // The picture has not been handed to the renderer yet.
    bool m_fresh = false;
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
