#include "ui/clip_watch.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>

namespace ui {

namespace {

// The renderer rounds each clip to whole device pixels, which moves an edge by up to a pixel: what is left of a
// shape by less than this may be nothing to it, and is not drawn.
constexpr qreal least_left = 2;

} // namespace

ClipWatch::ClipWatch(QQuickItem* parent)
    : QQuickItem(parent) {
    if (parent)
        watch(parent->window());
}

bool ClipWatch::left_by_clips(const QQuickItem& item, qreal least) {
    const QQuickWindow* window = item.window();
    if (!window)
        return false;
    QRectF left = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    for (const QQuickItem* above = item.parentItem(); above && !left.isEmpty(); above = above->parentItem()) {
        if (above->clip())
            left &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    }
    const qreal ratio = window->effectiveDevicePixelRatio();
    return left.width() * ratio >= least && left.height() * ratio >= least;
}

void ClipWatch::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

void ClipWatch::watch(QQuickWindow* window) {
    disconnect(m_frame);
    m_frame = {};
    if (!m_seen) {
        m_seen = true;
        emit seen_changed();
    }
    if (window)
        m_frame = connect(window, &QQuickWindow::beforeSynchronizing, this, &ClipWatch::check, Qt::DirectConnection);
}

void ClipWatch::check() {
    // The software renderer takes in each frame on the window's own thread, after its changes are made and before it
    // draws: a `seen` changed here is in that frame. Other renderers clip every node, and may take the frame in on a
    // thread of their own, where nothing here may run.
    const QQuickWindow* shown = window();
    if (!shown || shown->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        disconnect(m_frame);
        return;
    }
    if (QThread::currentThread() != thread())
        return;
    const QQuickItem* target = parentItem();
    const bool seen = target && left_by_clips(*target, least_left);
    if (seen == m_seen)
        return;
    m_seen = seen;
    emit seen_changed();
}

} // namespace ui
