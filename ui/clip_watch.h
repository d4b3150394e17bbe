#pragma once

#include <QMetaObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace ui {

// Whether the clips of the items above its parent leave anything of it, told afresh before each frame where the
// software renderer draws. That renderer draws a shape (a render node of its own) that its clips leave nothing of
// without any clip at all: over whatever lies around the clipping view, where the pixels stay until the next full
// redraw. A shape shown only while `seen` holds is never drawn so. Under other renderers `seen` stays true.
class ClipWatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool seen READ seen NOTIFY seen_changed)

public:
    explicit ClipWatch(QQuickItem* parent = nullptr);

    bool seen() const { return m_seen; }

    // Whether the clips of the items above `item`, and its own box, leave of it at least `least` device pixels across
    // and down in its window.
    static bool left_by_clips(const QQuickItem& item, qreal least);

signals:
    void seen_changed();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void watch(QQuickWindow* window);
    void check();

    bool m_seen = true;
    QMetaObject::Connection m_frame;
};

} // namespace ui
