#include "ui/soft_shadow.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace ui {

namespace {

// One axis of the shadow in device pixels: the image's span [from, from + size) drawn over [to, to + length).
struct Span {
    int from;
    int size;
    qreal to;
    qreal length;
};

// The image's `made` pixels over `target` pixels: where the image is shorter, its middle pixel (the blur of the
// straight side) is stretched over the rest.
std::vector<Span> spans(int made, qreal target) {
    if (target <= made)
        return { { 0, made, 0, target } };
    const int middle = made / 2;
    const qreal stretched = target - made + 1;
    return { { 0, middle, 0, qreal(middle) }, { middle, 1, qreal(middle), stretched },
        { middle + 1, made - middle - 1, middle + stretched, qreal(made - middle - 1) } };
}

// The blur of one line of `count` values `step` apart, in place, with the weights `kernel` (its middle at `radius`).
void blur_line(
    float* values, int count, int step, const std::vector<float>& kernel, int radius, std::vector<float>& line) {
    line.assign(count, 0);
    for (int i = 0; i < count; ++i) {
        float sum = 0;
        for (int k = std::max(0, i - radius); k <= std::min(count - 1, i + radius); ++k)
            sum += values[k * step] * kernel[k - i + radius];
        line[i] = sum;
    }
    for (int i = 0; i < count; ++i)
        values[i * step] = line[i];
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &SoftShadow::look_changed, this, [this] { update(); });
}

QImage SoftShadow::shadow(QSize size, qreal frame_radius, qreal fill_alpha, qreal border_alpha, qreal border_width,
    int blur, const QColor& color) {
    const int width = size.width() + 2 * blur;
    const int height = size.height() + 2 * blur;
    if (size.isEmpty() || blur < 0)
        return {};
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF frame(blur, blur, size.width(), size.height());
        const qreal radius = std::min({ frame_radius, frame.width() / 2, frame.height() / 2 });
        painter.setBrush(QColor(0, 0, 0, qRound(255 * std::clamp(fill_alpha, 0.0, 1.0))));
        painter.drawRoundedRect(frame, radius, radius);
        if (border_width > 0 && border_alpha > 0) {
            QPainterPath ring;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRoundedRect(frame, radius, radius);
            const qreal inner = std::max(0.0, radius - border_width);
            ring.addRoundedRect(frame.adjusted(border_width, border_width, -border_width, -border_width), inner, inner);
            painter.setBrush(QColor(0, 0, 0, qRound(255 * std::clamp(border_alpha, 0.0, 1.0))));
            painter.drawPath(ring);
        }
    }

    // The effects module's Gaussian: its deviation follows the radius, its weights end at the radius.
    std::vector<float> values(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            values[std::size_t(y) * width + x] = row[x] / 255.0f;
    }
    if (blur > 0) {
        const double deviation = (blur + 1) / 3.3333;
        std::vector<float> kernel(2 * blur + 1);
        double total = 0;
        for (int k = -blur; k <= blur; ++k)
            total += kernel[k + blur] = float(std::exp(-k * k / (2 * deviation * deviation)));
        for (auto& weight : kernel)
            weight = float(weight / total);
        std::vector<float> line;
        for (int y = 0; y < height; ++y)
            blur_line(values.data() + std::size_t(y) * width, width, 1, kernel, blur, line);
        for (int x = 0; x < width; ++x)
            blur_line(values.data() + x, height, width, kernel, blur, line);
    }

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float alpha = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(values[std::size_t(y) * width + x], 0.0f, 1.0f) * alpha;
            row[x] = qRgba(qRound(color.redF() * a * 255), qRound(color.greenF() * a * 255),
                qRound(color.blueF() * a * 255), qRound(a * 255));
        }
    }
    return shadow;
}

void SoftShadow::paint(QPainter* painter) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    const int blur = qRound(m_blur * ratio);
    // Device pixels: the frame, and the whole item (the frame and the blur around it).
    const qreal frame_width = (width() - 2 * m_blur) * ratio;
    const qreal frame_height = (height() - 2 * m_blur) * ratio;
    if (!(frame_width > 0) || !(frame_height > 0))
        return;
    // A rectangle's corners are at most half its side. Past twice the corner and the blur, the middle of a side is
    // blurred from the straight side alone.
    const qreal radius = std::clamp(m_frame_radius * ratio, 0.0, std::min(frame_width, frame_height) / 2);
    const int enough = 2 * (int(std::ceil(radius)) + blur) + 1;
    const QSize made(std::min(qRound(frame_width), enough), std::min(qRound(frame_height), enough));
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                            .arg(made.width())
                            .arg(made.height())
                            .arg(radius)
                            .arg(m_fill_alpha)
                            .arg(m_border_alpha)
                            .arg(m_border_width * ratio)
                            .arg(blur)
                            .arg(m_color.rgba());
    QImage made_shadow;
    {
        // Made once for every dialog of a kind, as each opening makes its card anew.
        static std::mutex lock;
        static QHash<QString, QImage> made_before;
        const std::lock_guard hold(lock);
        auto found = made_before.constFind(key);
        if (found == made_before.cend()) {
            if (made_before.size() >= 32)
                made_before.clear();
            found = made_before.insert(
                key, shadow(made, radius, m_fill_alpha, m_border_alpha, m_border_width * ratio, blur, m_color));
        }
        made_shadow = *found;
    }
    if (made_shadow.isNull())
        return;
    const auto across = spans(made_shadow.width(), width() * ratio);
    const auto down = spans(made_shadow.height(), height() * ratio);
    for (const auto& column : across)
        for (const auto& row : down)
            painter->drawImage(QRectF(column.to / ratio, row.to / ratio, column.length / ratio, row.length / ratio),
                made_shadow, QRectF(column.from, row.from, column.size, row.size));
}

} // namespace ui
