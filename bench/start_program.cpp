// The program bench/start runs: it starts the real window and App on a database (or a bare Qt Quick window for
// comparison), reports the time from launch to the first frame and ends at once, so the process's peak memory
// is that of the start. It also writes the data sets it starts on.
//
//   start_program make PATH YEARS [idle] [minutes] [description BYTES] [descriptions COUNT BYTES]
//                                                              [title BYTES]
//                                                              writes a data set (YEARS 0: an empty database;
//                                                              minutes: the clock shows no seconds; descriptions:
//                                                              COUNT tasks, today's first, get BYTES of checklist)
//   start_program bare                                         the bare window, in a QApplication
//   start_program bare-gui                                     the bare window, in a QGuiApplication
//   start_program app PATH                                     Brindlow on PATH
//   start_program idle PATH SECONDS                            Brindlow on PATH, left alone for SECONDS after its
//                                                              start with the clock running on in real time:
//                                                              prints the frames it drew ("idle_frames N") and
//                                                              writes "idle_begin" and "idle_end" to standard
//                                                              error around them, for the render loop's own log
//   start_program dialog PATH KIND SECONDS                     Brindlow on PATH with the dialog KIND open (editor,
//                                                              quick, complete, goal, settings, account: the
//                                                              account page with its e-mail field taken, menu),
//                                                              its caret in its field, left alone for SECONDS:
//                                                              prints the CPU time it took in per cent of one
//                                                              core ("dialog_cpu_percent N") and the frames it drew
//                                                              ("dialog_frames N"); BRINDLOW_BENCH_GRAB names a
//                                                              PNG file that gets the window at the end
//   start_program switch PATH SWITCHES                         Brindlow on PATH in a window of BRINDLOW_BENCH_SIZE
//                                                              device pixels (for example 2560x1440; the screen's
//                                                              room may make it smaller), each page
//                                                              visited once, then SWITCHES switches of the page
//                                                              half a second apart: for each, the frames drawn while
//                                                              the page fades in ("switch_frames N"), the CPU
//                                                              time the switch took ("switch_cpu_ms N"), every
//                                                              frame it drew ("switch_drawn N") and when the last
//                                                              of them was swapped ("switch_span_ms N"); prints
//                                                              the window's size first ("switch_window WxH")
//   start_program soak PATH ACTIONS [KIND [WARM_UP]]           Brindlow on PATH, then ACTIONS actions of KIND
//                                                              (all, quick, tabs, add, start, done) after WARM_UP
//                                                              (2000): prints the peak memory before and after
//   start_program copy PATH SECONDS [add]                      Brindlow on PATH (a database alone in its folder),
//                                                              drawing a frame after each frame; two seconds after
//                                                              its first frame, the folder with everything in it is
//                                                              removed by another thread, as the user's own program
//                                                              removes it, and the program copies the database and
//                                                              puts it back there; with "add", a task is added a
//                                                              moment after the copy has begun. Left alone for
//                                                              SECONDS once the file stands at its path again: prints
//                                                              the time from the removal until then ("copy_ms N"),
//                                                              the longest time without a frame in that time
//                                                              ("copy_gap_ms N") and after it ("copy_gap_after_ms
//                                                              N"), the frames drawn in both ("copy_frames N"), and
//                                                              how long the add took ("copy_add_ms N"; "add_ms N":
//                                                              the same add half a second before the removal); with
//                                                              BRINDLOW_BENCH_GAPS set, each gap above 40 ms and when
//                                                              it began ("gap MS at MS", from the removal)
//
// BRINDLOW_BENCH_LAUNCH holds the launch time (nanoseconds since the epoch); the program prints
// "first_frame_ms N" measured from it. BRINDLOW_BENCH_SMAPS names a file that gets /proc/self/smaps at the first
// frame, to tell which mappings the start's memory lies in. The bare window alone, in a program of Qt Quick
// only, is start_floor.

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/scene_graph.h"
#include "app/src/today.h"
#include "bench/bare_window.h"
#include "bench/generate.h"
#include "shared/clock.h"
#include "ui/about.h"
#include "ui/fonts.h"
#include "ui/list_model.h"
#include "ui/store.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtMath>
#include <fstream>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

// Qt's object hooks (exported by QtCore; slots 3 and 4 are called as each QObject is made and destroyed).
extern "C++" Q_DECL_IMPORT quintptr qtHookData[];

namespace {

const bench::Shape ten_years;

// The data set's today at 14:00 in Berlin, as the App benchmarks use it; with `runs`, a clock that starts there
// and goes on with the real time.
void fix_clock(bool runs = false) {
    setenv("TZ", "Europe/Berlin", 1);
    app::reset_zone();
    const date::local_seconds when { date::local_days(ten_years.today).time_since_epoch() + std::chrono::hours(14) };
    const auto now
        = std::chrono::time_point_cast<std::chrono::nanoseconds>(app::zone()->to_sys(when, date::choose::earliest));
    if (!runs) {
        shared::set_clock([now] { return now; });
        return;
    }
    shared::set_clock([now, from = std::chrono::steady_clock::now()] {
        return now + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - from);
    });
}

// A title of about `bytes` bytes, words and spaces on one line.
std::string long_title(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += "Call the supplier about the second delivery and note the answer ";
    return text;
}

// A checklist of about `bytes` bytes.
std::string checklist(std::size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n)
        text += "- [" + std::string(n % 3 == 0 ? "x" : " ") + "] Item " + std::to_string(n)
            + ": call the supplier about the **second** delivery and note the answer\n";
    return text;
}

// Gives `count` tasks the description `text`: every task of `today`, then tasks spread evenly over the years.
database::Result<void> describe(
    database::Connection& db, shared::Day today, int count, const std::string& text, std::int64_t tasks) {
    return database::transaction(db, [&](database::Connection& c) -> database::Result<void> {
        auto today_s = c.execute(database::Query { "bench_describe_today",
                                     "UPDATE tasks SET description = ? WHERE day = ?", database::Cache::none },
            { database::value_of(text), database::value_of(today) });
        if (!today_s)
            return today_s.error();
        const std::int64_t rest = count - *today_s;
        if (rest <= 0)
            return {};
        auto spread = c.execute(database::Query { "bench_describe_spread",
                                    "UPDATE tasks SET description = ?1 WHERE rowid IN (SELECT rowid FROM tasks "
                                    "WHERE day <> ?2 AND rowid % ?3 = 0 ORDER BY rowid LIMIT ?4)",
                                    database::Cache::none },
            { database::value_of(text), database::value_of(today),
                database::value_of(std::max<std::int64_t>(tasks / rest, 1)), database::value_of(rest) });
        if (!spread)
            return spread.error();
        return {};
    });
}

int make(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::string path = argv[2];
    bench::Shape shape;
    shape.years = std::atoi(argv[3]);
    bool idle = false;
    bool minutes = false;
    std::size_t description = 0;
    std::size_t title = 0;
    int described = 0;
    std::size_t descriptions = 0;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "idle") == 0)
            idle = true;
        else if (std::strcmp(argv[i], "minutes") == 0)
            minutes = true;
        else if (std::strcmp(argv[i], "description") == 0 && i + 1 < argc)
            description = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "descriptions") == 0 && i + 2 < argc) {
            described = std::atoi(argv[++i]);
            descriptions = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "title") == 0 && i + 1 < argc)
            title = std::strtoull(argv[++i], nullptr, 10);
    }
    auto db = database::manager::open(path);
    if (!db) {
        std::fprintf(stderr, "%s\n", db.error().message.c_str());
        return 1;
    }
    if (minutes)
        if (auto stored = database::statements::preference_replace(*db, "seconds", "false"); !stored) {
            std::fprintf(stderr, "%s\n", stored.error().message.c_str());
            return 1;
        }
    if (shape.years <= 0)
        return 0;
    const double scale = double(shape.years) / ten_years.years;
    shape.tasks = int(ten_years.tasks * scale);
    shape.entries = int(ten_years.entries * scale);
    auto data = bench::make(shape);
    // Without the running entry the window opens on Today instead of Focus.
    if (idle && !data.entries.empty() && !data.entries.back().ended_at)
        data.entries.back().ended_at = data.entries.back().started_at + std::chrono::minutes(30);
    if (auto filled = bench::fill(*db, data); !filled) {
        std::fprintf(stderr, "%s\n", filled.error().message.c_str());
        return 1;
    }
    // The day as a start finds it once the program has run today, so every start of a run does the same work.
    if (auto prepared = database::transaction(*db, [&](auto& c) { return today::prepare(c, shape.today); }); !prepared) {
        std::fprintf(stderr, "%s\n", prepared.error().message.c_str());
        return 1;
    }
    if (described > 0) {
        const auto tasks = std::int64_t(data.tasks.size());
        if (auto written = describe(*db, shape.today, described, checklist(descriptions), tasks); !written) {
            std::fprintf(stderr, "%s\n", written.error().message.c_str());
            return 1;
        }
    }
    if (description > 0 || title > 0) {
        // First on today's list, so its rows are on screen at start. Saved at the runs' clock, as the program
        // saves it: a tick then rewrites a row of the same size, as it does after any save of this program.
        fix_clock();
        auto task = models::Task::make(
            data.goals.front().id, title > 0 ? long_title(title) : std::string("Long checklist"), shape.today);
        task.description = checklist(description);
        task.position = -1;
        if (auto stored = database::statements::task_replace(*db, task); !stored) {
            std::fprintf(stderr, "%s\n", stored.error().message.c_str());
            return 1;
        }
    }
    return 0;
}

// Opens the window and the App on the database at `path` as the program starts: the database opens while the
// window is built, from the connection opened before it, as the start opens it for its claim. Then `shown` with the
// window, before the event loop runs.
int open_and_run(const std::string& path, const std::function<void(QQuickWindow*)>& shown) {
    auto connection = database::manager::connect_watched(path);
    if (!connection) {
        std::fprintf(stderr, "%s\n", connection.error().message.c_str());
        return 1;
    }
    Opening opening(path, std::move(*connection));
    QString error;
    auto window = AppWindow::make(&error, [&opening] { return opening.strong_text(); });
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    window->about().set_version(QStringLiteral("0.18.1"));
    window->about().emit_changes();
    auto started = App::start(*window, std::move(opening));
    shown(window->window());
    return window->run_loop();
}

int start(const std::string& path) {
    fix_clock();
    return open_and_run(path, &bench::quit_on_first_frame);
}

// The frames the window draws while nobody touches it: counted from a second after the first frame, when the
// first page has been made and has faded in, for `seconds` seconds.
int idle(const std::string& path, int seconds) {
    fix_clock(true);
    return open_and_run(path, [seconds](QQuickWindow* window) {
        // A threaded render loop swaps on its own thread.
        static std::atomic<int> frames = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { ++frames; }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [seconds] {
            bench::report_first_frame();
            QTimer::singleShot(1000, [seconds] {
                frames = 0;
                std::fprintf(stderr, "idle_begin\n");
                QTimer::singleShot(seconds * 1000, [] {
                    std::fprintf(stderr, "idle_end\n");
                    std::printf("idle_frames %d\n", frames.load());
                    std::fflush(stdout);
                    std::fflush(stderr);
                    std::_Exit(0);
                });
            });
        }, static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    });
}

// The process's CPU time so far, user and system, all threads (the render loop's too), in seconds.
double cpu_seconds() {
    rusage used {};
    getrusage(RUSAGE_SELF, &used);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

// Opens the dialog `kind` as a user does from Today, with the first task selected where it needs one.
bool open_dialog(QQuickWindow* root, const std::string& kind) {
    auto* today = root->property("today").value<QObject*>();
    if (kind == "editor" || kind == "complete") {
        if (!today)
            return false;
        today->setProperty("selected", 0);
        return QMetaObject::invokeMethod(today, kind == "editor" ? "edit" : "complete");
    }
    if (kind == "quick")
        return QMetaObject::invokeMethod(root, "add_task");
    if (kind == "goal") {
        // A new goal, on the Goals page, which is made on its first visit.
        root->setProperty("tab", 4);
        QTimer::singleShot(500, root, [root] { QMetaObject::invokeMethod(root, "start_goal"); });
        return true;
    }
    if (kind == "settings")
        return root->setProperty("showing_settings", true);
    if (kind == "account") {
        // The account page with its e-mail field taken, as a click in it does.
        if (!root->setProperty("showing_settings", true))
            return false;
        QTimer::singleShot(500, root, [root] {
            auto* field = root->findChild<QQuickItem*>(QStringLiteral("email_field"));
            QQuickItem* input = nullptr;
            for (auto* item : field ? field->findChildren<QQuickItem*>() : QList<QQuickItem*>())
                if (item->metaObject()->indexOfProperty("cursorRectangle") >= 0)
                    input = item;
            if (!input) {
                std::fprintf(stderr, "cannot find the account page's e-mail field\n");
                std::_Exit(2);
            }
            input->forceActiveFocus(Qt::MouseFocusReason);
        });
        return true;
    }
    if (kind == "menu")
        return root->setProperty("showing_menu", true);
    return false;
}

// An open dialog left alone: from two seconds after it was opened, when it has faded in and its caret blinks, the
// CPU time the process takes and the frames it draws in `seconds` seconds.
int dialog(const std::string& path, const std::string& kind, int seconds) {
    fix_clock(true);
    return open_and_run(path, [kind, seconds](QQuickWindow* window) {
        static std::atomic<int> frames = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { ++frames; }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, kind, seconds] {
            // The dialog layers are made after the first frame.
            QTimer::singleShot(1000, window, [window, kind, seconds] {
                if (!open_dialog(window, kind)) {
                    std::fprintf(stderr, "cannot open the dialog %s\n", kind.c_str());
                    std::_Exit(2);
                }
                QTimer::singleShot(2000, window, [window, seconds] {
                    frames = 0;
                    const double cpu = cpu_seconds();
                    const auto from = std::chrono::steady_clock::now();
                    std::fprintf(stderr, "idle_begin\n");
                    QTimer::singleShot(seconds * 1000, window, [window, cpu, from] {
                        const double used = cpu_seconds() - cpu;
                        const double wall
                            = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
                        const int drawn = frames.load();
                        std::fprintf(stderr, "idle_end\n");
                        if (const char* grab = std::getenv("BRINDLOW_BENCH_GRAB"))
                            window->grabWindow().save(QString::fromLocal8Bit(grab));
                        std::printf("dialog_cpu_percent %.1f\ndialog_frames %d\n", 100 * used / wall, drawn);
                        std::fflush(stdout);
                        std::fflush(stderr);
                        std::_Exit(0);
                    });
                });
            });
        }, static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    });
}

// The page's fade: every switch of the tab fades the page shown in over 180 ms.
constexpr int fade_ms = 180;

// Page switches in a window of `size` device pixels: each page visited once (made on its first visit), then
// `switches` switches round the pages, each left alone for half a second. Per switch, the frames swapped during its
// fade (those that show the page fading) and the CPU time from the switch to the next.
int switches(const std::string& path, QSize size, int switches) {
    fix_clock(true);
    return open_and_run(path, [size, switches](QQuickWindow* window) {
        static std::atomic<int> frames = 0;
        static std::atomic<qint64> fade_end = 0;
        // Every frame of the switch, to the next, and when the last of them was swapped: a fade paced by the screen
        // runs its whole 180 ms, one stepped a screen's frame at each frame drawn runs as fast as the frames come.
        static std::atomic<int> drawn = 0;
        static std::atomic<qint64> switched_at = 0;
        static std::atomic<qint64> last_at = 0;
        static std::atomic<bool> picturing = false;
        static QElapsedTimer clock;
        clock.start();
        // Swapped on the render thread where there is one: a frame counts while the fade runs, but not the one drawn
        // for a page's picture, which the next frame covers before it is seen.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            if (!picturing) {
                ++drawn;
                last_at = clock.elapsed();
            }
            if (clock.elapsed() <= fade_end && !picturing)
                ++frames;
        }, Qt::DirectConnection);
        auto* relay = new QAction(window);
        QQmlProperty(window, QStringLiteral("picturing")).connectNotifySignal(relay, SLOT(trigger()));
        QObject::connect(relay, &QAction::triggered, window,
            [window] { picturing = window->property("picturing").toBool(); });
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, size, switches] {
            const qreal ratio = window->effectiveDevicePixelRatio();
            window->setPosition(0, 0);
            window->resize(qCeil(size.width() / ratio), qCeil(size.height() / ratio));
            static const int order[] = { 0, 2, 3, 4, 1 };
            // The visits that make the pages, then the switches measured.
            auto step = std::make_shared<std::function<void(int)>>();
            *step = [window, switches, step](int n) {
                const int visits = int(std::size(order));
                if (n == visits) {
                    const QSize shown = window->size() * window->effectiveDevicePixelRatio();
                    std::printf("switch_window %dx%d\n", shown.width(), shown.height());
                }
                if (n >= visits + switches) {
                    std::fflush(stdout);
                    std::_Exit(0);
                }
                const double cpu = cpu_seconds();
                frames = 0;
                drawn = 0;
                switched_at = clock.elapsed();
                last_at = switched_at.load();
                fade_end = clock.elapsed() + fade_ms;
                window->setProperty("tab", order[(n + 1) % visits]);
                QTimer::singleShot(500, window, [step, n, cpu, visits] {
                    if (n >= visits)
                        std::printf("switch_frames %d\nswitch_cpu_ms %.1f\nswitch_drawn %d\nswitch_span_ms %lld\n",
                            frames.load(), 1000 * (cpu_seconds() - cpu), drawn.load(),
                            static_cast<long long>(last_at - switched_at));
                    (*step)(n + 1);
                });
            };
            QTimer::singleShot(1000, window, [step] { (*step)(0); });
        }, static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    });
}

// A field of the process's status in KiB: VmHWM the peak resident memory so far, VmRSS the resident now.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

long peak_kib() {
    return status_kib("VmHWM");
}

// Runs the event loop until the window has drawn a frame (or 100 ms passed), then deletes the objects whose
// deletion was deferred, as the main loop would between two of a user's actions: the steps run inside one call
// from the main loop, and a nested loop never deletes what was deferred at its own level.
void next_frame(QQuickWindow* window) {
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every QObject alive, through Qt's object hooks: the soak counts them by class to name what stays behind.
std::mutex live_mutex;
std::unordered_set<QObject*> live;

void track_objects() {
    qtHookData[3] = reinterpret_cast<quintptr>(+[](QObject* object) {
        const std::lock_guard lock(live_mutex);
        live.insert(object);
    });
    qtHookData[4] = reinterpret_cast<quintptr>(+[](QObject* object) {
        const std::lock_guard lock(live_mutex);
        live.erase(object);
    });
}

std::map<std::string, long> live_by_class() {
    const std::lock_guard lock(live_mutex);
    std::map<std::string, long> counts;
    for (auto* object : live)
        ++counts[object->metaObject()->className()];
    return counts;
}

// Deletes a removed task's row and its entries for good: the program keeps a removed task as a mark for sync
// and its entries for the statistics, and those rows are data the soak must not let grow.
void erase(const QString& task_id) {
    auto app = App::current();
    app->db([&](database::Connection& c) -> database::Result<void> {
        for (const char* sql : { "DELETE FROM entries WHERE task_id = ?", "DELETE FROM tasks WHERE id = ?" })
            if (auto deleted
                = c.execute(database::Query { "soak_erase", sql, database::Cache::none }, { database::value_of(task_id.toStdString()) });
                !deleted)
                return deleted.error();
        return {};
    });
    app->refresh();
}

QString add_task(AppWindow& window, int n) {
    auto& store = window.store();
    auto task = store.focus();
    task.id.clear();
    task.title = QStringLiteral("Soak %1").arg(n);
    task.description = QStringLiteral("- [ ] first\n- [x] second");
    task.has_due = false;
    task.goal_id = store.goals()->get(0).value<ui::Goal>().id;
    return store.add(task, 0, true);
}

// Removes the task as a user does, then erases it: what the cycle made is gone again.
void remove_task(AppWindow& window, const QString& id) {
    window.store().remove(id);
    erase(id);
    next_frame(window.window());
}

void tab_round(QQuickWindow* root) {
    for (int tab : { 0, 1, 2, 3, 4, 0 }) {
        root->setProperty("tab", tab);
        next_frame(root);
    }
}

void quick_add(QQuickWindow* root) {
    root->setProperty("adding", true);
    next_frame(root);
    root->setProperty("adding", false);
    next_frame(root);
}

// One cycle of `kind`, with the number of actions it counts as. "all": the five actions as a user takes
// them: add a task at the top, start the clock on it, mark it done, go round the tabs, open quick add and
// cancel it. The other kinds take one of them alone; every cycle leaves the data as it found it.
int cycle(AppWindow& window, const std::string& kind, int n) {
    auto& store = window.store();
    auto* root = window.window();
    if (kind == "quick") {
        quick_add(root);
        return 1;
    }
    if (kind == "tabs") {
        tab_round(root);
        return 1;
    }
    const QString id = add_task(window, n);
    next_frame(root);
    if (kind == "start" || kind == "all") {
        store.toggle();
        next_frame(root);
    }
    if (kind == "start") {
        store.toggle();
        next_frame(root);
    }
    if (kind == "done" || kind == "all") {
        store.done();
        next_frame(root);
    }
    if (kind == "all") {
        tab_round(root);
        quick_add(root);
    }
    remove_task(window, id);
    return kind == "all" ? 5 : 1;
}

// Opens the window on the database at `path` and runs `steps` once the event loop runs; `steps` ends the
// process.
int drive(QApplication& application, const std::string& path, const std::function<void(AppWindow&)>& steps) {
    fix_clock();
    if (auto failure = ui::register_fonts(); !failure.isEmpty())
        return 1;
    QString error;
    auto window = AppWindow::make(&error);
    if (!window)
        return 1;
    auto started = App::start(*window, path);
    window->window()->show();
    QTimer::singleShot(0, [&] { steps(*window); });
    return application.exec();
}

// The soak: a warm-up of `warm_up` actions, then `actions` more; every 100 actions the resident and peak memory,
// the heap in use and the live QObjects; at the end the classes whose live objects grew.
int soak(QApplication& application, const std::string& path, int actions, const std::string& kind, int warm_up) {
    return drive(application, path, [actions, kind, warm_up](AppWindow& window) {
        const auto report = [](int done) {
            const auto heap = mallinfo2();
            std::printf("actions %d rss_kib %ld peak_kib %ld heap_kib %zu sqlite_kib %lld objects %zu arena_kib %zu mapped_kib %zu\n",
                done, status_kib("VmRSS"), peak_kib(), heap.uordblks / 1024, sqlite3_memory_used() / 1024, live.size(),
                heap.arena / 1024, heap.hblkhd / 1024);
            std::fflush(stdout);
        };
        int n = 0;
        for (int done = 0; done < warm_up; ++n)
            done += cycle(window, kind, n);
        const long warm = peak_kib();
        const auto before = live_by_class();
        report(0);
        for (int done = 0; done < actions; ++n) {
            const int was = done / 100;
            done += cycle(window, kind, n);
            if (done / 100 != was)
                report(done);
        }
        const long after = peak_kib();
        for (const auto& [name, count] : live_by_class())
            if (const auto it = before.find(name); count - (it == before.end() ? 0 : it->second) > 0)
                std::printf("grew %s %ld\n", name.c_str(), count - (it == before.end() ? 0 : it->second));
        std::printf("peak_after_warm_up_kib %ld\npeak_after_actions_kib %ld\n", warm, after);
        std::fflush(stdout);
        std::_Exit(0);
    });
}

// The description of the task titled `title` on today's list, with its id.
std::pair<QString, QString> described(AppWindow& window, const QString& title) {
    auto* tasks = window.store().tasks();
    for (int i = 0; i < tasks->count(); ++i)
        if (auto task = tasks->get(i).value<ui::Task>(); task.title == title)
            return { task.id, task.description };
    return {};
}

// Ticks the long description's check boxes one after another (each a text not seen before) and then
// unticks them: for each, the time from the tick to the first frame drawn after the list shows it.
int tick(QApplication& application, const std::string& path, int ticks) {
    return drive(application, path, [ticks](AppWindow& window) {
        auto* root = window.window();
        next_frame(root);
        next_frame(root);
        const QString title = QStringLiteral("Long checklist");
        std::vector<double> times;
        std::vector<double> cpu;
        std::vector<long> faults;
        const auto usage = [] {
            rusage now {};
            getrusage(RUSAGE_SELF, &now);
            const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
            return std::pair(ms(now.ru_utime) + ms(now.ru_stime), now.ru_minflt);
        };
        for (int n = 0; n < 2 * ticks; ++n) {
            // Between two clicks the program idles: what it leaves until after a frame runs then.
            QCoreApplication::processEvents();
            const auto used = usage();
            const auto [id, before] = described(window, title);
            if (id.isEmpty()) {
                std::fprintf(stderr, "no task \"Long checklist\" on today's list\n");
                std::_Exit(1);
            }
            const auto from = std::chrono::steady_clock::now();
            window.store().check(id, n % ticks);
            while (described(window, title).second == before)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            next_frame(root);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count());
            const auto after = usage();
            cpu.push_back(after.first - used.first);
            faults.push_back(after.second - used.second);
        }
        std::printf("tick_ms");
        for (const double time : times)
            std::printf(" %.1f", time);
        // CPU time and page faults of each tick: steadier than its wall time on a busy machine.
        std::printf("\ntick_cpu_ms");
        for (const double time : cpu)
            std::printf(" %.1f", time);
        std::printf("\ntick_page_faults");
        for (const long count : faults)
            std::printf(" %ld", count);
        std::sort(times.begin(), times.end());
        std::printf("\ntick_median_ms %.3f\ntick_max_ms %.3f\n", times[times.size() / 2], times.back());
        std::fflush(stdout);
        std::_Exit(0);
    });
}

// The longest time between two frames in `frames` (times in ms) that ends after `from` and begins before `to`.
double longest_gap(const std::vector<double>& frames, double from, double to) {
    double longest = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i] > from && frames[i - 1] < to)
            longest = std::max(longest, frames[i] - frames[i - 1]);
    return longest;
}

// Adds a task to the end of today's list as quick add does: the milliseconds it took.
double add_timed(const QString& title) {
    auto& store = App::current()->window().store();
    auto task = store.focus();
    task.id.clear();
    task.title = title;
    task.description.clear();
    task.has_due = false;
    task.goal_id = store.goals()->get(0).value<ui::Goal>().id;
    QElapsedTimer took;
    took.start();
    if (store.add(task, 0, false).isEmpty()) {
        std::fprintf(stderr, "the task could not be added\n");
        std::_Exit(2);
    }
    return double(took.nsecsElapsed()) / 1e6;
}

// The folder of the database at `path` goes with all it holds while the window draws on, and the program puts the
// database back there (see the usage above).
int copy(const std::string& path, int seconds, bool add) {
    fix_clock(true);
    return open_and_run(path, [path, seconds, add](QQuickWindow* window) {
        static QElapsedTimer clock;
        static std::vector<double> frames;
        clock.start();
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window] {
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
            window->update();
        });
        window->update();
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [path, seconds, add, window] {
            // The same action without a copy, for comparison, a while before the removal, so that its own time is not
            // counted with the copy's.
            if (add)
                QTimer::singleShot(1500, window, [] { std::printf("add_ms %.1f\n", add_timed("Added before")); });
            QTimer::singleShot(2000, window, [path, seconds, add, window] {
                const auto file = std::filesystem::path(path);
                const auto folder = file.parent_path();
                const double removed = double(clock.nsecsElapsed()) / 1e6;
                const std::size_t before = frames.size();
                // Removed by another hand, as the user's own program removes it: not on this window's thread.
                auto gone = std::make_shared<std::atomic<bool>>(false);
                std::thread([folder, gone] {
                    std::error_code error;
                    std::filesystem::remove_all(folder, error);
                    if (error) {
                        std::fprintf(stderr, "cannot remove %s: %s\n", folder.c_str(), error.message().c_str());
                        std::_Exit(2);
                    }
                    *gone = true;
                }).detach();
                // The program's own copy beside the file, "{name}-XXXXXX" (a folder of that name is a removal's).
                const auto copying = [file, folder] {
                    std::error_code ignored;
                    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                        const auto name = entry.path().filename().string();
                        const auto stem = file.filename().string() + "-";
                        if (name.starts_with(stem) && name.size() == stem.size() + 6 && !entry.is_directory(ignored))
                            return true;
                    }
                    return false;
                };
                auto* look = new QTimer(window);
                auto added = std::make_shared<double>(-1);
                auto begun = std::make_shared<double>(-1);
                QObject::connect(look, &QTimer::timeout, window, [=] {
                    if (!*gone)
                        return;
                    const double now = double(clock.nsecsElapsed()) / 1e6;
                    if (*begun < 0 && copying())
                        *begun = now;
                    if (add && *added < 0 && *begun >= 0 && now - *begun > 300)
                        *added = add_timed("Added during the copy");
                    // Put back: the file at its path, and no copy beside it (one made anew at the path stands there
                    // while it is made).
                    if (!std::filesystem::exists(file) || copying() || (add && *added < 0))
                        return;
                    look->stop();
                    // Not before an add that held the window until the copy was put back.
                    const double back = double(clock.nsecsElapsed()) / 1e6;
                    QTimer::singleShot(seconds * 1000, window, [=] {
                        const double end = double(clock.nsecsElapsed()) / 1e6;
                        const auto drawn = frames.size() - before;
                        std::printf("copy_ms %.0f\ncopy_gap_ms %.1f\ncopy_gap_after_ms %.1f\ncopy_frames %zu\n",
                            back - removed, longest_gap(frames, removed, back), longest_gap(frames, back, end), drawn);
                        if (add)
                            std::printf("copy_add_ms %.1f\n", *added);
                        // Where asked, every gap above 40 ms from the removal on, and when it began.
                        if (std::getenv("BRINDLOW_BENCH_GAPS"))
                            for (std::size_t i = before + 1; i < frames.size(); ++i)
                                if (frames[i] - frames[i - 1] > 40)
                                    std::printf("gap %.0f at %.0f\n", frames[i] - frames[i - 1], frames[i - 1] - removed);
                        std::fflush(stdout);
                        std::_Exit(0);
                    });
                });
                look->start(5);
            });
        }, static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "make") == 0)
        return make(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "soak") == 0)
        track_objects();
    if (argc >= 2 && std::strcmp(argv[1], "bare-gui") == 0) {
        QGuiApplication application(argc, argv);
        return bench::bare_window(application);
    }
    // As the program: before the application and any other thread.
    scene_graph::draw_on_ui_thread();
    QApplication application(argc, argv);
    scene_graph::step_animations_by_frames();
    if (argc >= 2 && std::strcmp(argv[1], "bare") == 0)
        return bench::bare_window(application);
    if (argc >= 3 && std::strcmp(argv[1], "app") == 0)
        return start(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "idle") == 0)
        return idle(argv[2], std::atoi(argv[3]));
    if (argc >= 5 && std::strcmp(argv[1], "dialog") == 0)
        return dialog(argv[2], argv[3], std::atoi(argv[4]));
    if (argc >= 4 && std::strcmp(argv[1], "switch") == 0) {
        const QStringList size = QString::fromLocal8Bit(qgetenv("BRINDLOW_BENCH_SIZE")).split(QLatin1Char('x'));
        if (size.size() != 2)
            return 2;
        return switches(argv[2], QSize(size[0].toInt(), size[1].toInt()), std::atoi(argv[3]));
    }
    if (argc >= 4 && std::strcmp(argv[1], "soak") == 0)
        return soak(application, argv[2], std::atoi(argv[3]), argc >= 5 ? argv[4] : "all", argc >= 6 ? std::atoi(argv[5]) : 2000);
    if (argc >= 4 && std::strcmp(argv[1], "tick") == 0)
        return tick(application, argv[2], std::atoi(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "copy") == 0)
        return copy(argv[2], std::atoi(argv[3]), argc >= 5 && std::strcmp(argv[4], "add") == 0);
    std::fprintf(stderr, "usage: start_program make PATH YEARS [idle] [minutes] [description BYTES]"
                         " [descriptions COUNT BYTES] | bare | bare-gui | app PATH | idle PATH SECONDS"
                         " | dialog PATH KIND SECONDS | switch PATH SWITCHES | soak PATH ACTIONS [KIND [WARM_UP]]"
                         " | tick PATH BOXES | copy PATH SECONDS [add]\n");
    return 2;
}
