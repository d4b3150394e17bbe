#include "tests/qml_support/glyph_picture.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace glyph_picture {

bool is_glyph(const QQuickItem& item)
{
    return item.metaObject()->indexOfProperty("paths") >= 0 && item.property("shape").value<QQuickItem*>();
}

int apart(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

QString described(const QQuickItem& glyph)
{
    QStringList names;
    for (const QQuickItem* item = &glyph; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            names.prepend(item->objectName());
    }
    const QRectF box = glyph.mapRectToScene(QRectF(0, 0, glyph.width(), glyph.height()));
    return QStringLiteral("%1 at %2,%3 (%4 x %5)")
        .arg(names.join(QLatin1Char('/')))
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

namespace {

// Points taken along each path: a step of a few hundredths of a pixel on the window's glyphs.
constexpr int samples = 2000;

// The path of a ShapePath, as the path itself answers it (its scale applied): points along its length joined into
// polylines. Where a step is far longer than the usual one the path moved, and a new subpath begins.
QPainterPath traced(QObject& path)
{
    std::vector<QPointF> points;
    for (int i = 0; i <= samples; ++i) {
        QPointF point;
        QMetaObject::invokeMethod(&path, "pointAtPercent", Q_RETURN_ARG(QPointF, point),
                                  Q_ARG(qreal, qreal(i) / samples));
        points.push_back(point);
    }
    std::vector<qreal> steps;
    for (size_t i = 1; i < points.size(); ++i)
        steps.push_back(QLineF(points[i - 1], points[i]).length());
    auto middle = steps.begin() + steps.size() / 2;
    std::nth_element(steps.begin(), middle, steps.end());
    const qreal jump = std::max(*middle * 10, qreal(1e-3));

    QPainterPath traced;
    size_t start = 0;
    const auto add = [&](size_t end) {
        traced.moveTo(points[start]);
        for (size_t i = start + 1; i < end; ++i)
            traced.lineTo(points[i]);
        if (end - start > 2 && QLineF(points[start], points[end - 1]).length() < jump)
            traced.closeSubpath();
        start = end;
    };
    for (size_t i = 1; i < points.size(); ++i) {
        if (QLineF(points[i - 1], points[i]).length() > jump)
            add(i);
    }
    add(points.size());
    return traced;
}

// `image`, a piece of the window whose top left pixel is `corner`, with the glyph's paths drawn over it by QPainter,
// smoothed and cut to the glyph's box, moved by `shift` device pixels. Each pixel is covered by its share of a stroke.
void draw(QImage& image, QPoint corner, QPointF shift, QQuickItem& glyph, qreal ratio)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal opacity = 1;
    for (const QQuickItem* item = &glyph; item; item = item->parentItem())
        opacity *= item->opacity();
    painter.setOpacity(opacity);
    painter.translate(shift - corner);
    painter.scale(ratio, ratio);
    bool ok = false;
    painter.setTransform(glyph.itemTransform(nullptr, &ok), true);
    painter.setClipRect(QRectF(0, 0, glyph.width(), glyph.height()));
    auto* shape = glyph.property("shape").value<QQuickItem*>();
    painter.setTransform(shape->itemTransform(&glyph, &ok), true);
    QQmlListReference paths(shape, "data");
    for (qsizetype i = 0; i < paths.count(); ++i) {
        QObject* path = paths.at(i);
        if (!path || path->metaObject()->indexOfProperty("strokeWidth") < 0)
            continue;
        QPainterPath drawn = traced(*path);
        // The enumerations of ShapePath carry Qt's values.
        drawn.setFillRule(Qt::FillRule(path->property("fillRule").toInt()));
        const auto fill = path->property("fillColor").value<QColor>();
        if (fill.alpha() > 0)
            painter.fillPath(drawn, fill);
        const auto ink = path->property("strokeColor").value<QColor>();
        const qreal width = path->property("strokeWidth").toReal();
        if (ink.alpha() == 0 || width <= 0)
            continue;
        QPen pen(ink, width);
        pen.setCapStyle(Qt::PenCapStyle(path->property("capStyle").toInt()));
        pen.setJoinStyle(Qt::PenJoinStyle(path->property("joinStyle").toInt()));
        pen.setMiterLimit(path->property("miterLimit").toReal());
        painter.strokePath(drawn, pen);
    }
}

// The faults of one glyph's picture in `drawn`, told against `background` (the window without the glyphs) and
// references drawn over it: where the glyph's paths lie, and moved by parts of a pixel, as a renderer may place them.
QStringList told(QQuickItem& glyph, qreal ratio, const QImage& drawn, const QImage& background)
{
    const QString name = described(glyph);
    const QRectF box = glyph.mapRectToScene(QRectF(0, 0, glyph.width(), glyph.height()));
    const QRect area = QRect(QPoint(int(std::floor(box.left() * ratio)) - 2, int(std::floor(box.top() * ratio)) - 2),
                             QPoint(int(std::ceil(box.right() * ratio)) + 1, int(std::ceil(box.bottom() * ratio)) + 1))
                           .intersected(drawn.rect());
    const QImage under = background.copy(area);
    const QImage seen = drawn.copy(area);
    const auto reference = [&](QPointF shift) {
        QImage image = under.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1);
        draw(image, area.topLeft(), shift, glyph, ratio);
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage exact = reference({ 0, 0 });
    std::vector<QImage> moved;
    for (const qreal dx : { 0.0, 0.25, 0.5, 0.75 }) {
        for (const qreal dy : { 0.0, 0.25, 0.5, 0.75 })
            moved.push_back(reference({ dx, dy }));
    }

    // How far a picture lies from the background at a pixel, and the most it does at the pixel and around it: a
    // renderer may place an edge a pixel over.
    const QRect inside = under.rect();
    const auto ink = [&](const QImage& image, int x, int y) { return apart(image.pixel(x, y), under.pixel(x, y)); };
    const auto most_around = [&](const QImage& image, int x, int y) {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (inside.contains(x + dx, y + dy))
                    most = std::max(most, ink(image, x + dx, y + dy));
            }
        }
        return most;
    };
    const auto peak = [&](const QImage& image) {
        int most = 0;
        for (int y = 0; y < inside.height(); ++y) {
            for (int x = 0; x < inside.width(); ++x)
                most = std::max(most, ink(image, x, y));
        }
        return most;
    };
    // Pixels where a picture blends its ink into the background.
    const auto blended = [&](const QImage& image) {
        const int most = peak(image);
        int count = 0;
        for (int y = 0; y < inside.height(); ++y) {
            for (int x = 0; x < inside.width(); ++x) {
                const int value = ink(image, x, y);
                count += value > 0.1 * most && value < 0.9 * most;
            }
        }
        return count;
    };
    const int full = peak(exact);
    if (full < 16)
        return { name + QStringLiteral(": its ink is its background's colour, nothing to tell") };

    QStringList faults;
    int strong = 0;
    int missing = 0;
    int stray = 0;
    QString first_missing;
    QString first_stray;
    const auto at = [&](int x, int y) { return QStringLiteral("%1,%2").arg(area.left() + x).arg(area.top() + y); };
    for (int y = 0; y < inside.height(); ++y) {
        for (int x = 0; x < inside.width(); ++x) {
            const int want = ink(exact, x, y);
            if (want >= 0.6 * full) {
                ++strong;
                if (most_around(seen, x, y) < 0.3 * want && ++missing == 1)
                    first_missing = at(x, y);
            }
            if (ink(seen, x, y) >= 0.3 * full && most_around(exact, x, y) < 0.1 * full && ++stray == 1)
                first_stray = at(x, y);
        }
    }
    if (missing > 0)
        faults.append(QStringLiteral("%1: %2 of its %3 inked pixels not drawn, the first at %4 (device pixels)")
                          .arg(name)
                          .arg(missing)
                          .arg(strong)
                          .arg(first_missing));
    if (stray > 0)
        faults.append(
            QStringLiteral("%1: %2 pixels inked away from its paths, the first at %3").arg(name).arg(stray).arg(first_stray));
    // However a renderer places the glyph, its darkest pixel comes near its ink.
    int least_peak = full;
    int least_blended = blended(exact);
    for (const auto& image : moved) {
        least_peak = std::min(least_peak, peak(image));
        least_blended = std::min(least_blended, blended(image));
    }
    if (const int most = peak(seen); most < 0.65 * least_peak)
        faults.append(QStringLiteral("%1: faint, at most %2 from its background where its ink lies %3 from it")
                          .arg(name)
                          .arg(most)
                          .arg(least_peak));
    // Edges blended wherever the glyph is placed have blended pixels in the window too.
    if (const int found = blended(seen); least_blended >= 4 && found < 0.25 * least_blended)
        faults.append(QStringLiteral("%1: edges not smoothed, %2 blended pixels where a reference has %3")
                          .arg(name)
                          .arg(found)
                          .arg(least_blended));
    return faults;
}

} // namespace

QList<QQuickItem*> shown(QQuickItem& root)
{
    QList<QQuickItem*> found;
    // `seen`: the part of the scene that the items clipping this one leave, in the window.
    const std::function<void(QQuickItem&, QRectF)> visit = [&](QQuickItem& item, QRectF seen) {
        if (!item.isVisible() || item.opacity() <= 0)
            return;
        const QRectF box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
        if (is_glyph(item)) {
            if (!box.isEmpty() && seen.contains(box))
                found.append(&item);
            return;
        }
        if (item.clip())
            seen &= box;
        for (auto* child : item.childItems())
            visit(*child, seen);
    };
    if (root.window())
        visit(root, QRectF(QPointF(0, 0), root.window()->size()));
    return found;
}

QStringList faults(QQuickItem& root)
{
    QQuickWindow* window = root.window();
    if (!window)
        return { QStringLiteral("not in a window") };
    const QList<QQuickItem*> glyphs = shown(root);
    const qreal ratio = window->effectiveDevicePixelRatio();
    const QImage drawn = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    std::vector<qreal> opacities;
    for (auto* glyph : glyphs) {
        opacities.push_back(glyph->opacity());
        glyph->setOpacity(0);
    }
    const QImage background = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        glyphs[i]->setOpacity(opacities[i]);
    if (drawn.isNull() || drawn.size() != background.size())
        return { QStringLiteral("the window could not be grabbed") };
    QStringList faults;
    for (auto* glyph : glyphs)
        faults += told(*glyph, ratio, drawn, background);
    return faults;
}

QImage on_screen(QQuickWindow& window)
{
    const QImage image = QGuiApplication::platformName() == QLatin1String("xcb")
        ? window.screen()->grabWindow(window.winId()).toImage()
        : window.grabWindow();
    return image.convertToFormat(QImage::Format_RGB32);
}

QVariantMap ink_shown(QQuickItem& item, const QColor& ink, int tolerance)
{
    QQuickWindow* window = item.window();
    if (!window)
        return {};
    const QImage image = on_screen(*window);
    const qreal ratio = window->effectiveDevicePixelRatio();
    const QRectF box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    const QRect area = QRect(QPoint(int(std::floor(box.left() * ratio)), int(std::floor(box.top() * ratio))),
        QPoint(int(std::ceil(box.right() * ratio)) - 1, int(std::ceil(box.bottom() * ratio)) - 1))
                           .intersected(image.rect());
    int count = 0;
    int nearest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int off = apart(image.pixel(x, y), ink.rgb());
            nearest = std::min(nearest, off);
            count += off <= tolerance;
        }
    }
    return { { QStringLiteral("count"), count }, { QStringLiteral("nearest"), nearest },
        { QStringLiteral("ratio"), ratio } };
}

} // namespace glyph_picture
