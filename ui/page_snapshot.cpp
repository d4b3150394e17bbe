#include "ui/page_snapshot.h"

#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

namespace ui {

// Drawn in the item's place as the renderer reaches it: keeps that part of the frame, then paints the background
// over it. Only the software renderer hands its painter to a node; the frame is the window's own image.
class FrameReader : public QSGRenderNode {
public:
    FrameReader(PageSnapshot* item, int asked)
        : m_item(item)
        , m_asked(asked) { }

    void render(const RenderState* state) override {
        QQuickWindow* window = m_window;
        auto* painter = window ? static_cast<QPainter*>(
                            window->rendererInterface()->getResource(window, QSGRendererInterface::PainterResource))
                               : nullptr;
        if (!painter || !painter->device() || painter->device()->devType() != QInternal::Image) {
            hand({}, {}, 1);
            return;
        }
        const auto* frame = static_cast<const QImage*>(painter->device());
        const qreal ratio = frame->devicePixelRatio();
        // The item's edges on the nearest device pixels: the picture is drawn back on the pixels it was read from.
        const QRect place = QRect(QPoint(qRound(m_scene.left() * ratio), qRound(m_scene.top() * ratio)),
            QPoint(qRound(m_scene.right() * ratio) - 1, qRound(m_scene.bottom() * ratio) - 1))
                                .intersected(frame->rect());
        if (place.isEmpty()) {
            hand({}, {}, 1);
            return;
        }
        // The first frame drawn since the ask draws all of the item's part: everything beneath it is there now.
        if (!m_read) {
            m_read = true;
            hand(frame->copy(place), place, ratio);
        }
        // What the fade's first frame shows there: the background alone. Only where this frame draws, in whole
        // device pixels; what is drawn above the item comes after.
        QRegion there(place);
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty()) {
            QRegion drawn;
            for (const QRect& part : *clip)
                drawn += QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio)
                             .toAlignedRect();
            there &= drawn;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter->setClipping(false);
        for (const QRect& part : there)
            painter->fillRect(part, m_background);
        painter->restore();
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

    // Where the item lies, in its own pixels and in the scene's, and the window's background: set at each sync.
    void place(const QRectF& rect, const QRectF& scene, const QColor& background, QQuickWindow* window) {
        m_rect = rect;
        m_scene = scene;
        m_background = background;
        m_window = window;
    }

    int asked() const { return m_asked; }

private:
    void hand(const QImage& picture, const QRect& place, qreal ratio) {
        m_read = true;
        // Kept on the item's thread, once this frame is done.
        QPointer<PageSnapshot> item = m_item;
        const int asked = m_asked;
        QMetaObject::invokeMethod(
            m_item,
            [item, asked, picture, place, ratio] {
                if (item)
                    item->keep(asked, picture, place, ratio);
            },
            Qt::QueuedConnection);
    }

    PageSnapshot* m_item;
    const int m_asked;
    bool m_read = false;
    QRectF m_rect;
    QRectF m_scene;
    QColor m_background;
    QQuickWindow* m_window = nullptr;
};

PageSnapshot::PageSnapshot(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

bool PageSnapshot::take() {
    drop();
    QQuickWindow* shown = window();
    if (!shown || !shown->isExposed() || shown->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return false;
    m_taking = true;
    ++m_asked;
    if (m_watched != shown) {
        // A window the item has left must no longer end this item's fades.
        if (m_watched)
            disconnect(m_watched, &QQuickWindow::frameSwapped, this, &PageSnapshot::frame_shown);
        // Queued, so that it comes after the picture that the same frame hands over.
        connect(shown, &QQuickWindow::frameSwapped, this, &PageSnapshot::frame_shown, Qt::QueuedConnection);
        m_watched = shown;
    }
    update();
    return true;
}

void PageSnapshot::keep(int asked, const QImage& picture, const QRect& place, qreal ratio) {
    if (!m_taking || asked != m_asked)
        return;
    m_taking = false;
    if (picture.isNull()) {
        update();
        emit lost();
        return;
    }
    m_picture = picture;
    m_place = place;
    m_ratio = ratio;
    m_fresh = true;
    update();
    emit taken_changed();
}

void PageSnapshot::drop() {
    if (m_taking) {
        m_taking = false;
        update();
    }
    if (m_picture.isNull())
        return;
    m_picture = {};
    m_fresh = false;
    update();
    emit taken_changed();
}

void PageSnapshot::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    reask();
    lose();
}

void PageSnapshot::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged) {
        reask();
        lose();
    }
}

void PageSnapshot::reask() {
    if (!m_taking)
        return;
    // A frame read before the change is not kept: the next one is read where the item lies now.
    ++m_asked;
    update();
}

void PageSnapshot::lose() {
    if (m_picture.isNull())
        return;
    drop();
    emit lost();
}

QSGNode* PageSnapshot::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
    if (m_taking) {
        auto* reader = node && node->type() == QSGNode::RenderNodeType ? static_cast<FrameReader*>(node) : nullptr;
        if (!reader || reader->asked() != m_asked) {
            delete node;
            reader = new FrameReader(this, m_asked);
        }
        reader->place(boundingRect(), mapRectToScene(boundingRect()), window()->color(), window());
        m_placed = m_asked;
        // Drawn whole in the next frame.
        reader->markDirty(QSGNode::DirtyMaterial);
        return reader;
    }
    if (m_picture.isNull()) {
        delete node;
        return nullptr;
    }
    auto* image = node && node->type() != QSGNode::RenderNodeType ? static_cast<QSGImageNode*>(node) : nullptr;
    if (!image) {
        delete node;
        image = window()->createImageNode();
        image->setOwnsTexture(true);
        // Drawn on the pixels it was taken from: nothing to smooth.
        image->setFiltering(QSGTexture::Nearest);
        m_fresh = true;
    }
    if (m_fresh) {
        image->setTexture(window()->createTextureFromImage(m_picture));
        image->setSourceRect(QRectF(QPointF(0, 0), m_picture.size()));
        m_fresh = false;
    }
    const QRectF scene(QPointF(m_place.topLeft()) / m_ratio, QSizeF(m_place.size()) / m_ratio);
    image->setRect(mapRectFromScene(scene));
    return image;
}

void PageSnapshot::frame_shown() {
    if (!m_taking || m_placed != m_asked)
        return;
    // A frame with the reader in its scene went to the screen without reaching it: nothing is read from a later one,
    // and the page is shown as it is rather than held for a picture.
    m_taking = false;
    update();
    emit lost();
}

} // namespace ui
