#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace ui {

// Reports the release of any mouse button in a window, wherever the pointer is. A touch area that holds the
// pointer hears only the releases of the buttons it was pressed with: another button pressed away from it goes
// to what lies there, and its release reaches the area without a signal.
class ReleaseWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE set_window NOTIFY window_changed)

public:
    explicit ReleaseWatch(QObject* parent = nullptr)
        : QObject(parent) { }

    QWindow* window() const { return m_window; }
    // The window watched; none watches nothing.
    void set_window(QWindow* window);

signals:
    void window_changed();
    // A mouse button was released in the window, before anything in it handles the release.
    void released();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace ui
