#pragma once

// What a refresh shows, computed from the stored rows as plain values, and the clock that ticks between refreshes.
// The loads run inside the caller's transaction; everything else is pure and reads no clock of its own.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/routine.h"
#include "app/src/models/task.h"
#include "app/src/refresh_cache.h"
#include "app/src/today.h"
#include "app/src/widget.h"
#include "shared/values.h"
#include "ui/records.h"
#include "ui/statistics_records.h"

#include <QColor>
#include <QList>
#include <chrono>
#include <cstdint>
#include <date/tz.h>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace refresh {

// The stored rows a refresh works on.
struct Load {
    // Not deleted; active first, each group by position. Each name cut to its first `app::read_length`
    // characters, which show as the whole.
    std::vector<models::Goal> goals;
    // Every row (load_full) or the rows the views need (load), in storage order; deleted and completed ones
    // included. `load` reads the title and description ("" instead) only of rows that a view may show, and a title
    // only as far as the views show it (`app::read_length` characters).
    std::vector<models::Task> tasks;
    std::vector<models::Routine> routines; // not deleted; by position, then id; titles cut as the names
    // Not deleted, by start: those that started on the shown day (load_full: since entries_start).
    std::vector<models::Entry> entries;
    std::optional<models::Entry> running;
    // Every entry since entries_start, as the statistics and the minutes of the tasks count them.
    std::shared_ptr<const Window> window;
    // The task id each routine has on each day whose previews are shown, by the routine's place in `routines`;
    // none for a routine that does not fall on the day or whose goal is archived or not loaded.
    std::map<shared::Day, std::vector<std::optional<std::string>>> preview_ids;
    // Long descriptions as the views take them, by task id (`load`); such a task's `description` is left empty.
    std::unordered_map<std::string, QString> texts;
};

// The values a refresh takes once at its start (`same_but_now` compares all of them but `now`).
struct Inputs {
    shared::Day today {};
    shared::Timestamp now {};
    bool sunday = false; // weeks start on Sunday
    shared::Day shown_day {};
    int month_offset = 0;
    std::int32_t statistics_offset = 0;
    std::unordered_set<std::string> hidden; // goals left out of the statistics
    const date::time_zone* tz = nullptr;
    // The time per goal is counted (the statistics and this week's hours of the goals). Without it they show no
    // time, and the load looks up no task's goal: the year's tasks lie scattered over the table.
    bool hours = true;

    bool operator==(const Inputs&) const = default;
};

// The focus clock: a snapshot of the stored data that ticks only add the current time to.
struct Clock {
    std::optional<std::string> task; // the focus task
    shared::Day day {}; // today at the refresh that built it
    std::optional<shared::Timestamp> started; // start of the running entry while its task exists
    std::int64_t base = 0; // seconds on the focus task by its ended entries
    std::int64_t worked = 0; // seconds on the shown day, without the running entry when that is today
    bool today = false; // the shown day is today
    bool counts_running = false; // the running entry started on the shown day, so its time counts there
    QList<ui::Block> blocks; // bars of the shown day, in start order, each cut to the day
    std::optional<qsizetype> running_block; // the bar of the running entry, which the ticks stretch
};

// Everything one refresh writes, in plain values.
struct View {
    QList<ui::Goal> goals;
    int goal_count = 0;
    QList<QColor> palette;
    std::vector<widget::Task> widget; // today's list for the widget file
    QList<ui::Task> tasks; // the shown day: stored tasks, then previews
    int task_count = 0;
    int done_count = 0;
    ui::Date shown_day;
    QList<ui::PlannedDay> planned;
    std::optional<ui::Task> focus; // none: the previous focus stays shown
    bool has_focus = false;
    bool running = false;
    // The running task's title; "" when nothing runs. From `load`, a long one is cut as the load reads it: the tray
    // shows it as the whole.
    std::string running_title;
    ui::Month calendar;
    QList<ui::Day> days; // plan rows
    QList<bool> statistics_goals;
    ui::Period week;
    ui::Period month;
    ui::Period year;
    // `base` is 0 here: the App sets it from the focus task's own entries (see `base`).
    Clock clock;
};

// What one tick shows.
struct Tick {
    std::int64_t elapsed = 0; // seconds on the focus task
    std::int64_t worked_minutes = 0; // minutes on the shown day
    float now_hours = -1; // hours of the local time of day; -1 when the shown day is not today
    QList<ui::Block> blocks;
    std::optional<std::string> title; // the clock text for the status item while the clock runs
};

// The goal palette, in order.
inline constexpr std::string_view palette_colors[]
    = { "#8c9a7c", "#7d8b9c", "#b8876c", "#b9a27a", "#9a8a9c", "#7f9a96" };

// First instant of the entries a refresh loads: local midnight of the earlier of the day before the shown day
// (whose entries may run past midnight into it) and the first day of the statistics.
shared::Timestamp entries_start(const Inputs& in);

// Every row the views could show, as the refresh has always read them (every task row of all time).
database::Result<Load> load_full(database::Connection& db, const Inputs& in);

// The rows that `build` looks at, through indexed queries, and the window of entries kept in `cache` and brought
// up to date with the rows written since the last load; `build` gives the same view as from `load_full`, but for
// the length of a long `running_title`.
database::Result<Load> load(database::Connection& db, const Inputs& in, Cache& cache, const database::Written& written);

// The load of one refresh: takes the rows written since the last one, prepares `today` first when that could
// change a row and `may_prepare` allows it (its own writes join the log), then loads as `load` does.
database::Result<Load> prepare_and_load(
    database::Connection& db, const Inputs& in, Cache& cache, today::Schedule& schedule, bool may_prepare);

// One refresh's reads and the view built from them: the load in one transaction, then the focus task's own
// entries (its `base`) in another. Touches no window: a start runs it on another thread while the window loads.
database::Result<View> compute(
    database::Connection& db, const Inputs& in, Cache& cache, today::Schedule& schedule, bool may_prepare);

// The inputs read the same rows and build the same view, apart from the time of day they were taken at.
bool same_but_now(const Inputs& a, Inputs b);

// A description as the views take it.
QString text_of(std::string_view description);

// From this many bytes a description is kept converted between loads (`Cache::take_text`): shorter ones convert
// faster than they are looked up.
inline constexpr std::size_t long_text = 4096;

// Everything the views show, from the loaded rows.
View build(const Load& load, const Inputs& in);

// Seconds of the focus task's ended entries (its entries of all time, from `task_entries_query`).
std::int64_t base(std::span<const models::Entry> entries);

// The clock's values at `now`; `seconds` adds seconds to the clock text.
Tick tick(const Clock& clock, shared::Timestamp now, bool seconds, const date::time_zone* tz);

// The local date has changed since the clock was built: a refresh is due instead of a tick.
bool stale(const Clock& clock, shared::Timestamp now, const date::time_zone* tz);

// Delay to the next tick: 10 ms after the running clock (or the wall clock) passes its next whole second.
std::chrono::milliseconds tick_delay(const Clock& clock, shared::Timestamp now);

// The conversions shared with the callbacks.
ui::Date date(shared::Day day, shared::Day today);

} // namespace refresh
