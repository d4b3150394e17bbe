/*
 * Paints a check box, or a rule's line, by writing colours and a border width into the parent item
 * and into its own child strokes. Changes of state or look lead to restyle, which works out the
 * colours due and passes them to set_colour; that writes them at once or starts a fade, which step
 * carries on with each frame of the window. fit handles the geometry separately, following the
 * parent's size. Styling waits until the component is complete and has both a parent and a look.
 */
#include "ui/markdown_box.h"

#include <QCursor>
#include <QMouseEvent>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {
namespace {

// A stroke of the tick: a Rectangle 1.5 px tall turned about its left end.
struct Stroke {
    double x;
    double y;
    double length;
    // In degrees, clockwise when positive because y runs downwards: the short stroke falls at
    // about 43, the long one rises at about -48.
    double angle;
};

// The tick is the polyline (1.5, 5.2), (4, 7.5), (8.5, 2.5) of a 10-unit square, stroked 1.5 px wide, in a
// square of 0.7 of the box's side centred in it. The short stroke reaches half its width past the corner to
// close it.
std::pair<Stroke, Stroke> strokes_of(double side) {
    const double tick_side = side * 0.7;
    // Half a stroke's width, 0.75, is kept free on each side of the tick's square, hence the 1.5
    // taken off. A side of 16 gives a tick square of 11.2, k = 0.97 and a margin of 2.4.
    const double k = (tick_side - 1.5) / 10;
    const double at = (side - tick_side) / 2;
    const auto stroke = [&](double x, double y, double dx, double dy, double extra) {
        // x and y place the unturned rectangle's top left corner; the last 0.75 lifts it by half
        // its height so that its middle line starts on the point. For a side of 16 the short
        // stroke lies at about (4.6, 7.4) and is about 4.05 long.
        return Stroke { at + (0.75 + x * k), at + (0.75 + y * k - 0.75), std::sqrt(dx * dx + dy * dy) + extra,
            std::atan2(dy, dx) * 180 / std::numbers::pi };
    };
    return { stroke(1.5, 5.2, 2.5 * k, 2.3 * k, 0.75), stroke(4, 7.5, 4.5 * k, -5 * k, 0) };
}

} // namespace

MarkdownBox::MarkdownBox(QQuickItem* parent)
    : QQuickItem(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
}

void MarkdownBox::set_look(MarkdownBoxLook* look) {
    if (m_look == look)
        return;
    // Without this the former look would go on restyling the box whenever it changed.
    disconnect(m_look_connection);
    m_look = look;
    if (look)
        m_look_connection = connect(look, &MarkdownBoxLook::changed, this, [this] { restyle(true); });
    restyle(true);
    emit look_changed();
}

// The new look is under way before the signal goes out, so a handler finds state and restyling in
// step. An unchanged value does neither.
void MarkdownBox::set_state(bool& state, bool value, void (MarkdownBox::*changed)()) {
    if (state == value)
        return;
    state = value;
    restyle(true);
    emit(this->*changed)();
}

void MarkdownBox::set_checked(bool checked) {
    set_state(m_checked, checked, &MarkdownBox::checked_changed);
}

void MarkdownBox::set_rule(bool rule) {
    if (m_rule == rule)
        return;
    m_rule = rule;
    setAcceptHoverEvents(!rule);
    setAcceptedMouseButtons(rule ? Qt::NoButton : Qt::LeftButton);
    if (rule)
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    // A press begun on the box must not end as a click on a rule. The hover is cleared by hand
    // rather than through set_hovered, which would start a fade.
    m_pressed = false;
    if (m_hovered) {
        m_hovered = false;
        emit hovered_changed();
    }
    // A row that turns into a rule or back is not a box changing its state: nothing fades.
    restyle(false);
    emit rule_changed();
}

void MarkdownBox::set_hovered(bool hovered) {
    set_state(m_hovered, hovered, &MarkdownBox::hovered_changed);
}

// Values set while the component is being built reach restyle too early and do nothing there; this
// first styling covers them all at once, without a fade.
void MarkdownBox::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    if (QQuickItem* box = parentItem()) {
        connect(box, &QQuickItem::widthChanged, this, &MarkdownBox::fit);
        connect(box, &QQuickItem::heightChanged, this, &MarkdownBox::fit);
    }
    fit();
    restyle(false);
}

void MarkdownBox::itemChange(ItemChange change, const ItemChangeData& value) {
    // A hidden box forgets the pointer, as a mouse area does.
    if (change == ItemVisibleHasChanged && !value.boolValue) {
        m_pressed = false;
        set_hovered(false);
    }
    // A box that leaves its window ends its fades where they were going.
    if (change == ItemSceneChange && m_frames) {
        // The old window's frames no longer drive these fades, so each end colour is written now.
        // Clearing m_frames lets the next fade connect to the new window.
        for (Fade* fade : { &m_fill, &m_border }) {
            if (fade->running)
                fade->target->setProperty(fade->name, fade->to);
            fade->running = false;
        }
        disconnect(m_frames);
        m_frames = {};
    }
    QQuickItem::itemChange(change, value);
}

void MarkdownBox::fit() {
    QQuickItem* box = parentItem();
    if (!box)
        return;
    setSize(box->size());
    // The strokes are known only by their order: the first child is the short one, the second the
    // long one. With fewer than two, only the size is set.
    const QList<QQuickItem*> children = childItems();
    if (children.size() < 2)
        return;
    const auto [short_stroke, long_stroke] = strokes_of(box->width());
    const auto place = [](QQuickItem* item, const Stroke& stroke) {
        item->setX(stroke.x);
        item->setY(stroke.y);
        item->setWidth(stroke.length);
        item->setRotation(stroke.angle);
    };
    place(children[0], short_stroke);
    place(children[1], long_stroke);
}

void MarkdownBox::restyle(bool animate) {
    QQuickItem* box = parentItem();
    if (!m_complete || !box || !m_look)
        return;
    animate = animate && m_look->animated() && !m_rule;
    // Being a rule outweighs being checked, for the colour here as well as for the border and the
    // strokes below.
    const QColor fill = m_rule ? m_look->line() : m_checked ? m_look->ticked() : m_look->clear();
    set_colour(m_fill, box, "color", fill, animate);
    QObject* border = box->property("border").value<QObject*>();
    if (border) {
        // A filled box has no border, yet the border's colour is still kept up to date, so it is
        // right when the width returns.
        border->setProperty("width", m_checked || m_rule ? 0.0 : 1.5);
        set_colour(m_border, border, "color", m_hovered ? m_look->hovered() : m_look->line(), animate);
    }
    for (QQuickItem* stroke : childItems()) {
        stroke->setVisible(m_checked && !m_rule);
        stroke->setProperty("color", m_look->tick());
    }
}

void MarkdownBox::set_colour(Fade& fade, QObject* target, const char* name, const QColor& colour, bool animate) {
    // A fade already heading for this colour is left to finish; starting it over would stretch it
    // by another 120 ms.
    if (fade.running && fade.target == target && fade.to == colour && animate)
        return;
    fade.running = false;
    // Read after any running fade is stopped, so this may be a colour between two others. A fade
    // turned round halfway thus starts from what is on screen and does not jump.
    const QColor now = target->property(name).value<QColor>();
    if (now == colour)
        return;
    // Without a window no frame would ever come to move the fade on.
    if (!animate || !window()) {
        target->setProperty(name, colour);
        return;
    }
    if (!m_clock.isValid())
        m_clock.start();
    // The clock runs on for both fades and is not restarted; each one remembers its own starting
    // time on it.
    fade = Fade { target, name, now, colour, m_clock.elapsed(), true };
    if (!m_frames)
        m_frames = connect(window(), &QQuickWindow::afterAnimating, this, &MarkdownBox::step);
    // A window with nothing to change draws no frames, so the first one has to be asked for.
    window()->update();
}

void MarkdownBox::step() {
    bool running = false;
    for (Fade* fade : { &m_fill, &m_border }) {
        if (!fade->running)
            continue;
        // A late frame is held at 1: after 30 ms t is 0.25 and a channel going from 0.2 to 0.6
        // stands at 0.3, while after 200 ms the fade is simply over.
        const double t = std::min(1.0, double(m_clock.elapsed() - fade->start) / 120);
        const auto mix = [t](float from, float to) { return from + (to - from) * t; };
        // The last step writes the end colour itself, so rounding in the mix cannot leave a near
        // miss that the comparison in set_colour would take for a change.
        const QColor colour = t >= 1
            ? fade->to
            : QColor::fromRgbF(mix(fade->from.redF(), fade->to.redF()), mix(fade->from.greenF(), fade->to.greenF()),
                mix(fade->from.blueF(), fade->to.blueF()), mix(fade->from.alphaF(), fade->to.alphaF()));
        fade->target->setProperty(fade->name, colour);
        fade->running = t < 1;
        running = running || fade->running;
    }
    if (running && window()) {
        window()->update();
        return;
    }
    // Once both fades are done the box stops listening, so an idle one costs nothing per frame.
    disconnect(m_frames);
    m_frames = {};
}

// Hover events pass on to the items below, as they do past a mouse area.
void MarkdownBox::hoverEnterEvent(QHoverEvent* event) {
    set_hovered(true);
    event->ignore();
}

void MarkdownBox::hoverMoveEvent(QHoverEvent* event) {
    set_hovered(true);
    event->ignore();
}

void MarkdownBox::hoverLeaveEvent(QHoverEvent* event) {
    set_hovered(false);
    event->ignore();
}

void MarkdownBox::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this item the one that receives the release, where the click is
    // decided.
    m_pressed = true;
    event->accept();
}

void MarkdownBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool pressed = m_pressed;
    m_pressed = false;
    event->accept();
    // A release outside the box is no click. The pressed flag is already cleared, so a handler
    // that changes the box finds no press pending.
    if (pressed && contains(event->position()))
        emit clicked();
}

// Another item, such as a list that begins to scroll, can take the pointer over; the press then no
// longer counts.
void MarkdownBox::mouseUngrabEvent() {
    m_pressed = false;
}

} // namespace ui
