/*
 * Captures a part of the X root window through a shared memory segment and judges whether the
 * frames seen are one picture giving way to another that fades in over a plain background. A
 * successful `watch` comes first, as it sets the connection, area and segment that `read` uses.
 * `keep` stores reference pictures, `begin` starts the thread that fills `m_frames` under
 * `m_lock`, and `end` joins it and fits the frames to the references. The segment itself has no
 * lock: `keep` stops the thread before it reads, and `shows` takes the newest stored frame while
 * the thread runs.
 */
#include "tests/chrome/fade_frames.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

// A channel off by more than this from the fade's blend is a fault: the renderers round a blend by a step or two.
constexpr int tolerance = 6;
// The opacity may seem to fall by this much between two frames, from rounding alone.
constexpr double slack = 0.02;
// A frame holds at most this many pixels kept: at scale 2 one of every two in each direction.
constexpr qint64 kept_pixels = 1'200'000;
// A switch's frames beyond this many are not kept.
constexpr size_t most_frames = 600;

xcb_connection_t* connection_of(void* c) {
    return static_cast<xcb_connection_t*>(c);
}

// How well `frame` is `background` with `picture` over it at one opacity: that opacity, and the pixels off the
// blend by more than the tolerance (with the first of them).
struct Fit {
    double opacity = 0;
    qint64 off = 0;
    int worst = 0;
    QPoint first { -1, -1 };
};

// Calls `each` with the colour channels of every pixel of `frame` and `picture` alike, then its place.
template <typename Each>
void for_each_pixel(const QImage& frame, const QImage& picture, Each each) {
    // Walks the size of `frame`, so `picture` must be at least as large, with 32 bits a pixel;
    // `sampled` makes both from the same area and step.
    for (int y = 0; y < frame.height(); ++y) {
        const auto* f = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        const auto* p = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int fc[3] = { qRed(f[x]), qGreen(f[x]), qBlue(f[x]) };
            const int pc[3] = { qRed(p[x]), qGreen(p[x]), qBlue(p[x]) };
            each(fc, pc, QPoint(x, y));
        }
    }
}

// Finds the opacity by least squares over all channels, then measures what is left over. With
// background 255, picture 55 and frame 155, num is (-100)(-200) = 20000 and den 40000, so the
// opacity is 0.5.
Fit fit(const QImage& frame, const QImage& picture, const QColor& background) {
    const int b[3] = { background.red(), background.green(), background.blue() };
    double num = 0;
    double den = 0;
    for_each_pixel(frame, picture, [&](const int* fc, const int* pc, QPoint) {
        for (int c = 0; c < 3; ++c) {
            num += double(fc[c] - b[c]) * (pc[c] - b[c]);
            den += double(pc[c] - b[c]) * (pc[c] - b[c]);
        }
    });
    Fit result;
    // den is 0 when the picture is the bare background: every opacity then gives the same blend,
    // and 1 is taken.
    result.opacity = den > 0 ? std::clamp(num / den, 0.0, 1.0) : 1.0;
    for_each_pixel(frame, picture, [&](const int* fc, const int* pc, QPoint at) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, int(std::lround(std::abs(fc[c] - b[c] - result.opacity * (pc[c] - b[c])))));
        // A pixel counts once, by its worst channel. The count rises only past the tolerance, so
        // `first` is set once, in row order: where the blend gives 100, a channel of 106 passes
        // and 107 is off.
        if (worst > tolerance && result.off++ == 0)
            result.first = at;
        result.worst = std::max(result.worst, worst);
    });
    return result;
}

} // namespace

FadeFrames::FadeFrames() = default;

FadeFrames::~FadeFrames() {
    close();
}

bool FadeFrames::watch(QObject* target, qreal x, qreal y, qreal width, qreal height) {
    // Pictures kept for an earlier area go too, since their size may not match the new one.
    close();
    auto* item = qobject_cast<QQuickItem*>(target);
    if (!item || !item->window())
        return false;
    QQuickWindow* window = item->window();
    int screen_number = 0;
    auto* c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even when it fails, and `close` does not know this one
        // yet, so it is released here.
        xcb_disconnect(c);
        return false;
    }
    // From here on `close` can undo whatever part of the setup was reached.
    m_connection = c;
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int k = 0; k < screen_number; ++k)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    auto* shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    if (!shm) {
        close();
        return false;
    }
    free(shm);
    // Asks the server where the window's origin lies on the root window, whose coordinates the
    // capture uses.
    auto* place = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), m_root, 0, 0), nullptr);
    if (!place) {
        close();
        return false;
    }
    const qreal ratio = window->devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(x, y, width, height));
    const QPoint top_left(qRound(scene.left() * ratio), qRound(scene.top() * ratio));
    // QRect includes its bottom right corner, hence the minus 1: scene edges 10 and 30 at ratio
    // 1.5 become pixels 15 to 44, 30 wide.
    const QPoint bottom_right(qRound(scene.right() * ratio) - 1, qRound(scene.bottom() * ratio) - 1);
    m_area = QRect(top_left, bottom_right).translated(place->dst_x, place->dst_y);
    free(place);
    // The server refuses to read an image that reaches beyond the screen, so the area is clipped
    // to it.
    m_area &= QRect(0, 0, screens.data->width_in_pixels, screens.data->height_in_pixels);
    if (m_area.isEmpty()) {
        close();
        return false;
    }
    m_step = 1;
    // An area of 2400 by 1600 has 3,840,000 pixels at step 1 and 1200 by 800 = 960,000 at step 2,
    // so the step is 2.
    while (qint64(m_area.width() / m_step) * (m_area.height() / m_step) > kept_pixels)
        ++m_step;
    // Room for the whole area at four bytes a pixel: the server writes every pixel, and sampling
    // comes after.
    const size_t bytes = size_t(m_area.width()) * m_area.height() * 4;
    m_shm_id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shm_id < 0) {
        close();
        return false;
    }
    void* at = shmat(m_shm_id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        close();
        return false;
    }
    m_shared = static_cast<uint32_t*>(at);
    m_segment = xcb_generate_id(c);
    // The check waits for the server's answer, so the server has attached before the segment is
    // marked for removal; POSIX does not promise that it can be attached afterwards.
    auto* attached = xcb_request_check(c, xcb_shm_attach_checked(c, m_segment, m_shm_id, 0));
    // Gone with the last user: the X server's attachment holds it from here.
    shmctl(m_shm_id, IPC_RMID, nullptr);
    if (attached) {
        free(attached);
        // Zeroed so that `close` does not detach a segment the server never took.
        m_segment = 0;
        close();
        return false;
    }
    return true;
}

bool FadeFrames::read(std::vector<uint32_t>& into) {
    auto* c = connection_of(m_connection);
    xcb_generic_error_t* error = nullptr;
    // The reply carries no pixels: they are in `m_shared` by the time it arrives, and are copied
    // out below because the next request overwrites them.
    auto* reply = xcb_shm_get_image_reply(c,
        xcb_shm_get_image(c, m_root, int16_t(m_area.x()), int16_t(m_area.y()), uint16_t(m_area.width()),
            uint16_t(m_area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
        &error);
    free(error);
    if (!reply)
        return false;
    free(reply);
    into.assign(m_shared, m_shared + size_t(m_area.width()) * m_area.height());
    return true;
}

QImage FadeFrames::sampled(const std::vector<uint32_t>& raw) const {
    QImage image(m_area.width() / m_step, m_area.height() / m_step, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Picture row y lies y * m_step full rows down: at width 101 and step 2, row 3 starts at
        // index 606.
        const uint32_t* from = raw.data() + size_t(y) * m_step * m_area.width();
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | from[size_t(x) * m_step];
    }
    return image;
}

// When the read fails nothing is stored, and an older picture of that name stays.
void FadeFrames::keep(const QString& name) {
    stop();
    std::vector<uint32_t> raw;
    if (m_connection && read(raw))
        m_kept.insert(name, sampled(raw));
}

bool FadeFrames::shows(const QString& name) {
    if (!m_kept.contains(name) || !m_connection)
        return false;
    QImage now;
    // The reader thread is using the segment now, so its newest frame stands for the screen;
    // before the first one the answer is false.
    if (m_reading) {
        std::lock_guard hold(m_lock);
        if (m_frames.empty())
            return false;
        now = m_frames.back().image;
    } else {
        std::vector<uint32_t> raw;
        if (!read(raw))
            return false;
        now = sampled(raw);
    }
    const QImage& kept = m_kept.value(name);
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
        for (int x = 0; x < now.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > 2 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 2
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > 2)
                return false;
        }
    }
    return true;
}

void FadeFrames::begin() {
    // Joined before the list is cleared, so that no late frame of the earlier run gets into the
    // new one.
    stop();
    {
        std::lock_guard hold(m_lock);
        m_frames.clear();
    }
    if (!m_connection)
        return;
    // Set before the thread starts, or its loop could see false and end at once.
    m_reading = true;
    m_reader = std::thread([this] { read_loop(); });
}

void FadeFrames::read_loop() {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    std::vector<uint32_t> now;
    std::vector<uint32_t> before;
    while (m_reading) {
        if (!read(now))
            break;
        // Compares all pixels, not just the sampled ones, so two kept frames may look alike.
        // `before` starts empty, so the first read always counts as new.
        if (now != before) {
            Frame frame { sampled(now), duration_cast<milliseconds>(steady_clock::now() - start).count() };
            std::lock_guard hold(m_lock);
            if (m_frames.size() < most_frames)
                m_frames.push_back(std::move(frame));
            std::swap(now, before);
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
}

int FadeFrames::count() {
    std::lock_guard hold(m_lock);
    return int(m_frames.size());
}

void FadeFrames::stop() {
    // The thread sees this after its current read and sleep, and the join waits for that. A second
    // call finds nothing to join.
    m_reading = false;
    if (m_reader.joinable())
        m_reader.join();
}

QVariantMap FadeFrames::end(
    const QString& before, const QString& after, const QColor& background, bool whole, double stray) {
    stop();
    QStringList faults;
    QStringList opacities;
    std::vector<Frame> frames;
    {
        std::lock_guard hold(m_lock);
        frames.swap(m_frames);
    }
    // A missing picture is a fault before the loop, which then never runs, so `fit` is not given
    // an empty image.
    if (!m_kept.contains(before) || !m_kept.contains(after))
        faults << QStringLiteral("no picture of %1 or %2").arg(before, after);
    // The list never grows past the limit, so a full one is taken as overflow.
    if (frames.size() >= most_frames)
        faults << QStringLiteral("more than %1 frames").arg(most_frames);
    // Counted in sampled pixels: a `stray` of 0.001 on 1200 by 800 allows 960.
    const qint64 allowed
        = frames.empty() ? 0 : qint64(stray * frames.front().image.width() * frames.front().image.height());
    // 0: the page before shows, at an opacity that never falls; 1: the page after fades in.
    int phase = 0;
    double last = 0;
    // Ends at the first fault, so at most one frame is reported.
    for (size_t k = 0; faults.isEmpty() && k < frames.size(); ++k) {
        const Frame& frame = frames[k];
        const auto describe = [&](const Fit& f, const QString& name) {
            return QStringLiteral("frame %1 at %2 ms: %3 at opacity %4, %5 pixels off (worst %6, first at %7,%8)")
                .arg(k)
                .arg(frame.at_ms)
                .arg(name)
                .arg(f.opacity, 0, 'f', 3)
                .arg(f.off)
                .arg(f.worst)
                .arg(f.first.x() * m_step)
                .arg(f.first.y() * m_step);
        };
        if (phase == 0) {
            const Fit was = fit(frame.image, m_kept.value(before), background);
            if (was.off <= allowed && was.opacity >= last - slack) {
                // Keeping the highest opacity stops small drops from adding up: after 0.90, 0.89
                // passes, but 0.87 is below 0.88 and does not.
                last = std::max(last, was.opacity);
                opacities << QStringLiteral("%1:%2").arg(before).arg(was.opacity, 0, 'f', 2);
                continue;
            }
            // The same frame is now judged against `after`, from opacity 0. Bare background
            // following `before` at 1.00 fits it at 0.00, which is a fall, so it becomes the first
            // frame of `after`.
            phase = 1;
            last = 0;
        }
        const Fit now = fit(frame.image, m_kept.value(after), background);
        opacities << QStringLiteral("%1:%2").arg(after).arg(now.opacity, 0, 'f', 2);
        if (now.off > allowed)
            faults << describe(now, after) + QStringLiteral(": not the page faded over the background");
        else if (now.opacity < last - slack)
            faults << describe(now, after) + QStringLiteral(": its opacity fell from %1").arg(last, 0, 'f', 3);
        last = std::max(last, now.opacity);
    }
    // Whole means at least 0.98. With no frames the phase is still 0, which is a fault here too.
    if (faults.isEmpty() && whole && (phase == 0 || last < 1 - slack))
        faults << QStringLiteral("%1 never showed whole: %2").arg(after, opacities.join(QLatin1Char(' ')));
    return { { QStringLiteral("faults"), faults }, { QStringLiteral("frames"), int(frames.size()) },
        { QStringLiteral("opacities"), opacities.join(QLatin1Char(' ')) } };
}

void FadeFrames::close() {
    // The thread uses the connection and the memory, so it must end before either goes.
    stop();
    if (m_connection) {
        auto* c = connection_of(m_connection);
        if (m_segment)
            xcb_shm_detach(c, m_segment);
        xcb_disconnect(c);
    }
    if (m_shared)
        shmdt(m_shared);
    // The reset fields make a second `close` harmless, such as the destructor's after an explicit
    // one.
    m_connection = nullptr;
    m_segment = 0;
    m_shm_id = -1;
    m_shared = nullptr;
    m_kept.clear();
}

static void register_fade_frames() {
    qmlRegisterSingletonType<FadeFrames>(
        "BrindlowFadeFrames", 1, 0, "FadeFrames", [](QQmlEngine*, QJSEngine*) -> QObject* { return new FadeFrames; });
}
// Runs during static initialisation, so the QML module is registered before main without any call.
Q_CONSTRUCTOR_FUNCTION(register_fade_frames)
