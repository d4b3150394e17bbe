#include "tests/qml_support/clip_frames.h"

#include "tests/qml_support/glyph_picture.h"

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStyleHints>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace clip_frames {

namespace {

// A channel further than this from what it may be is a pixel drawn wrong: the renderers round a blend by a step or
// two.
constexpr int tolerance = 10;
// A text in a colour this near what it is drawn on cannot be told drawn.
constexpr int least_contrast = 32;
// The window has stood still once it has drawn no frame for this long.
constexpr qint64 still_ms = 120;
// A step draws a few frames, and a fade a dozen: far more is a window that never stands still.
constexpr size_t most_frames = 120;
// Pixels inside a view that differ from the window drawn whole are a fault when there are more than this: a glyph's
// layer drawn again may smooth a pixel or two otherwise.
constexpr int lone = 3;
// Faults told of each kind, the first frames first.
constexpr int lines_told = 3;

QElapsedTimer& clock() {
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started;
}

// The window drawn whole again, as it stands: the renderer draws all of it into a picture of its own. (A frame that
// the software renderer draws whole for a change of the window's colour alone leaves out rectangles a device pixel and
// a half high, which it draws in any other frame.)
QImage redrawn(QQuickWindow& window) {
    return window.grabWindow().convertToFormat(QImage::Format_RGB32);
}

// The part of the window that `item`'s clip, if `own` says so, and the clips of the items above it leave, in scene
// pixels. An item clips to its clip rectangle: a text input's reaches a caret's width past its right edge, so that a
// caret at the end of its text is drawn. The software renderer rounds a clip's place and size to whole pixels of the
// scene apart (`whole`): one that starts half way across a pixel reaches a pixel further.
QRectF left_of(const QQuickItem& item, bool own, bool whole) {
    const QQuickWindow* window = item.window();
    QRectF left(QPointF(0, 0), window ? QSizeF(window->size()) : QSizeF());
    for (const QQuickItem* at = &item; at; at = at->parentItem()) {
        if (at->clip() && (at != &item || own)) {
            const QRectF clip = at->mapRectToScene(at->clipRect());
            left &= whole ? QRectF(clip.toRect()) : clip;
        } else if (at == &item && own) {
            left &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        }
    }
    return left;
}

qreal opacity_of(const QQuickItem& item) {
    qreal opacity = 1;
    for (const QQuickItem* at = &item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity;
}

bool is_text(const QQuickItem& item) {
    return item.inherits("QQuickText") || item.inherits("QQuickTextInput") || item.inherits("QQuickTextEdit");
}

// Calls `each` with every item shown under `root` (not `root` itself).
void visit_shown(QQuickItem& root, const std::function<void(QQuickItem&)>& each) {
    for (auto* child : root.childItems()) {
        if (!child->isVisible() || child->opacity() <= 0)
            continue;
        each(*child);
        visit_shown(*child, each);
    }
}

QString shown_as(QQuickItem& item) {
    QString said = glyph_picture::described(item);
    if (is_text(item)) {
        QString text = item.property("text").toString().simplified();
        if (text.size() > 40)
            text = text.left(39) + QStringLiteral("…");
        said += QStringLiteral(" \"%1\"").arg(text);
    }
    return said;
}

// The device pixels of a scene rectangle: those it covers in part (`outer`) or whole (`inner`).
QRect outer(const QRectF& scene, qreal ratio) {
    return QRect(QPoint(int(std::floor(scene.left() * ratio)), int(std::floor(scene.top() * ratio))),
        QPoint(int(std::ceil(scene.right() * ratio)) - 1, int(std::ceil(scene.bottom() * ratio)) - 1));
}

QRect inner(const QRectF& scene, qreal ratio) {
    return QRect(QPoint(int(std::ceil(scene.left() * ratio)), int(std::ceil(scene.top() * ratio))),
        QPoint(int(std::floor(scene.right() * ratio)) - 1, int(std::floor(scene.bottom() * ratio)) - 1));
}

struct Bounds {
    std::array<const QImage*, 3> images {};
    int count = 0;

    void add(const QImage& image) { images[count++] = &image; }
};

QRgb at(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// Whether the pixel of `image` at (x, y) lies, in each channel, within the tolerance of the range that the pixels of
// `bounds` span there and at those up to `reach` beside it: drawn in part or whole, or from a layer, a renderer may
// place an edge that lies across a pixel of the scene on either side of it.
bool near(const QImage& image, int x, int y, const Bounds& bounds, int reach) {
    static constexpr std::array<int (*)(QRgb), 3> channels { qRed, qGreen, qBlue };
    const QRgb pixel = at(image, x, y);
    std::array<int, 3> low { 255, 255, 255 };
    std::array<int, 3> high { 0, 0, 0 };
    const auto span = [&](int at_x, int at_y) {
        for (int i = 0; i < bounds.count; ++i) {
            const QRgb bound = at(*bounds.images[i], at_x, at_y);
            for (size_t c = 0; c < channels.size(); ++c) {
                low[c] = std::min(low[c], channels[c](bound));
                high[c] = std::max(high[c], channels[c](bound));
            }
        }
    };
    const auto fits = [&] {
        for (size_t c = 0; c < channels.size(); ++c) {
            const int value = channels[c](pixel);
            if (value < low[c] - tolerance || value > high[c] + tolerance)
                return false;
        }
        return true;
    };
    span(x, y);
    if (fits())
        return true;
    for (int at_y = std::max(y - reach, 0); at_y <= std::min(y + reach, image.height() - 1); ++at_y) {
        for (int at_x = std::max(x - reach, 0); at_x <= std::min(x + reach, image.width() - 1); ++at_x)
            span(at_x, at_y);
    }
    return fits();
}

// The pixels of a frame drawn wrong, and where.
struct Off {
    int count = 0;
    QRect where;

    void add(int x, int y) {
        ++count;
        where |= QRect(x, y, 1, 1);
    }
};

// The parts of the window beyond `kept` that other items than the view changed in a step, where the screen before it
// and the window drawn whole without the view differ: a box around each group of cells of a few pixels that changed
// and touch. What other items draw there on their way is theirs: text whose colour fades over a background that fades
// too lies between neither end.
std::vector<QRect> changed_elsewhere(const QImage& before, const QImage& after, const QRect& kept) {
    constexpr int cell = 8;
    const int columns = (after.width() + cell - 1) / cell;
    const int rows = (after.height() + cell - 1) / cell;
    std::vector<char> changed(size_t(columns) * rows, 0);
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (!kept.contains(x, y) && glyph_picture::apart(at(before, x, y), at(after, x, y)) > tolerance)
                changed[size_t(y / cell) * columns + x / cell] = 1;
        }
    }
    std::vector<QRect> parts;
    std::vector<int> open;
    for (int start = 0; start < columns * rows; ++start) {
        if (changed[start] != 1)
            continue;
        QRect part;
        changed[start] = 2;
        open.push_back(start);
        while (!open.empty()) {
            const int here = open.back();
            open.pop_back();
            const int column = here % columns;
            const int row = here / columns;
            part |= QRect(column * cell, row * cell, cell, cell);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int next_column = column + dx;
                    const int next_row = row + dy;
                    if (next_column < 0 || next_column >= columns || next_row < 0 || next_row >= rows)
                        continue;
                    const int next = next_row * columns + next_column;
                    if (changed[next] == 1) {
                        changed[next] = 2;
                        open.push_back(next);
                    }
                }
            }
        }
        parts.push_back(part);
    }
    return parts;
}

} // namespace

bool stand_still(QQuickWindow& window) {
    qint64 last_ms = clock().elapsed();
    const auto swapped = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { last_ms = clock().elapsed(); }, Qt::DirectConnection);
    QElapsedTimer waited;
    waited.start();
    while (clock().elapsed() - last_ms < still_ms && waited.elapsed() < 10000)
        QTest::qWait(10);
    QObject::disconnect(swapped);
    return clock().elapsed() - last_ms >= still_ms;
}

Frames::~Frames() {
    stop();
}

void Frames::keep(QQuickItem& view) {
    stop();
    QQuickWindow* window = view.window();
    if (!window)
        return;
    // A caret that blinks between two pictures would tell them apart where the view did not.
    QStyleHints* hints = QGuiApplication::styleHints();
    m_flash = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);
    m_window = window;
    m_before = glyph_picture::on_screen(*window);
    m_frames.clear();
    m_last_ms = clock().elapsed();
    m_swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [this] {
            // Read before the next frame can be drawn: the window draws on this thread. The time after the reading,
            // which takes as long as a frame.
            if (m_window && QThread::currentThread() == m_window->thread() && m_frames.size() <= most_frames)
                m_frames.push_back(glyph_picture::on_screen(*m_window));
            m_last_ms = clock().elapsed();
        },
        Qt::DirectConnection);
}

void Frames::stop() {
    QObject::disconnect(m_swapped);
    m_swapped = {};
    if (m_flash >= 0)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flash);
    m_flash = -1;
}

QStringList Frames::faults(QQuickItem& view, QQuickItem* fading, const QList<QQuickItem*>& others) {
    QQuickWindow* window = view.window();
    if (!window || window != m_window)
        return { QStringLiteral("the view is not in the window whose frames were kept") };
    QStringList faults;
    while (clock().elapsed() - m_last_ms < still_ms) {
        if (m_frames.size() > most_frames) {
            faults << QStringLiteral("more than %1 frames: the window never stood still").arg(most_frames);
            break;
        }
        QTest::qWait(10);
    }
    QObject::disconnect(m_swapped);
    m_swapped = {};
    std::vector<QImage> frames = std::move(m_frames);
    m_frames.clear();
    QImage before = std::move(m_before);
    const QImage shown = glyph_picture::on_screen(*window);

    const qreal opacity = view.opacity();
    view.setOpacity(0);
    const QImage without = redrawn(*window);
    view.setOpacity(opacity);
    const QImage whole = redrawn(*window);
    stop();
    for (const QImage* image : { &without, &whole }) {
        if (image->isNull() || image->size() != shown.size())
            return faults << QStringLiteral("the window could not be read back");
    }
    // A step that sized the window: its frames lay the window out anew in steps, and only the screen as it stands is
    // told.
    if (before.size() != shown.size()) {
        before = without;
        frames.clear();
    }

    const qreal ratio = window->effectiveDevicePixelRatio();
    const int reach = int(std::ceil(ratio));
    const bool rounded = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    const QRectF box = left_of(view, true, rounded);
    // Outside: beyond the pixels the view covers in part, and the one around them that smoothing may touch.
    const QRect beside = outer(box, ratio).adjusted(-1, -1, 1, 1);
    // Inside: the pixels it covers whole, but those at its edge, which smoothing may blend with what lies around.
    const QRect within = inner(box, ratio).adjusted(1, 1, -1, -1);
    const QRectF fade_box = fading ? fading->mapRectToScene(QRectF(0, 0, fading->width(), fading->height())) : QRectF();
    const QRect fade_outer = fading ? outer(fade_box, ratio) : QRect();
    const QRect fade_inner = fading ? inner(fade_box, ratio) : QRect();
    QImage shade(shown.size(), QImage::Format_RGB32);
    shade.fill(window->color());
    const std::vector<QRect> elsewhere = changed_elsewhere(before, without, beside | fade_outer);
    std::vector<QRect> owned;
    for (const QQuickItem* other : others)
        owned.push_back(outer(other->mapRectToScene(QRectF(0, 0, other->width(), other->height())), ratio)
                            .adjusted(-1, -1, 1, 1));
    const auto in_any = [](const std::vector<QRect>& parts, QPoint point) {
        return std::any_of(parts.begin(), parts.end(), [&](const QRect& part) { return part.contains(point); });
    };

    // Each frame, and last the screen as it stands: outside the view it must be C, inside it F, and a frame before
    // the last may lie between those and the picture before it, or the background where a page fades in. Where other
    // items changed in the step, outside the view, it is not told.
    const auto told = [&](const QImage& frame, bool last, Off& outside, Off& inside) {
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QPoint point(x, y);
                const bool out = !beside.contains(point);
                if (!out && !within.contains(point))
                    continue;
                if (!last && !out && !fade_inner.contains(point))
                    continue;
                const QImage& after = out ? without : whole;
                if (at(frame, x, y) == at(after, x, y))
                    continue;
                if (out && (in_any(elsewhere, point) || in_any(owned, point)))
                    continue;
                Bounds bounds;
                bounds.add(after);
                if (!last && fade_outer.contains(point))
                    bounds.add(shade);
                if (!last && out && !fade_inner.contains(point))
                    bounds.add(before);
                Bounds drawn;
                drawn.add(frame);
                if (!near(frame, x, y, bounds, reach) || (last && !near(after, x, y, drawn, reach)))
                    (out ? outside : inside).add(x, y);
            }
        }
    };
    // The texts and glyphs of the view where pixels were drawn wrong, as they lie now.
    const auto there = [&](const QRect& where) {
        const QRectF scene(where.x() / ratio, where.y() / ratio, where.width() / ratio, where.height() / ratio);
        QStringList found;
        visit_shown(view, [&](QQuickItem& item) {
            if ((is_text(item) || glyph_picture::is_glyph(item))
                && item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).intersects(scene))
                found << shown_as(item);
        });
        if (found.size() > 4)
            found = found.mid(0, 4) << QStringLiteral("…");
        return found.isEmpty() ? QStringLiteral("none") : found.join(QStringLiteral(", "));
    };
    const auto said = [&](const Off& off) {
        return QStringLiteral("%1 device pixels (%2,%3 to %4,%5); there now: %6")
            .arg(off.count)
            .arg(off.where.left())
            .arg(off.where.top())
            .arg(off.where.right())
            .arg(off.where.bottom())
            .arg(there(off.where));
    };
    int told_outside = 0;
    int told_inside = 0;
    frames.push_back(shown);
    for (size_t k = 0; k < frames.size(); ++k) {
        const bool last = k + 1 == frames.size();
        const QString frame = last ? QStringLiteral("the screen as it stands")
                                   : QStringLiteral("frame %1 of %2").arg(k + 1).arg(frames.size() - 1);
        Off outside;
        Off inside;
        told(frames[k], last, outside, inside);
        if (outside.count > 0 && told_outside++ < lines_told)
            faults << QStringLiteral("%1: drawn outside the view (%2,%3 to %4,%5): %6")
                          .arg(frame)
                          .arg(beside.left() + 1)
                          .arg(beside.top() + 1)
                          .arg(beside.right() - 1)
                          .arg(beside.bottom() - 1)
                          .arg(said(outside));
        if (inside.count > lone && told_inside++ < lines_told)
            faults << QStringLiteral("%1: inside the view, not as the window draws it whole: %2")
                          .arg(frame, said(inside));
    }

    // What lies wholly inside the view is drawn: each text there shows its colour, at least half way from the colour
    // most of its box shows (what it is drawn on): a thin or small text's smoothed strokes may never reach it whole.
    const QRectF seen = box;
    visit_shown(view, [&](QQuickItem& item) {
        if (!is_text(item) || item.property("text").toString().trimmed().isEmpty() || opacity_of(item) < 0.99)
            return;
        const QColor ink = item.property("color").value<QColor>();
        const QRectF place = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
        if (ink.alpha() < 255 || place.isEmpty() || !(left_of(item, false, rounded) & seen).contains(place))
            return;
        const QRect pixels = outer(place, ratio) & within;
        QHash<QRgb, int> counts;
        int nearest = 255;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb pixel = at(shown, x, y);
                ++counts[pixel];
                nearest = std::min(nearest, glyph_picture::apart(pixel, ink.rgb()));
            }
        }
        QRgb ground = 0;
        int most = 0;
        for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
            if (count.value() > most) {
                most = count.value();
                ground = count.key();
            }
        }
        const int contrast = glyph_picture::apart(ground, ink.rgb());
        if (contrast >= least_contrast && nearest > contrast / 2)
            faults << QStringLiteral("%1: wholly inside the view, not drawn (its colour %2 comes no nearer than %3, "
                                     "on %4)")
                          .arg(shown_as(item), ink.name())
                          .arg(nearest)
                          .arg(QColor(ground).name());
    });
    return faults;
}

} // namespace clip_frames
