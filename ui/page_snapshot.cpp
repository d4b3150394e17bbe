#include "ui/page_snapshot.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace ui {

PageSnapshot::PageSnapshot(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

bool PageSnapshot::take() {
    drop();
    QQuickWindow* shown = window();
    if (!shown || !shown->isExposed())
        return false;
    const QImage whole = shown->grabWindow();
    if (whole.isNull())
        return false;
    const qreal ratio = shown->effectiveDevicePixelRatio();
    // The item's edges on the nearest device pixels: the picture is drawn back on the pixels it was taken from.
    const QRectF scene = mapRectToScene(boundingRect());
    const QRect place = QRect(QPoint(qRound(scene.left() * ratio), qRound(scene.top() * ratio)),
        QPoint(qRound(scene.right() * ratio) - 1, qRound(scene.bottom() * ratio) - 1))
                            .intersected(whole.rect());
    if (place.isEmpty())
        return false;
    m_picture = whole.copy(place);
    m_place = place;
    m_ratio = ratio;
    m_fresh = true;
    update();
    emit taken_changed();
    return true;
}

void PageSnapshot::cover() {
    if (QQuickWindow* shown = window())
        shown->grabWindow();
}

void PageSnapshot::drop() {
    if (m_picture.isNull())
        return;
    m_picture = {};
    m_fresh = false;
    update();
    emit taken_changed();
}

void PageSnapshot::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    lose();
}

void PageSnapshot::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        lose();
}

void PageSnapshot::lose() {
    if (m_picture.isNull())
        return;
    drop();
    emit lost();
}

QSGNode* PageSnapshot::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
    auto* image = static_cast<QSGImageNode*>(node);
    if (m_picture.isNull()) {
        delete image;
        return nullptr;
    }
    if (!image) {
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

} // namespace ui
