/*
 * Moves one event filter from the old window to the new and turns each mouse release it sees there
 * into a signal.
 */
#include "ui/release_watch.h"

#include <QEvent>

namespace ui {

void ReleaseWatch::set_window(QWindow* window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit window_changed();
}

bool ReleaseWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::MouseButtonRelease)
        emit released();
    // Consumes nothing: the window still handles the release.
    return false;
}

} // namespace ui
