#pragma once

// Setup of the Qt Quick Test suites: the real core on a temporary database, a fixed clock and zone.
// QML reaches it as the context property `Harness`.

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QTemporaryDir>
#include <memory>

namespace clip_frames {
class Frames;
}

class App;
class AppWindow;
class QQmlEngine;

class Harness : public QObject {
    Q_OBJECT

public:
    Harness();
    ~Harness() override;

    // The current time of the fixed clock, as local "YYYY-MM-DDTHH:MM:SS".
    Q_INVOKABLE QString now() const;
    // Sets the fixed clock to a local time "YYYY-MM-DDTHH:MM[:SS]" in the test zone.
    Q_INVOKABLE void set_now(const QString& local);
    // Moves the fixed clock on.
    Q_INVOKABLE void advance(int seconds);
    // A fresh core on an empty database (keeps the clock); the globals stay the same objects.
    Q_INVOKABLE void restart();
    // A fresh core on a copy of the database file at `path` (keeps the clock); the file itself stays as it is.
    Q_INVOKABLE void restart_from(const QString& path);
    // The core started again on the same database, as a restart of the program would (keeps the clock).
    Q_INVOKABLE void reopen();
    // The web addresses handed to the system's opener since the last call (none reach a browser).
    Q_INVOKABLE QStringList take_opened();
    // Runs the core's refresh, as a timer or sync would.
    Q_INVOKABLE void refresh();
    // Starts a sync now, as the periodic timer would.
    Q_INVOKABLE void sync_now();
    // The root window the core was started with, for screenshots.
    Q_INVOKABLE QObject* root() const;
    // The vector glyphs the window shows under `root`.
    Q_INVOKABLE QVariantList glyphs(QObject* root) const;
    // What is wrong with the pictures the window draws of the glyphs under `root`, one line a fault (see
    // glyph_picture.h).
    Q_INVOKABLE QStringList glyph_faults(QObject* root) const;
    // Moves the pointer to the far corner of the screen of `window`, off the window: one resting over it would hover
    // what moves under it, as the views scroll.
    Q_INVOKABLE void pointer_away(QObject* window) const;
    // Waits until the window of `item` has drawn no frame for a moment; false when it never does.
    Q_INVOKABLE bool stand_still(QObject* item) const;
    // Keeps every frame the window of `view` shows from now on, read back from the screen (see clip_frames.h).
    Q_INVOKABLE void keep_frames(QObject* view);
    // Once the window stands still, what is wrong with the frames kept: anything drawn outside the clipped `view`, or
    // inside it not drawn; with a page fading in over `fading`, and the boxes of `others` not told (see clip_frames.h).
    // One line a fault.
    Q_INVOKABLE QStringList clip_faults(QObject* view, QObject* fading = nullptr, const QVariantList& others = {});
    // How the screen shows `ink` in the box of `item`: { count: device pixels within `tolerance` of it in every
    // channel, nearest: the least difference of any pixel there, ratio: device pixels per pixel }.
    Q_INVOKABLE QVariantMap ink_shown(QObject* item, const QColor& ink, int tolerance) const;
    // Whether the window shows `ink` in the box `box` of the scene (logical pixels), whatever the screen's scale: in
    // a pixel of each of its columns inside its height.
    Q_INVOKABLE bool shows(const QRectF& box, const QColor& ink) const;
    // Saves a picture of a window item to a PNG (screenshots for review); false when it fails.
    Q_INVOKABLE bool grab(QObject* item, const QString& path) const;
    // The window runs in an engine of its own. A test that calls a function of a window object, or reads a
    // `var` property of one, directly gets the window engine's own script value: its collector then marks
    // and keeps the other engine's memory, which breaks both heaps. These two go through the meta-object,
    // so the test's engine gets a value of its own: an item as an item, a script object as a plain copy.
    // Calls the function `name` of `object`, or the function its untyped property `name` holds, with `arguments` and
    // answers its result.
    Q_INVOKABLE QVariant call(QObject* object, const QString& name, const QVariantList& arguments = {}) const;
    // The value of the property `name` of `object`.
    Q_INVOKABLE QVariant value(QObject* object, const QString& name) const;
    // Runs one SQL statement on the core's connection with text parameters, as a sync or another program might
    // write: the first column of each row it answers, as text. Say hex(column) to see the stored bytes.
    Q_INVOKABLE QStringList sql(const QString& statement, const QStringList& values = {});
    // A mouse event at (x, y) in `item` as the window system delivers it: "press", "release" or "move" of
    // `button`. Buttons pressed stay held across calls, so a press of another button during a drag carries both
    // and its release leaves the first one held; the Quick test's own events say only the one button.
    Q_INVOKABLE void mouse(QObject* item, const QString& action, qreal x, qreal y, int button = Qt::LeftButton) const;
    // The pixels of `item`'s window as shown, down the device pixel column at `x` in `item`: { ratio: device
    // pixels per pixel, colors: "#rrggbb" per device row from the window's top }. On an X server they are read
    // back from the server, which shows what the renderer drew at the screen's scale; a renderer's own grab may
    // draw the scene again at another.
    Q_INVOKABLE QVariantMap shown_column(QObject* item, qreal x) const;
    // The same across the device pixel row at `y` in `item`: a colour per device column from the window's left.
    Q_INVOKABLE QVariantMap shown_row(QObject* item, qreal y) const;
    // Gives `window` the size `width` × `height` and waits until the window system has made it, its content has it
    // and both kept it for a moment; false when not within 30 s. On an X server the window reports the size asked for
    // at once and its content follows later; one asked before may land after the last, so it is asked again whenever
    // the window reports another.
    Q_INVOKABLE bool resize(QObject* window, int width, int height) const;
    // A path for `name` in the temporary folder of the current core, which goes with the next restart.
    Q_INVOKABLE QString scratch(const QString& name) const;

public slots:
    void open_url(const QUrl& url);
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

protected:
    // Keeps the test runner's own window of each file under the program's window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called with the window's engine before the root component loads.
    virtual void prepare(QQmlEngine& engine);

private:
    void start(const QString& copy_of = {});
    void drop();

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    QStringList m_opened;
    std::unique_ptr<AppWindow> m_window;
    std::unique_ptr<clip_frames::Frames> m_frames;
    std::shared_ptr<App> m_app;
    int m_run = 0;
};
