#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ui {

// The colours every check box of one Markdown view shares, set once for the view rather than bound in each
// row: a row's bindings and objects are most of what it costs to build.
class MarkdownBoxLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor ticked MEMBER m_ticked NOTIFY changed)
    Q_PROPERTY(QColor clear MEMBER m_clear NOTIFY changed)
    Q_PROPERTY(QColor line MEMBER m_line NOTIFY changed)
    Q_PROPERTY(QColor hovered MEMBER m_hovered NOTIFY changed)
    Q_PROPERTY(QColor tick MEMBER m_tick NOTIFY changed)
    Q_PROPERTY(bool animated MEMBER m_animated NOTIFY changed)

public:
    explicit MarkdownBoxLook(QObject* parent = nullptr)
        : QObject(parent) { }

    QColor ticked() const { return m_ticked; }
    QColor clear() const { return m_clear; }
    QColor line() const { return m_line; }
    QColor hovered() const { return m_hovered; }
    QColor tick() const { return m_tick; }
    bool animated() const { return m_animated; }

signals:
    void changed();

private:
    QColor m_ticked;
    QColor m_clear;
    QColor m_line;
    QColor m_hovered;
    QColor m_tick;
    bool m_animated = false;
};

// The working part of a Markdown check box, laid over the Rectangle it sits in: it sets that box's fill and
// border and its own two child Rectangles (the tick's strokes) from `checked`, the pointer and `look`, fades
// the colours as a ColorAnimation would, and reports a click. One item with no bindings of its own in place
// of a mouse area, two behaviours and the strokes' bindings in every row.
class MarkdownBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ui::MarkdownBoxLook* look READ look WRITE set_look NOTIFY look_changed)
    Q_PROPERTY(bool checked READ checked WRITE set_checked NOTIFY checked_changed)
    // The Rectangle is a rule row's line rather than a box (no row has both): drawn in the line colour, without
    // border or tick, and deaf to the pointer.
    Q_PROPERTY(bool rule READ rule WRITE set_rule NOTIFY rule_changed)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hovered_changed)

public:
    explicit MarkdownBox(QQuickItem* parent = nullptr);

    MarkdownBoxLook* look() const { return m_look; }
    void set_look(MarkdownBoxLook* look);
    bool checked() const { return m_checked; }
    void set_checked(bool checked);
    bool rule() const { return m_rule; }
    void set_rule(bool rule);
    bool hovered() const { return m_hovered; }

signals:
    void look_changed();
    void checked_changed();
    void rule_changed();
    void hovered_changed();
    // A press and release on the box.
    void clicked();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void set_hovered(bool hovered);
    // Sets a state the box's look follows, fading to it, and reports the change.
    void set_state(bool& state, bool value, void (MarkdownBox::*changed)());
    // The box's colours and border and the strokes' visibility and colour; faded when `animate`.
    void restyle(bool animate);
    // The box's size and the strokes' places, from the Rectangle's side.
    void fit();
    // A colour property of the box or its border on its way to a new value: 120 ms, linear, a step each frame
    // the window draws, as a ColorAnimation goes.
    struct Fade {
        QObject* target = nullptr;
        const char* name = nullptr;
        QColor from;
        QColor to;
        qint64 start = 0;
        bool running = false;
    };

    // Sets the fade's property to `colour`, fading there when `animate`.
    void set_colour(Fade& fade, QObject* target, const char* name, const QColor& colour, bool animate);
    // Moves the running fades on to the present frame and asks for the next while one runs.
    void step();

    QPointer<MarkdownBoxLook> m_look;
    QMetaObject::Connection m_look_connection;
    Fade m_fill;
    Fade m_border;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_frames;
    bool m_checked = false;
    bool m_rule = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_complete = false;
};

} // namespace ui
