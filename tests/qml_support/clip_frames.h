#pragma once

// Every frame a window shows while one of its clipped views steps, read back from the screen as the frame is swapped,
// and told against the window drawn whole again: nothing of the view is drawn outside the part of the window that the
// view's box and the clips above it leave, and what lies wholly inside it is drawn.

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace clip_frames {

// Waits until `window` has drawn no frame for a moment: what moved has come to rest. False when it never does.
bool stand_still(QQuickWindow& window);

class Frames {
public:
    ~Frames();

    // Keeps every frame that the window of `view` shows from now on, and the screen as it stands now as the picture
    // before them. Frames are drawn on the UI thread, so each is read before another can be drawn.
    void keep(QQuickItem& view);

    // Waits until the window has stood still, stops keeping, and tells the frames kept against the window drawn whole
    // again with `view` transparent (C) and as it is (F), one line a fault:
    // - outside the view, each frame lies between the picture before and C, and the screen as it stands is C;
    // - inside it, the screen as it stands is F, and each text that lies wholly inside is drawn in its colour.
    // A pixel may take what lies a pixel of the scene beside it: renderers place an edge across a pixel either way.
    // Where the window took another size, its frames lay it out anew in steps: only the screen as it stands is told.
    // Where `fading` is given, the frames show a page fading in there over the window's background: inside it, each
    // frame lies between the background and C outside the view and between the background and F inside it.
    // Outside the view, the boxes of `others` (a scroll bar beside it, which may take a frame or two to follow it) are
    // not told, nor any part of the window that other items changed in the step.
    QStringList faults(QQuickItem& view, QQuickItem* fading, const QList<QQuickItem*>& others);

private:
    void stop();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    QImage m_before;
    std::vector<QImage> m_frames;
    qint64 m_last_ms = 0;
    int m_flash = -1;
};

} // namespace clip_frames
