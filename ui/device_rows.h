#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQuickItem;
class QQuickWindow;

namespace ui {

// A rectangle along one axis on whole device rows: its y (or x) in its parent, its height (or width) and how many
// device rows it covers.
struct DeviceRows {
    double y = 0;
    double height = 0;
    double covered = 0;
};

// How to draw device rows `first` to `end` (end not included) of a window of `ratio` device pixels to the logical
// one, from an item whose parent's origin lies `origin` down the window. Both renderers draw that rectangle on the
// same rows: OpenGL fills the rows whose middles it covers, while the software renderer rounds the rectangle's
// height up to whole logical pixels and then its edges to the nearest device row. So the height is whole logical
// pixels and the top lies within a quarter of a device row of `first`, never on a row's middle; at scale 2 that
// leaves an odd count of rows one more or less, the one nearer `exact`, the height in device pixels that the rows
// stand for. Rows are whole numbers held as doubles: a stored place far off the window overflows no integer. With
// `some`, rows to be covered are never left out: at scale 2 one row is drawn as two rather than none.
DeviceRows device_rows(double first, double end, double exact, double origin, double ratio, bool some = false);

// The device row nearest `at` as a script rounds it: a half up, also below zero.
double nearest_row(double at);

// The places below are in a parent whose origin lies `origin` along the axis in the window.

// The device row nearest `at`, as a place in the parent.
double snap(double origin, double at, double ratio);

// From the row nearest `from` to the row nearest `to`, on some rows whenever those two differ: otherwise, at scale 2,
// a timeline bar of under a minute that scales 1 and 1.5 draw would be dropped.
DeviceRows span(double origin, double from, double to, double ratio);

// `size` long from the row nearest `at`: as many rows wherever it stands, so that a row of them draws them alike.
DeviceRows sized(double origin, double at, double size, double ratio);

// A line `thickness` thick from the row nearest `at`, as whole rows, at least one: its first rectangle (`part` 0),
// the second that ends where the line ends where one cannot cover it all (1), or all its rows as one (-1).
DeviceRows band(double origin, double at, double thickness, double ratio, int part);

// One of `stack`'s rectangles, and `top`, the place of its first row.
struct StackedRows {
    DeviceRows rows;
    double top = 0;
};

// Rectangles stacked up from the row nearest `bottom`, each on the one before without a gap or an overlap, the k-th
// reaching heights[k] above it within a device row.
std::vector<StackedRows> stack(double origin, double bottom, const QList<double>& heights, double ratio);

// The places above for markup that works rectangles out together (DevicePixels.qml), each as { y, height, covered }.
class DeviceRowsMath : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DeviceRows)
    QML_SINGLETON

public:
    explicit DeviceRowsMath(QObject* parent = nullptr)
        : QObject(parent) { }

    Q_INVOKABLE QVariant sized(double origin, double at, double size, double ratio) const;
    // Both rectangles of the line.
    Q_INVOKABLE QVariant band(double origin, double at, double thickness, double ratio) const;
    // Each with its `top` as well.
    Q_INVOKABLE QVariant stack(double origin, double bottom, const QList<double>& heights, double ratio) const;
    Q_INVOKABLE double snap(double origin, double at, double ratio) const;
};

// Places the item it is attached to on whole device pixels, drawn alike by both renderers: across from `left` to
// `right`, down from `top` to `bottom`, or as a line `thickness` thick from `top` (its first rectangle, `part` 0;
// the second, `part` 1, which ends where the line ends where one rectangle cannot cover it all; or all its rows as
// one, `part` -1). An axis with only its start given puts the item's corner on the device pixel nearest it. All in
// the item's parent. The place follows its inputs at once and the parent's place in the window before each frame,
// in C++: worked out in script for every bar and line, it cost the start about three per cent.
class PixelPlace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PixelPlace is attached to an item.")
    QML_ATTACHED(ui::PixelPlace)

    Q_PROPERTY(double left READ left WRITE set_left NOTIFY inputs_changed)
    Q_PROPERTY(double right READ right WRITE set_right NOTIFY inputs_changed)
    Q_PROPERTY(double top READ top WRITE set_top NOTIFY inputs_changed)
    Q_PROPERTY(double bottom READ bottom WRITE set_bottom NOTIFY inputs_changed)
    Q_PROPERTY(double thickness READ thickness WRITE set_thickness NOTIFY inputs_changed)
    Q_PROPERTY(int part READ part WRITE set_part NOTIFY inputs_changed)
    // The device rows the item covers down, as placed.
    Q_PROPERTY(double covered READ covered NOTIFY placed)

public:
    explicit PixelPlace(QObject* parent = nullptr);

    static PixelPlace* qmlAttachedProperties(QObject* object);

    double left() const { return m_left; }
    double right() const { return m_right; }
    double top() const { return m_top; }
    double bottom() const { return m_bottom; }
    double thickness() const { return m_thickness; }
    int part() const { return m_part; }
    double covered() const { return m_covered; }

    void set_left(double value);
    void set_right(double value);
    void set_top(double value);
    void set_bottom(double value);
    void set_thickness(double value);
    void set_part(int value);

signals:
    void inputs_changed();
    void placed();

private:
    void set(double& field, double value);
    void watch(QQuickWindow* window);
    void follow();
    void place();

    QQuickItem* m_item = nullptr;
    double m_left;
    double m_right;
    double m_top;
    double m_bottom;
    double m_thickness;
    int m_part = 0;
    double m_covered = 0;
    // What the place was worked out from: the parent's origin in the window and the device pixels to a pixel.
    QPointF m_origin;
    double m_ratio = 0;
    QMetaObject::Connection m_frame;
};

} // namespace ui
