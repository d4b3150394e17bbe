/*
 * Runs the program's window and core inside a Qt Quick Test suite and gives the test scripts a
 * hold on both: clock, database, input and the pixels on screen. applicationAvailable makes one
 * window for the whole suite, while start and drop put a core on a temporary database behind it
 * and take it away again, so a restart replaces m_app and leaves m_window alone. Time comes from
 * clock_value, which the shared clock reads through the function set in the constructor. Script
 * errors from the window's engine gather in a static list until cleanupTestCase decides the run's
 * outcome by it.
 */
#include "tests/qml_support/harness.h"

#include "tests/qml_support/clip_frames.h"
#include "tests/qml_support/glyph_picture.h"

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/dates.h"
#include "app/src/scene_graph.h"
#include "shared/clock.h"
#include "ui/about.h"
#include "ui/fonts.h"
#include "ui/updater.h"
#include "ui/store.h"
#include "ui/preferences.h"
#include "ui/account.h"

#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSizeF>
#include <QTest>
#include <QTimeZone>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// A UTC instant, though set_now and now speak local time. It lives at file level so that the clock
// function can read it without capturing a Harness.
shared::Timestamp clock_value;

// A zone with summer time, so tests can cross a clock change; see set_now for the hours that occur
// twice or not at all.
constexpr const char* test_zone = "Europe/Berlin";

} // namespace

Harness::Harness()
{
    // Drawn as the program draws, before the application.
    scene_graph::draw_on_ui_thread();
    // The zone has to stand before set_now, which converts through app::zone(): 10:00 in Berlin in
    // December is stored as 09:00 UTC.
    qputenv("TZ", test_zone);
    app::reset_zone();
    set_now(QStringLiteral("2026-12-14T10:00:00"));
    shared::set_clock([] { return clock_value; });
}

// Defined here because the header only forward-declares App, AppWindow and Frames, and the unique
// pointers need the complete types to delete them.
Harness::~Harness() = default;

QString Harness::now() const
{
    auto local = app::zone()->to_local(clock_value);
    // Cut to whole seconds, since %S would print the fraction digits of a nanosecond time.
    auto seconds = std::chrono::floor<std::chrono::seconds>(local);
    return QString::fromStdString(date::format("%Y-%m-%dT%H:%M:%S", seconds));
}

void Harness::set_now(const QString& local)
{
    auto text = local.toStdString();
    // Sixteen characters are "YYYY-MM-DDTHH:MM", the form without seconds, which the one parse
    // format below would not take.
    if (text.size() == 16)
        text += ":00";
    std::istringstream in(text);
    date::local_seconds when {};
    in >> date::parse("%Y-%m-%dT%H:%M:%S", when);
    if (in.fail())
        qFatal("Harness.set_now: bad time %s", qPrintable(local));
    // An hour that occurs twice as summer time ends is taken the first time: 2026-10-25T02:30
    // becomes 00:30 UTC, not 01:30. One skipped in spring becomes the moment of the change:
    // 2026-03-29T02:30 gives 01:00 UTC, which now() tells as 03:00.
    clock_value = std::chrono::time_point_cast<std::chrono::nanoseconds>(
        app::zone()->to_sys(when, date::choose::earliest));
}

// Adds elapsed time, not wall-clock time: 3600 seconds from the first 02:30 on the night summer
// time ends lead to the second 02:30. A negative count moves the clock back.
void Harness::advance(int seconds) { clock_value += std::chrono::seconds(seconds); }

namespace {

// The script errors of the program's own QML met while the suite ran: a binding or handler that threw, which the
// engine only reports.
QStringList& script_errors()
{
    static QStringList errors;
    return errors;
}

} // namespace

void Harness::applicationAvailable()
{
    scene_graph::step_animations_by_frames();
    ui::register_fonts();
    // The handler is found by its name, so open_url must stay a slot taking one QUrl.
    // cleanupTestCase lists the same schemes to take the handlers off again.
    for (const char* scheme : { "http", "https", "mailto" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open_url");
    QString error;
    m_window = AppWindow::make(&error, {}, [this](QQmlEngine& engine) {
        QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& warnings) {
            // Matches "TypeError: " or "ReferenceError: " and a bare "Error: " too; other engine
            // warnings do not fail the suite. The connection is made before prepare, so errors
            // raised from there on are also gathered.
            static const QRegularExpression error(QStringLiteral("\\b[A-Za-z]*Error: "));
            for (const auto& warning : warnings)
                if (error.match(warning.description()).hasMatch())
                    script_errors().append(warning.toString());
        });
        prepare(engine);
    });
    if (!m_window)
        qFatal("Harness: the window could not be created: %s", qPrintable(error));
    // The tests' own screen, roomy for the window, in place of the platform's (offscreen: 800 × 600).
    m_window->window()->setProperty("room", QSizeF(1920, 1080));
    // On the application object the filter sees the events of the runner's windows too, which the
    // harness neither makes nor holds.
    QCoreApplication::instance()->installEventFilter(this);
    // As the program's start does, before the window is shown.
    m_window->about().set_version(QStringLiteral("0.18.1"));
    m_window->about().emit_changes();
    start();
}

// A hook for derived setups. It is reached from applicationAvailable, not from the constructor, so
// an override does get called.
void Harness::prepare(QQmlEngine&) { }

// This is the test runner's engine, not the one the window's QML runs in, which prepare receives.
void Harness::qmlEngineAvailable(QQmlEngine* engine) { engine->rootContext()->setContextProperty("Harness", this); }

void Harness::cleanupTestCase()
{
    // A script error fails the suite, whichever test met it: the program's QML must run clean under every test.
    if (!script_errors().isEmpty()) {
        std::fprintf(stderr, "FAIL!  : the program's QML met %lld script errors, the first:\n%s\n",
            static_cast<long long>(script_errors().size()), qPrintable(script_errors().first()));
        // _Exit runs no destructors and no exit handlers, so the message is flushed by hand and
        // the process ends with status 1 whatever the tests reported.
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Comes before the window is reset, because drop clears handlers through m_window.
    drop();
    for (const char* scheme : { "http", "https", "mailto" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // The window goes while the application object still exists (the setup object outlives it).
    m_frames.reset();
    m_window.reset();
}

void Harness::start(const QString& copy_of)
{
    // Replacing the folder deletes the one before with its database and scratch files, so the core
    // using it must have been dropped already. For the same reason copy_of may not lie in the old
    // folder: it would be gone before the copy below.
    m_folder = std::make_unique<QTemporaryDir>();
    // The counter gives each start its own path, run1, run2 and so on, in addition to the new
    // folder.
    const auto path = m_folder->filePath(QStringLiteral("run%1/brindlow.sqlite").arg(++m_run));
    // The temporary folder exists but the run's subfolder does not, and QFile::copy makes no
    // directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!copy_of.isEmpty() && !QFile::copy(copy_of, path))
        qFatal("Harness: %s could not be copied", qPrintable(copy_of));
    m_path = path;
    m_app = App::start(*m_window, path.toStdString());
}

void Harness::reopen()
{
    // m_folder and m_path stay as they are, so the next core finds what the last one wrote.
    drop();
    m_app = App::start(*m_window, m_path.toStdString());
}

void Harness::open_url(const QUrl& url) { m_opened.append(url.toString()); }

QStringList Harness::take_opened() { return std::exchange(m_opened, {}); }

void Harness::restart()
{
    drop();
    start();
}

void Harness::restart_from(const QString& path)
{
    drop();
    start(path);
}

QString Harness::scratch(const QString& name) const { return m_folder->filePath(name); }

void Harness::drop()
{
    // Bindings of the window keep calling the globals while the next App starts: they must find no handler
    // of the App that is going away.
    m_window->store().handlers = {};
    m_window->account().handlers = {};
    m_window->preferences().handlers = {};
    m_window->updater().handlers = {};
    // Comes after the handlers are cleared and before the pointer is released. m_app is shared, so
    // the reset gives up only the harness's own hold on the core.
    App::stop();
    m_app.reset();
}

namespace {

// A script value of the window's engine as plain data; anything else as it is.
QVariant detached(const QVariant& value)
{
    // toVariant turns script arrays and objects into lists and maps, which no longer belong to an
    // engine's heap.
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

} // namespace

QVariant Harness::call(QObject* object, const QString& name, const QVariantList& arguments) const
{
    if (!object)
        qFatal("Harness.call: no object for %s", qPrintable(name));
    const QMetaObject* meta = object->metaObject();
    // Searched from the end, where the most derived class has its methods, so a redeclared
    // function wins over the inherited one. Only name and argument count choose; between overloads
    // of equal count the last declared is taken, whatever the types.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name.toUtf8() || method.parameterCount() != arguments.size())
            continue;
        QVariantList values = arguments;
        // The meta-call layout: slot 0 is for the result and slot k + 1 for argument k, so two
        // arguments need three slots. The slots point into values and result, which must outlive
        // the call.
        std::vector<void*> argv(values.size() + 1, nullptr);
        for (int k = 0; k < values.size(); ++k) {
            const QMetaType type = method.parameterMetaType(k);
            if (type != QMetaType::fromType<QVariant>() && !values[k].convert(type))
                qFatal("Harness.call: argument %d of %s does not convert", k, qPrintable(name));
            // A QVariant parameter expects the address of the variant itself, any other type the
            // address of the converted value inside it.
            argv[k + 1] = type == QMetaType::fromType<QVariant>() ? static_cast<void*>(&values[k]) : values[k].data();
        }
        const QMetaType type = method.returnMetaType();
        const bool plain = type == QMetaType::fromType<QVariant>();
        // The callee writes into storage that must already hold a value of the return type, so one
        // is default-constructed. For void, slot 0 stays null.
        QVariant result = plain || type == QMetaType::fromType<void>() ? QVariant() : QVariant(type);
        if (type != QMetaType::fromType<void>())
            argv[0] = plain ? static_cast<void*>(&result) : result.data();
        QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, i, argv.data());
        return detached(result);
    }
    // A function held in an untyped property runs in the engine that made it, with arguments of that engine.
    const QVariant held = object->property(name.toUtf8().constData());
    QQmlEngine* engine = qmlEngine(object);
    if (engine && held.metaType() == QMetaType::fromType<QJSValue>() && held.value<QJSValue>().isCallable()) {
        QJSValueList values;
        for (const auto& argument : arguments)
            values.append(engine->toScriptValue(argument));
        return held.value<QJSValue>().call(values).toVariant();
    }
    qFatal("Harness.call: %s has no function %s of %lld arguments", meta->className(), qPrintable(name),
           static_cast<long long>(arguments.size()));
}

QVariant Harness::value(QObject* object, const QString& name) const
{
    if (!object)
        qFatal("Harness.value: no object for %s", qPrintable(name));
    // A property that does not exist gives an invalid variant, which a test sees as undefined, not
    // a failure.
    return detached(object->property(name.toUtf8().constData()));
}

void Harness::refresh() { m_app->refresh(); }

void Harness::sync_now() { m_app->sync.now(*m_app); }

QStringList Harness::sql(const QString& statement, const QStringList& values)
{
    const auto text = statement.toStdString();
    std::vector<database::Value> bound;
    for (const auto& value : values)
        bound.push_back(value.toStdString());
    QStringList column;
    m_app->db([&](database::Connection& c) {
        return c.load({ "harness_sql", text, database::Cache::none }, bound, [&](database::Row& row) {
            // Only column 0 is read; further columns of the statement are dropped.
            column.append(QString::fromStdString(row.raw_text(0)));
            return database::Result<void> {};
        });
    });
    return column;
}

// Null before applicationAvailable and after cleanupTestCase.
QObject* Harness::root() const { return m_window ? m_window->window() : nullptr; }

void Harness::mouse(QObject* item, const QString& action, qreal x, qreal y, int button) const
{
    auto* quick = qobject_cast<QQuickItem*>(item);
    if (!quick || !quick->window())
        qFatal("Harness.mouse: not an item in a window");
    // Rounded to whole logical pixels of the window: 10.6 becomes 11.
    const QPoint at = quick->mapToScene(QPointF(x, y)).toPoint();
    const auto which = static_cast<Qt::MouseButton>(button);
    if (action == QLatin1String("press"))
        QTest::mousePress(quick->window(), which, {}, at);
    else if (action == QLatin1String("release"))
        QTest::mouseRelease(quick->window(), which, {}, at);
    else if (action == QLatin1String("move"))
        QTest::mouseMove(quick->window(), at);
    else
        qFatal("Harness.mouse: unknown action %s", qPrintable(action));
}

bool Harness::resize(QObject* object, int width, int height) const
{
    auto* window = qobject_cast<QWindow*>(object);
    if (!window)
        qFatal("Harness.resize: not a window");
    const QSize size(width, height);
    // The window reports the size asked for at once; its content follows once the server has made it.
    auto* quick = qobject_cast<QQuickWindow*>(window);
    const auto content_has = [&] {
        return !quick || (qRound(quick->contentItem()->width()) == width && qRound(quick->contentItem()->height()) == height);
    };
    QElapsedTimer waited;
    waited.start();
    // When size and content were first both right, in milliseconds of waited, or -1 while they are
    // not. Right at 40 and still so at 190 gives true; any lapse between starts the 150 anew.
    qint64 kept_since = -1;
    while (waited.elapsed() < 30000) {
        if (window->size() != size) {
            kept_since = -1;
            window->resize(size);
        } else if (!content_has()) {
            kept_since = -1;
        } else if (kept_since < 0) {
            kept_since = waited.elapsed();
        } else if (waited.elapsed() - kept_since >= 150) {
            return true;
        }
        // Runs the event loop, without which the new size could never arrive.
        QTest::qWait(10);
    }
    return false;
}

bool Harness::eventFilter(QObject* watched, QEvent* event)
{
    // The runner shows each file's window of 200 × 200 at (50, 50), over the program's window on an X server without
    // a window manager: the screen, read back by the tests, would show it there.
    if (event->type() == QEvent::Expose)
        if (auto* runner = qobject_cast<QQuickView*>(watched); runner && runner->isVisible())
            runner->lower();
    return QObject::eventFilter(watched, event);
}

namespace {

// The pixels of `item`'s window down the device column at `at` in `item`, or across the device row there.
QVariantMap shown_line(QObject* item, QPointF at, Qt::Orientation orientation)
{
    auto* quick = qobject_cast<QQuickItem*>(item);
    if (!quick || !quick->window())
        qFatal("Harness: not an item in a window");
    QQuickWindow* window = quick->window();
    const qreal ratio = window->devicePixelRatio();
    const QImage image = QGuiApplication::platformName() == QLatin1String("xcb")
        ? window->screen()->grabWindow(window->winId()).toImage()
        : window->grabWindow();
    // From the item's logical pixels to the window's device pixels: x 10.5 in the scene at a ratio
    // of 1.5 is 15.75, which lies in column 15.
    const QPointF scene = quick->mapToScene(at) * ratio;
    const bool down = orientation == Qt::Vertical;
    const int line = qFloor(down ? scene.x() : scene.y());
    const int length = down ? image.height() : image.width();
    const bool inside = line >= 0 && line < (down ? image.width() : image.height());
    QVariantList colors;
    for (int i = 0; i < length; ++i)
        colors.append(inside ? image.pixelColor(down ? line : i, down ? i : line).name() : QString());
    return { { QStringLiteral("ratio"), ratio }, { QStringLiteral("colors"), colors } };
}

} // namespace

QVariantMap Harness::shown_column(QObject* item, qreal x) const
{
    return shown_line(item, { x, 0 }, Qt::Vertical);
}

QVariantMap Harness::shown_row(QObject* item, qreal y) const
{
    return shown_line(item, { 0, y }, Qt::Horizontal);
}

QVariantList Harness::glyphs(QObject* root) const
{
    QVariantList found;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (auto* glyph : glyph_picture::shown(*item))
            found.append(QVariant::fromValue<QObject*>(glyph));
    }
    return found;
}

QStringList Harness::glyph_faults(QObject* root) const
{
    auto* item = qobject_cast<QQuickItem*>(root);
    // A wrong argument is told as a fault, since an empty list would pass for flawless glyphs.
    return item ? glyph_picture::faults(*item) : QStringList { QStringLiteral("not an item") };
}

void Harness::pointer_away(QObject* object) const
{
    auto* window = qobject_cast<QWindow*>(object);
    if (!window || !window->screen())
        qFatal("Harness.pointer_away: not a window on a screen");
    // bottomRight is the last pixel still on the screen: (1919, 1079) for 1920 × 1080 at the
    // origin.
    QCursor::setPos(window->screen(), window->screen()->geometry().bottomRight());
}

bool Harness::stand_still(QObject* item) const
{
    auto* quick = qobject_cast<QQuickItem*>(item);
    if (!quick || !quick->window())
        qFatal("Harness.stand_still: not an item in a window");
    return clip_frames::stand_still(*quick->window());
}

void Harness::keep_frames(QObject* view)
{
    auto* item = qobject_cast<QQuickItem*>(view);
    if (!item || !item->window())
        qFatal("Harness.keep_frames: not an item in a window");
    // One keeper serves all views of the suite, made at first use. Until then clip_faults answers
    // with a fault line, not an empty list.
    if (!m_frames)
        m_frames = std::make_unique<clip_frames::Frames>();
    m_frames->keep(*item);
}

QStringList Harness::clip_faults(QObject* view, QObject* fading, const QVariantList& others)
{
    auto* item = qobject_cast<QQuickItem*>(view);
    if (!item || !m_frames)
        return { QStringLiteral("no frames kept of an item") };
    QList<QQuickItem*> items;
    for (const auto& other : others) {
        if (auto* quick = qobject_cast<QQuickItem*>(other.value<QObject*>()))
            items.append(quick);
    }
    return m_frames->faults(*item, qobject_cast<QQuickItem*>(fading), items);
}

QVariantMap Harness::ink_shown(QObject* item, const QColor& ink, int tolerance) const
{
    auto* quick = qobject_cast<QQuickItem*>(item);
    if (!quick || !quick->window())
        qFatal("Harness.ink_shown: not an item in a window");
    return glyph_picture::ink_shown(*quick, ink, tolerance);
}

bool Harness::shows(const QRectF& box, const QColor& ink) const
{
    auto* window = qobject_cast<QQuickWindow*>(root());
    if (!window)
        return false;
    const QImage image = window->grabWindow();
    const qreal ratio = window->effectiveDevicePixelRatio();
    // Columns are rounded outwards and rows inwards. At a ratio of 1.5 a box from 3 to 5 both ways
    // covers 4.5 to 7.5, so columns 4 to 7 and rows 5 and 6 are searched. A box too flat to hold a
    // whole row answers false.
    const int right = std::min(int(std::ceil(box.right() * ratio)), int(image.width()));
    const int bottom = std::min(int(std::floor(box.bottom() * ratio)), int(image.height()));
    for (int x = std::max(int(std::floor(box.left() * ratio)), 0); x < right; ++x) {
        for (int y = std::max(int(std::ceil(box.top() * ratio)), 0); y < bottom; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The differences of the three channels are summed, not taken singly, and alpha is
            // left out. The limit of 0.1 is about 25 steps of 255 in total: 10 + 10 + 5 matches,
            // 10 + 10 + 6 does not. The first matching pixel ends the search.
            if (std::abs(pixel.redF() - ink.redF()) + std::abs(pixel.greenF() - ink.greenF())
                    + std::abs(pixel.blueF() - ink.blueF())
                < 0.1)
                return true;
        }
    }
    return false;
}

bool Harness::grab(QObject* item, const QString& path) const
{
    QImage image;
    // A window is saved whole, an item as its box cut from the window's picture, with whatever is
    // drawn over it there. Anything else leaves the image null and gives false.
    if (auto* window = qobject_cast<QQuickWindow*>(item))
        image = window->grabWindow();
    else if (auto* quick = qobject_cast<QQuickItem*>(item); quick && quick->window())
        image = quick->window()->grabWindow().copy(quick->mapRectToScene(quick->boundingRect()).toRect());
    return !image.isNull() && image.save(path);
}
