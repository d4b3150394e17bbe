// App::refresh and App::tick on the ten-year data set on 31 December (a full year of entries), showing today
// with a running entry; the round of one action up to the next frame of the shown window; and the parts of a
// refresh on their own: the load (database reading), the build (pure computing) and the old full load.

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/refresh.h"
#include "app/src/today.h"
#include "bench/folder.h"
#include "bench/generate.h"
#include "shared/clock.h"
#include "ui/preferences.h"
#include "ui/store.h"

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

namespace {

namespace fs = std::filesystem;

// The data set's today at 14:00 in Berlin: the running entry started at 11:00 UTC (12:00 local), so it runs.
shared::Timestamp fixed_now(const bench::Shape& shape) {
    const date::local_seconds when { date::local_days(shape.today).time_since_epoch() + std::chrono::hours(14) };
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(app::zone()->to_sys(when, date::choose::earliest));
}

// A started App on a filled copy of the ten-year data set, kept for the whole run: the first refresh of a start
// prepares today (routine tasks, carried tasks), so every measured refresh after it does the steady work.
class Started {
public:
    Started() {
        setenv("TZ", "Europe/Berlin", 1);
        app::reset_zone();
        bench::Shape shape;
        shape.today = shared::Day { date::year { 2026 }, date::month { 12 }, date::day { 31 } };
        shared::set_clock([now = fixed_now(shape)] { return now; });

        const fs::path path = folder.path() / "brindlow.sqlite";
        {
            auto db = database::manager::open(path.string());
            if (!db)
                throw std::runtime_error(db.error().message);
            const auto data = bench::make(shape);
            if (auto filled = bench::fill(*db, data); !filled)
                throw std::runtime_error(filled.error().message);
            benchmark::AddCustomContext("data",
                std::to_string(data.tasks.size()) + " tasks, " + std::to_string(data.entries.size()) + " entries, "
                    + std::to_string(data.goals.size()) + " goals, " + std::to_string(data.routines.size())
                    + " routines; " + std::to_string(shape.years) + " years up to " + shared::day_text(shape.today)
                    + " 14:00 Europe/Berlin, an entry running");
        }

        sqlite3_memory_highwater(1);
        QString error;
        window = AppWindow::make(&error);
        if (!window)
            throw std::runtime_error(error.toStdString());
        app = App::start(*window, path.string());
        if (!window->store().running())
            throw std::runtime_error("the data set's entry does not run at the fixed time");
        // Every refresh measured counts the hours per goal, as once Statistics or Goals has been shown.
        window->store().show_hours();
        // Shown as the user sees it, so the lists build their rows and the round can wait for a frame.
        window->window()->show();
        next_frame();
        benchmark::AddCustomContext("core memory", core_memory(path));
    }

    // What the core keeps: SQLite's heap (its page cache mostly) after the start and at its peak, and the heap of
    // the refresh's window of entries, measured by filling a second one.
    std::string core_memory(const fs::path& path) {
        const auto mib = [](std::int64_t bytes) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
            return std::string(text);
        };
        const auto in = inputs();
        const auto before = static_cast<std::int64_t>(mallinfo2().uordblks);
        auto window = app->db([&](database::Connection& c) {
            return refresh::Cache().update(c, refresh::entries_start(in), in.tz, database::Written {}, true);
        });
        const auto after = static_cast<std::int64_t>(mallinfo2().uordblks);
        return "database file " + mib(static_cast<std::int64_t>(fs::file_size(path))) + "; SQLite heap after start "
            + mib(sqlite3_memory_used()) + ", peak " + mib(sqlite3_memory_highwater(0)) + " (page cache limit "
            + std::to_string(database::manager::cache_kib / 1024) + " MiB); refresh window "
            + std::to_string(window->entries.size()) + " entries of " + std::to_string(window->tasks.size())
            + " tasks, " + mib(after - before);
    }

    // Runs the event loop until the window has drawn its next frame, asked for even when nothing on screen
    // changed (a task added below the visible rows changes no item).
    void next_frame() {
        auto* quick = window->window();
        QEventLoop loop;
        const auto swapped = QObject::connect(quick, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        limit.start(10'000);
        quick->update();
        const int code = loop.exec();
        QObject::disconnect(swapped);
        if (code != 0)
            throw std::runtime_error("the window drew no frame");
    }

    ~Started() {
        App::stop();
        app.reset();
        window.reset();
        shared::set_clock({});
    }

    // The values App::refresh takes at its start, for the parts measured alone.
    refresh::Inputs inputs() const {
        refresh::Inputs in;
        in.tz = app::zone();
        in.now = app::now();
        in.today = app::local_day(in.now, in.tz);
        in.sunday = window->preferences().week_start() == 1;
        in.shown_day = app::add_days(in.today, app->day_offset);
        in.month_offset = app->month_offset;
        in.statistics_offset = window->store().statistics_offset();
        in.hidden = app->hidden;
        in.hours = window->store().hours_shown();
        return in;
    }

    // The refresh's load transaction as the App runs it between changes: the rows, and the entries of the year
    // from the cache, with nothing written since the last load.
    refresh::Load load(const refresh::Inputs& in) {
        return app->db([&](database::Connection& c) { return refresh::load(c, in, cache, database::Written {}); });
    }

    refresh::Cache cache;
    bench::Folder folder { "brindlow-app-bench" };
    std::unique_ptr<AppWindow> window;
    std::shared_ptr<App> app;
};

// Made at the first benchmark that needs it and dropped in main while the QApplication still lives.
std::unique_ptr<Started> instance;

Started& started() {
    if (!instance)
        instance = std::make_unique<Started>();
    return *instance;
}

void app_refresh(benchmark::State& state) {
    auto& app = *started().app;
    for (auto _ : state)
        app.refresh();
}

// One action's whole round as the user sees it: a task added to today through Store (its transaction and the
// refresh), the models updated, and the window's next frame drawn. The task is removed again, unmeasured.
void app_round(benchmark::State& state) {
    auto& s = started();
    auto& store = s.window->store();
    ui::Task draft;
    draft.goal_id = store.goals()->values<ui::Goal>().value(0).id;
    draft.title = QStringLiteral("Call the bank");
    for (auto _ : state) {
        const QString id = store.add(draft, 0, false);
        s.next_frame();
        state.PauseTiming();
        store.remove(id);
        s.next_frame();
        state.ResumeTiming();
    }
}

// The write of one action alone: one row in one committed transaction, the disk's sync included. The round
// above holds one of these.
void app_commit(benchmark::State& state) {
    auto& s = started();
    for (auto _ : state)
        s.app->db([](database::Connection& c) -> database::Result<void> {
            if (auto saved = database::statements::preference_replace(c, "bench_commit", "1"); !saved)
                return saved.error();
            return {};
        });
}

// The refresh with the connection's page cache limited to state.range(0) KiB, beside the size `open` chooses.
void app_refresh_cache(benchmark::State& state) {
    auto& s = started();
    const auto pragma = "PRAGMA cache_size = -" + std::to_string(state.range(0));
    s.app->db([&](database::Connection& c) { return c.batch(pragma); });
    for (auto _ : state)
        s.app->refresh();
    const auto chosen = "PRAGMA cache_size = -" + std::to_string(database::manager::cache_kib);
    s.app->db([&](database::Connection& c) { return c.batch(chosen); });
}

void app_tick(benchmark::State& state) {
    auto& app = *started().app;
    for (auto _ : state)
        app.tick();
}

// Database reading of a refresh: its load transaction and the focus task's entries.
void refresh_load(benchmark::State& state) {
    auto& s = started();
    const auto in = s.inputs();
    const auto focus = s.app->clock().task;
    for (auto _ : state) {
        auto load = s.load(in);
        benchmark::DoNotOptimize(load.tasks.data());
        if (focus) {
            auto entries = s.app->db(
                [&](database::Connection& c) { return database::statements::task_entries_query(c, *focus); });
            benchmark::DoNotOptimize(entries.data());
        }
    }
}

// Today's preparation alone, the first part of the load transaction after a change of tasks, routines or goals:
// steady work once the first refresh has made today's routine tasks and carried the open ones.
void today_prepare(benchmark::State& state) {
    auto& s = started();
    const auto in = s.inputs();
    for (auto _ : state)
        s.app->db([&](database::Connection& c) { return today::prepare(c, in.today); });
}

// Every task row of all time, as the refresh read them before the indexed load: for comparison.
void refresh_load_full(benchmark::State& state) {
    auto& s = started();
    const auto in = s.inputs();
    for (auto _ : state) {
        auto load = s.app->db([&](database::Connection& c) {
            if (auto prepared = today::prepare(c, in.today); !prepared)
                return database::Result<refresh::Load>(prepared.error());
            return refresh::load_full(c, in);
        });
        benchmark::DoNotOptimize(load.tasks.data());
    }
}

void refresh_build(benchmark::State& state) {
    auto& s = started();
    const auto in = s.inputs();
    const auto load = s.load(in);
    for (auto _ : state) {
        auto view = refresh::build(load, in);
        benchmark::DoNotOptimize(view.tasks.data());
    }
    state.counters["tasks"] = static_cast<double>(load.tasks.size());
    state.counters["entries"] = static_cast<double>(load.entries.size());
}

} // namespace

// bench/run lists these in its table of the application core, with the aims of a refresh and a tick.
BENCHMARK(app_refresh)->Name("app/refresh")->Unit(benchmark::kMillisecond);
BENCHMARK(app_refresh_cache)
    ->Name("app/refresh_cache")
    ->Arg(1024)
    ->Arg(2000)
    ->Arg(8192)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(app_round)->Name("app/round")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(app_commit)->Name("app/commit")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(app_tick)->Name("app/tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(refresh_load)->Name("refresh/load")->Unit(benchmark::kMillisecond);
BENCHMARK(today_prepare)->Name("refresh/prepare")->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_build)->Name("refresh/build")->Unit(benchmark::kMillisecond);
BENCHMARK(refresh_load_full)->Name("refresh/load_full")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The App starts before any measurement, so a profile of one benchmark holds that benchmark only.
    started();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    instance.reset();
    return 0;
}
