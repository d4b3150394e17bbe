/*
 * Places rectangles so that their edges fall on whole device pixels even at a fractional screen
 * ratio. Positions are taken relative to a parent whose scene position is the origin, rounded to
 * device rows, and turned back into logical units. device_rows does the central choice, and span,
 * sized, band and stack build on it. DeviceRowsMath wraps the results in variants, while
 * PixelPlace sits on an item, stores the wanted edges and moves the item itself. It does so again
 * when an input, the parent, the window, the parent's scene position or the ratio changes.
 */
#include "ui/device_rows.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// Marks an input that was not given; place tests for it with isfinite.
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

// NaN differs from itself, so a plain comparison would take setting an unset input to NaN again
// for a change.
bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

QVariantMap as_map(const DeviceRows& rows) {
    return { { QStringLiteral("y"), rows.y }, { QStringLiteral("height"), rows.height },
        { QStringLiteral("covered"), rows.covered } };
}

} // namespace

// Halves go up on both sides of zero: 2.5 gives 3 and -0.5 gives 0, where std::round would give
// -1.
double nearest_row(double at) {
    return std::floor(at + 0.5);
}

// Tries the whole logical heights on either side of the wanted rows, each with the top moved by up
// to a quarter row, which still rounds to the same first row. At ratio 1.5 one row lies between
// heights 0 and 1: height 1 ends at 1.5, too close to call, but moved by -0.25 it ends at 1.25 and
// covers exactly 1.
DeviceRows device_rows(double first, double end, double exact, double origin, double ratio, bool some) {
    const double n = std::max(end - first, 0.0);
    double height = 0;
    double offset = 0;
    double covered = -1;
    for (const double tall : { std::floor(n / ratio), std::ceil(n / ratio) }) {
        for (const double shift : { 0.0, -0.25, 0.25 }) {
            const double bottom = shift + tall * ratio;
            // An end this near a half could round either way through floating-point error. The
            // shifts lie a quarter apart, so at most one of the three is dropped for a height.
            if (std::abs(bottom - std::floor(bottom) - 0.5) < 0.1)
                continue;
            const double rows = nearest_row(bottom);
            // With some set, a span that has rows must not shrink to nothing, even if zero rows
            // would be as near.
            if (some && rows == 0 && n > 0)
                continue;
            const double off = std::abs(rows - n);
            const double best = std::abs(covered - n);
            // A tie goes to the count nearer the unrounded size. At ratio 2, three wanted rows can
            // be covered by 2 or 4; an exact size of 2.6 keeps 2 and 3.4 takes 4.
            if (covered < 0 || off < best || (off == best && std::abs(rows - exact) < std::abs(covered - exact))) {
                height = tall;
                offset = shift;
                covered = rows;
            }
        }
    }
    return { (first + offset) / ratio - origin, height, covered };
}

double snap(double origin, double at, double ratio) {
    return nearest_row((origin + at) * ratio) / ratio - origin;
}

// Both edges are rounded on their own, so two spans that share an edge aim for the same row there.
DeviceRows span(double origin, double from, double to, double ratio) {
    return device_rows(nearest_row((origin + from) * ratio), nearest_row((origin + to) * ratio), (to - from) * ratio,
        origin, ratio, true);
}

// Rounds the size apart from the position, so equal sizes aim for equal rows wherever they start.
// At ratio 1.5 a size of 3 aims for 5 rows, while span from 1 to 4 aims for rows 2 to 6, which is
// 4.
DeviceRows sized(double origin, double at, double size, double ratio) {
    const double first = nearest_row((origin + at) * ratio);
    return device_rows(first, first + nearest_row(size * ratio), size * ratio, origin, ratio);
}

DeviceRows band(double origin, double at, double thickness, double ratio, int part) {
    const double first = nearest_row((origin + at) * ratio);
    const double end = first + std::max(nearest_row(thickness * ratio), 1.0);
    const DeviceRows head = device_rows(first, end, end - first, origin, ratio);
    if (part < 0)
        return { head.y, (end - first) / ratio, end - first };
    if (part == 0)
        return head;
    return device_rows(end - head.covered, end, head.covered, origin, ratio);
}

// Heights are measured from the common bottom and not from the piece below, so rounding does not
// add up. At ratio 1, heights 10 and 25 give pieces of 10 and 15 rows; a height below what is
// already stacked gives an empty piece.
std::vector<StackedRows> stack(double origin, double bottom, const QList<double>& heights, double ratio) {
    const double base = nearest_row((origin + bottom) * ratio);
    double end = base;
    std::vector<StackedRows> result;
    result.reserve(std::size_t(heights.size()));
    for (const double height : heights) {
        const double exact = std::max(height, 0.0) * ratio;
        // The rows above the base that one rectangle can cover nearest the height, less those already stacked.
        const double reach = device_rows(0, nearest_row(exact), exact, origin, ratio).covered;
        const double count = std::max(reach - (base - end), 0.0);
        const DeviceRows rows = device_rows(end - count, end, count, origin, ratio);
        end -= rows.covered;
        result.push_back({ rows, end / ratio - origin });
    }
    return result;
}

// The ui:: prefix is needed, as the bare name would find this member function.
QVariant DeviceRowsMath::sized(double origin, double at, double size, double ratio) const {
    return as_map(ui::sized(origin, at, size, ratio));
}

QVariant DeviceRowsMath::band(double origin, double at, double thickness, double ratio) const {
    return QVariantList { as_map(ui::band(origin, at, thickness, ratio, 0)),
        as_map(ui::band(origin, at, thickness, ratio, 1)) };
}

QVariant DeviceRowsMath::stack(double origin, double bottom, const QList<double>& heights, double ratio) const {
    QVariantList list;
    for (const StackedRows& rows : ui::stack(origin, bottom, heights, ratio)) {
        QVariantMap map = as_map(rows.rows);
        map.insert(QStringLiteral("top"), rows.top);
        list.append(map);
    }
    return list;
}

double DeviceRowsMath::snap(double origin, double at, double ratio) const {
    return ui::snap(origin, at, ratio);
}

// Nothing is placed yet, as all the edges start unset. On an object that is not a QQuickItem,
// m_item is null and place does nothing.
PixelPlace::PixelPlace(QObject* parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem*>(parent))
    , m_left(unset)
    , m_right(unset)
    , m_top(unset)
    , m_bottom(unset)
    , m_thickness(unset) {
    if (!m_item)
        return;
    connect(m_item, &QQuickItem::parentChanged, this, &PixelPlace::place);
    connect(m_item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        watch(window);
        place();
    });
    // windowChanged tells of later windows, so the one the item may already be in is taken up
    // here.
    watch(m_item->window());
}

PixelPlace* PixelPlace::qmlAttachedProperties(QObject* object) {
    // The item becomes the parent and so deletes this object along with itself.
    return new PixelPlace(object);
}

void PixelPlace::set_left(double value) {
    set(m_left, value);
}

void PixelPlace::set_right(double value) {
    set(m_right, value);
}

void PixelPlace::set_top(double value) {
    set(m_top, value);
}

void PixelPlace::set_bottom(double value) {
    set(m_bottom, value);
}

void PixelPlace::set_thickness(double value) {
    set(m_thickness, value);
}

void PixelPlace::set_part(int value) {
    if (value == m_part)
        return;
    m_part = value;
    emit inputs_changed();
    place();
}

void PixelPlace::set(double& field, double value) {
    if (same(field, value))
        return;
    field = value;
    emit inputs_changed();
    place();
}

void PixelPlace::watch(QQuickWindow* window) {
    // Drops the previous window first, or its frames would go on calling follow.
    disconnect(m_frame);
    m_frame = {};
    // Before each frame, on the window's own thread, once its items are laid out: whatever moved the parent in the
    // window (its size, a layout, an item above) has moved it by then, and a place changed here is in that frame.
    if (window)
        m_frame = connect(window, &QQuickWindow::afterAnimating, this, &PixelPlace::follow);
}

void PixelPlace::follow() {
    const QQuickItem* above = m_item->parentItem();
    if (!above)
        return;
    const QPointF origin = above->mapToScene(QPointF(0, 0));
    const QQuickWindow* window = m_item->window();
    const double ratio = window ? window->effectiveDevicePixelRatio() : m_ratio;
    // place records both values, so frames in which nothing moved stop at this comparison.
    if (origin != m_origin || ratio != m_ratio)
        place();
}

void PixelPlace::place() {
    // Without a parent there is nothing to place it in: also where the item is taken out as it is destroyed.
    const QQuickItem* above = m_item ? m_item->parentItem() : nullptr;
    if (!above)
        return;
    const QQuickWindow* window = m_item->window();
    // Out of its window, the application's ratio stands in; a window torn down after the application leaves neither.
    if (!window && !qGuiApp)
        return;
    m_origin = above->mapToScene(QPointF(0, 0));
    m_ratio = window ? window->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
    // Written as a negation so that NaN is refused along with zero and negative ratios.
    if (!(m_ratio > 0))
        return;

    // Left and right together set x and width, left alone sets x, and right alone has no effect.
    // span works on either axis: its y and height are used here as x and width.
    if (std::isfinite(m_left)) {
        if (std::isfinite(m_right)) {
            const DeviceRows across = span(m_origin.x(), m_left, m_right, m_ratio);
            if (std::isfinite(across.y) && std::isfinite(across.height)) {
                m_item->setX(across.y);
                m_item->setWidth(std::max(across.height, 0.0));
            }
        } else {
            const double x = snap(m_origin.x(), m_left, m_ratio);
            if (std::isfinite(x))
                m_item->setX(x);
        }
    }

    if (!std::isfinite(m_top))
        return;
    DeviceRows down;
    // Bottom takes precedence when thickness is set as well.
    if (std::isfinite(m_bottom)) {
        down = span(m_origin.y(), m_top, m_bottom, m_ratio);
    } else if (std::isfinite(m_thickness)) {
        down = band(m_origin.y(), m_top, m_thickness, m_ratio, m_part);
    } else {
        const double y = snap(m_origin.y(), m_top, m_ratio);
        if (std::isfinite(y))
            m_item->setY(y);
        return;
    }
    if (!std::isfinite(down.y) || !std::isfinite(down.height))
        return;
    m_item->setY(down.y);
    m_item->setHeight(std::max(down.height, 0.0));
    // Tells of a new number of covered rows; a move that keeps the number is not announced.
    if (down.covered != m_covered) {
        m_covered = down.covered;
        emit placed();
    }
}

} // namespace ui
