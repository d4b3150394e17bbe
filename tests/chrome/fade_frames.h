#pragma once

// Every frame an X server shows of a part of a window, read back through shared memory every few milliseconds on a
// thread of its own while the test switches pages, and each told against a page faded over the background.
// QML reaches it as the singleton `FadeFrames` of the module `BrindlowFadeFrames`.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FadeFrames : public QObject {
    Q_OBJECT

public:
    FadeFrames();
    ~FadeFrames() override;

    // Reads the part of `item` from (x, y) of `width` by `height` (the item's pixels) as the screen shows it, its
    // window being on this X server; false when it cannot.
    Q_INVOKABLE bool watch(QObject* item, qreal x, qreal y, qreal width, qreal height);
    // Keeps what the screen shows now as the picture called `name`.
    Q_INVOKABLE void keep(const QString& name);
    // Whether the screen shows the picture called `name` now.
    Q_INVOKABLE bool shows(const QString& name);
    // Starts reading frames, and forgets those read before.
    Q_INVOKABLE void begin();
    // The different frames read since `begin`, each counted once however long it stood.
    Q_INVOKABLE int count();
    // Stops reading and tells every frame read since `begin`: each must be the background `background` with the
    // picture `before` over it at an opacity that never falls, and from the first that is not, each must be the
    // background with `after` over it at an opacity that never falls, the last `after` whole when `whole`. A frame
    // fits where no more than the share `stray` of its pixels are off the blend by more than a step or two.
    // { faults: one line a fault, frames: how many, opacities: each frame's page and opacity }.
    Q_INVOKABLE QVariantMap end(
        const QString& before, const QString& after, const QColor& background, bool whole, double stray);
    // Stops reading and lets the watched window go.
    Q_INVOKABLE void close();

private:
    struct Frame {
        QImage image;
        qint64 at_ms = 0;
    };

    void read_loop();
    bool read(std::vector<uint32_t>& into);
    QImage sampled(const std::vector<uint32_t>& raw) const;
    void stop();

    // The X connection and shared memory, opaque here.
    void* m_connection = nullptr;
    uint32_t m_segment = 0;
    int m_shm_id = -1;
    uint32_t* m_shared = nullptr;
    uint32_t m_root = 0;
    // The watched area on the root window, in device pixels.
    QRect m_area;
    // One pixel of every `m_step` in each direction is kept of a frame.
    int m_step = 1;

    std::thread m_reader;
    std::atomic<bool> m_reading { false };
    std::mutex m_lock;
    std::vector<Frame> m_frames;
    QHash<QString, QImage> m_kept;
};
