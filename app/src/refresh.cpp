#include "app/src/refresh.h"

#include "app/src/actions.h"
#include "app/src/color.h"
#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/refresh_queries.h"
#include "app/src/shown_text.h"
#include "app/src/statistics.h"
#include "app/src/today.h"
#include "ui/time_span.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace refresh {

namespace {

using shared::Day;
using shared::Timestamp;

constexpr std::int64_t nanos_per_second = 1'000'000'000;

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

int clamp_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::int64_t tracked_seconds(Timestamp start, Timestamp end) {
    return std::max<std::int64_t>(0, shared::seconds_between(start, end));
}

// The first day of the month the day picker shows; none outside the calendar.
std::optional<Day> month_first(const Inputs& in) {
    const std::int64_t m
        = std::int64_t { int(in.today.year()) } * 12 + (unsigned(in.today.month()) - 1) + in.month_offset;
    const std::int64_t year = m >= 0 ? m / 12 : -((-m + 11) / 12);
    const std::int64_t month = m - year * 12;
    if (year < int(date::year::min()) || year > int(date::year::max()))
        return std::nullopt;
    const Day first = date::year { int(year) } / date::month { unsigned(month + 1) } / date::day { 1 };
    if (!first.ok())
        return std::nullopt;
    return first;
}

Day next_month(Day first) {
    return Day { first.year() / first.month() / date::day { 1 } + date::months { 1 } };
}

// The days whose routine previews a refresh shows: the shown day, and the seven days after today when that is shown.
std::vector<Day> preview_days(const Inputs& in) {
    std::vector<Day> days;
    if (in.shown_day > in.today)
        days.push_back(in.shown_day);
    if (in.shown_day == in.today)
        for (int k = 1; k <= 7; ++k)
            days.push_back(app::add_days(in.today, k));
    return days;
}

// The task ids of the routines on the days whose previews are shown (a name-based id costs a hash each, and
// the search for a stored task with it a page). A routine whose goal is archived or gone shows none.
void name_previews(Load& load, const Inputs& in) {
    std::unordered_set<std::string_view> active;
    for (const auto& goal : load.goals)
        if (!goal.archived)
            active.insert(goal.id);
    for (const Day day : preview_days(in)) {
        auto& ids = load.preview_ids[day];
        ids.reserve(load.routines.size());
        for (const auto& routine : load.routines)
            ids.push_back(routine.on(day) && active.contains(routine.goal_id) ? routine.task_id(day) : std::nullopt);
    }
}

// The lookups a refresh builds once from its rows, and the time counted from the window: seconds per task and
// per day and goal of the goal list.
struct Tables {
    std::unordered_map<std::string_view, const models::Goal*> goals;
    std::unordered_map<std::string_view, const models::Task*> tasks;
    std::unordered_map<std::string_view, int> open_routine_tasks;
    std::vector<std::int64_t> tracked; // by place in the window's tasks
    std::vector<statistics::Time> times;
    const Window* window = nullptr;
    const std::unordered_map<std::string, QString>* texts = nullptr;

    Tables(const Load& load, Timestamp now, bool hours)
        : window(load.window.get())
        , texts(&load.texts) {
        std::unordered_map<std::string_view, std::size_t> goal_index;
        for (std::size_t g = 0; g < load.goals.size(); ++g) {
            goals.emplace(load.goals[g].id, &load.goals[g]);
            goal_index.emplace(load.goals[g].id, g);
        }
        for (const auto& task : load.tasks) {
            tasks.emplace(task.id, &task);
            if (!task.deleted && !task.completed_at && task.routine_id)
                ++open_routine_tasks[*task.routine_id];
        }
        if (!window)
            return;
        // The goal index of each task once, then one pass over the entries.
        std::vector<std::optional<std::size_t>> task_goal(window->tasks.size());
        if (hours)
            for (std::size_t t = 0; t < window->tasks.size(); ++t)
                if (const auto& goal = window->tasks[t].goal_id)
                    if (const auto found = goal_index.find(*goal); found != goal_index.end())
                        task_goal[t] = found->second;
        tracked.assign(window->tasks.size(), 0);
        if (hours)
            times.reserve(window->entries.size());
        for (const auto& entry : window->entries) {
            const auto seconds = statistics::tracked(entry.started_at, entry.ended_at, now);
            tracked[entry.task] = ui::add_spans(tracked[entry.task], seconds);
            if (const auto goal = task_goal[entry.task])
                times.push_back(statistics::Time { entry.day, *goal, seconds });
        }
    }

    // The seconds counted for a task since the start of the window.
    std::optional<std::int64_t> tracked_of(const std::string& task_id) const {
        if (!window)
            return std::nullopt;
        const auto place = window->find(task_id);
        if (!place)
            return std::nullopt;
        return tracked[*place];
    }

    const models::Goal* goal(const std::string& id) const {
        const auto found = goals.find(id);
        return found == goals.end() ? nullptr : found->second;
    }

    const models::Task* task(const std::string& id) const {
        const auto found = tasks.find(id);
        return found == tasks.end() ? nullptr : found->second;
    }

    QString description(const models::Task& task) const {
        if (const auto found = texts->find(task.id); found != texts->end())
            return found->second;
        return text(task.description);
    }

    int open_of(const std::string& routine_id) const {
        const auto found = open_routine_tasks.find(routine_id);
        return found == open_routine_tasks.end() ? 0 : found->second;
    }
};

ui::Task task_record(const models::Task& task, Day today, const Tables& tables) {
    ui::Task record;
    record.id = text(task.id);
    record.goal_id = text(task.goal_id);
    if (const auto* goal = tables.goal(task.goal_id)) {
        record.goal_name = app::shown_text(goal->name);
        record.color = app::color(goal->color);
    }
    record.title = app::shown_text(task.title);
    record.description = tables.description(task);
    record.routine_id = text(task.routine_id.value_or(""));
    if (task.due) {
        record.due = date(*task.due, today);
        record.has_due = true;
    }
    record.due_early = task.due_early;
    record.done = task.completed_at.has_value();
    if (const auto seconds = tables.tracked_of(task.id))
        record.minutes = static_cast<double>(*seconds / 60);
    record.recurring = task.routine_id.has_value();
    return record;
}

// The tasks of one day that are not deleted, in listed order.
std::vector<const models::Task*> day_list(const Load& load, Day day) {
    std::vector<const models::Task*> list;
    for (const auto& task : load.tasks)
        if (!task.deleted && task.day == day)
            list.push_back(&task);
    today::sort(list);
    return list;
}

// The routine tasks that `day` will get and that do not exist yet.
QList<ui::Task> previews(const Load& load, const Inputs& in, const Tables& tables, Day day) {
    QList<ui::Task> list;
    const auto named = load.preview_ids.find(day);
    if (day <= in.today || named == load.preview_ids.end())
        return list;
    for (std::size_t r = 0; r < load.routines.size(); ++r) {
        const auto& routine = load.routines[r];
        // A routine whose stored id is no UUID has no task id to show.
        const auto& id = named->second[r];
        if (!id)
            continue;
        const auto* goal = tables.goal(routine.goal_id);
        if (!goal || goal->archived || tables.task(*id))
            continue;

        std::string title = routine.title;
        if (!routine.variant_lines().empty()) {
            std::int64_t n = tables.open_of(routine.id);
            for (Day d = app::add_days(in.today, 1); d < day; d = app::add_days(d, 1))
                n += routine.on(d) ? 1 : 0;
            if (const auto variant = routine.variant(static_cast<std::int32_t>(n)))
                title.append(": ").append(*variant);
        }

        ui::Task preview;
        preview.id = text(*id);
        preview.goal_id = text(goal->id);
        preview.goal_name = app::shown_text(goal->name);
        preview.color = app::color(goal->color);
        preview.title = app::shown_text(title);
        preview.routine_id = text(routine.id);
        preview.preview = true;
        preview.recurring = true;
        list.push_back(std::move(preview));
    }
    return list;
}

QList<ui::PlannedDay> planned(const Load& load, const Inputs& in, const Tables& tables) {
    std::map<Day, std::vector<const models::Task*>> stored;
    for (const auto& task : load.tasks)
        if (!task.deleted && task.day > in.today)
            stored[task.day].push_back(&task);

    std::map<Day, QList<ui::Task>> groups;
    for (auto& [day, tasks] : stored) {
        std::sort(tasks.begin(), tasks.end(), [](const models::Task* a, const models::Task* b) {
            return std::tie(a->position, a->id) < std::tie(b->position, b->id);
        });
        auto& group = groups[day];
        for (const auto* task : tasks)
            group.push_back(task_record(*task, in.today, tables));
    }
    for (int k = 1; k <= 7; ++k) {
        const Day day = app::add_days(in.today, k);
        auto list = previews(load, in, tables, day);
        if (!list.empty())
            groups[day].append(list);
    }

    QList<ui::PlannedDay> days;
    for (auto& [day, tasks] : groups)
        days.push_back(ui::PlannedDay { date(day, in.today), std::move(tasks) });
    return days;
}

ui::Month calendar(const Load& load, const Inputs& in) {
    ui::Month grid;
    // A month offset beyond the calendar shows an empty grid instead of ending the program.
    const auto first = month_first(in);
    if (!first)
        return grid;
    const Day next = next_month(*first);

    std::unordered_set<int> busy;
    for (const auto& task : load.tasks)
        if (!task.deleted && task.day >= *first && task.day < next)
            busy.insert(unsigned(task.day.day()));

    const int weekday = app::weekday(*first);
    const int blanks = in.sunday ? (weekday + 1) % 7 : weekday;
    for (int i = 0; i < blanks; ++i)
        grid.days.push_back(ui::MonthDay {});
    for (Day d = *first; d < next; d = app::add_days(d, 1))
        grid.days.push_back(ui::MonthDay {
            int(unsigned(d.day())), app::days_between(in.today, d), busy.contains(int(unsigned(d.day()))) });
    while (grid.days.size() % 7 != 0)
        grid.days.push_back(ui::MonthDay {});
    grid.month = int(unsigned(first->month())) - 1;
    grid.year = int(first->year());
    return grid;
}

// The day a routine's Plan row points at: a day of this or next week on which a two-weekly routine runs, else its
// anchor day, or today without one.
Day reference_day(const models::Routine& routine, Day today) {
    if (routine.repeat != models::every_two_weeks)
        return routine.day.value_or(today);
    if (!routine.day)
        return today;
    const auto monday = [](Day day) { return date::sys_days(day) - date::days(app::weekday(day)); };
    const auto weeks = (monday(today) - monday(*routine.day)).count() / 7;
    return weeks % 2 == 0 ? today : app::add_days(today, 7);
}

ui::Routine routine_record(const models::Routine& routine, Day today, const Tables& tables) {
    ui::Routine record;
    record.id = text(routine.id);
    record.goal_id = text(routine.goal_id);
    record.title = app::shown_text(routine.title);
    if (const auto* goal = tables.goal(routine.goal_id))
        record.color = app::color(goal->color);
    record.repeat = routine.repeat;
    record.weekday = routine.weekday;
    record.weekdays = routine.weekdays;
    record.day = date(reference_day(routine, today), today);
    QStringList lines;
    for (const auto line : routine.variant_lines())
        lines.push_back(text(line));
    record.variants_text = lines.join(" / ");
    record.variants = std::move(lines);
    if (const auto next = routine.variant(tables.open_of(routine.id)))
        record.next = text(*next);
    return record;
}

QList<ui::Day> plan_rows(const Load& load, const Inputs& in, const Tables& tables) {
    const Day first = statistics::week_start(in.today, in.sunday);
    const int today = app::weekday(in.today);
    std::vector<int> rows;
    for (int i = 0; i < 7; ++i)
        rows.push_back(app::weekday(app::add_days(first, i)));
    rows.push_back(actions::monthly_row);
    rows.push_back(actions::yearly_row);

    QList<ui::Day> days;
    for (const int row : rows) {
        ui::Day day;
        day.weekday = row;
        day.today = row == today;
        for (const auto& routine : load.routines)
            if (actions::stands_on(routine, row))
                day.routines.push_back(routine_record(routine, in.today, tables));
        days.push_back(std::move(day));
    }
    return days;
}

// The bar of an entry on the day from `from` to `to`, cut to that day: an entry that began the day before starts
// at 0 h, one that runs past midnight ends at 24 h. Every bar is seen: where the task or its goal is gone (a deleted
// goal, a row the sync has not brought yet) it takes the fallback colour, as an unreadable one does. A clear bar left
// its label alone on the panel, white on the light theme's white, and the tracked time without a bar.
ui::Block block(const models::Entry& entry, Timestamp from, Timestamp to, const Inputs& in, const Tables& tables) {
    ui::Block bar;
    bar.color = QColor::fromRgba(app::fallback_color);
    if (const auto* task = tables.task(entry.task_id)) {
        bar.label = app::shown_text(task->title);
        if (const auto* goal = tables.goal(task->goal_id))
            bar.color = app::color(goal->color);
    }
    const Timestamp end = entry.ended_at.value_or(in.now);
    bar.start = entry.started_at < from ? 0.0f : app::local_hours(entry.started_at, in.tz);
    bar.end = end >= to ? 24.0f : app::local_hours(end, in.tz);
    // Where the clocks went back meanwhile, the end reads earlier than the start: the bar runs its true length.
    if (bar.end < bar.start) {
        const auto lasted = std::chrono::duration<float, std::ratio<3600>>(end - entry.started_at).count();
        bar.end = std::min(24.0f, bar.start + lasted);
    }
    return bar;
}

} // namespace

Timestamp entries_start(const Inputs& in) {
    const Day first = statistics::first_day(in.today, in.sunday, in.statistics_offset);
    return app::day_start(std::min(app::add_days(in.shown_day, -1), first), in.tz);
}

ui::Date date(Day day, Day today) {
    return ui::Date { int(unsigned(day.day())), int(unsigned(day.month())) - 1, app::days_between(today, day),
        app::weekday(day) };
}

namespace {

// The goals and routines both loads read alike.
database::Result<Load> load_common(database::Connection& db) {
    Load load;
    // Names and titles as far as the views show them: one of megabytes is not copied whole.
    constexpr auto length = static_cast<std::int64_t>(app::read_length);
    auto goals = database::statements::shown_goals_query(db, length);
    if (!goals)
        return goals.error();
    load.goals = std::move(*goals);
    auto routines = database::statements::shown_routines_query(db, length);
    if (!routines)
        return routines.error();
    load.routines = std::move(*routines);
    return load;
}

} // namespace

database::Result<Load> load_full(database::Connection& db, const Inputs& in) {
    auto load = load_common(db);
    if (!load)
        return load.error();
    const Timestamp start = entries_start(in);
    auto entries = database::manager::entries::since(db, start);
    if (!entries)
        return entries.error();
    load->entries = std::move(*entries);
    auto tasks = database::statements::all_tasks_query(db);
    if (!tasks)
        return tasks.error();
    load->tasks = std::move(*tasks);
    auto running = database::manager::entries::running(db);
    if (!running)
        return running.error();
    load->running = std::move(*running);
    load->window = std::make_shared<const Window>(Window::of(start, load->entries, load->tasks, in.tz));
    name_previews(*load, in);
    return load;
}

database::Result<Load> prepare_and_load(
    database::Connection& db, const Inputs& in, Cache& cache, today::Schedule& schedule, bool may_prepare) {
    auto written = db.take_written();
    if (!written)
        return written.error();
    // `due` takes note of the writes whether or not the day is prepared now.
    auto due = schedule.due(db, in.today, *written);
    if (!due)
        return due.error();
    if (*due && may_prepare) {
        if (auto prepared = today::prepare(db, in.today); !prepared)
            return prepared.error();
        schedule.ran(in.today);
        auto more = db.take_written();
        if (!more)
            return more.error();
        written->add(std::move(*more));
    }
    return load(db, in, cache, *written);
}

database::Result<Load> load(
    database::Connection& db, const Inputs& in, Cache& cache, const database::Written& written) {
    const Timestamp start = entries_start(in);
    auto common = load_common(db);
    if (!common)
        return common.error();
    Load load = std::move(*common);
    auto window = cache.update(db, start, in.tz, written, in.hours);
    if (!window)
        return window.error();
    load.window = std::move(*window);
    // The entries of the shown day's bars: those that started on it, and those since the start of the load that
    // began earlier and run into it, which the window tells.
    const Timestamp from = app::day_start(in.shown_day, in.tz);
    Timestamp first = from;
    for (const auto& entry : load.window->entries)
        if (entry.started_at < first && entry.ended_at.value_or(in.now) > from)
            first = entry.started_at;
    auto entries = queries::entries_between(db, first, app::day_start(app::add_days(in.shown_day, 1), in.tz));
    if (!entries)
        return entries.error();
    load.entries = std::move(*entries);
    auto running = database::manager::entries::running(db);
    if (!running)
        return running.error();
    load.running = std::move(*running);

    // Each read adds the rows it finds; a row found twice is kept once, and all go back into storage order so
    // that ties in a day's order fall as they do over the whole table.
    std::vector<queries::Row> rows;
    std::unordered_set<std::int64_t> seen;
    const auto take = [&](database::Result<std::vector<queries::Row>> found) -> database::Result<void> {
        if (!found)
            return found.error();
        for (auto& row : *found)
            if (seen.insert(row.first).second)
                rows.push_back(std::move(row));
        return {};
    };

    // The reads of rows that may be shown come first, so that a row found again by a read without the
    // descriptions is kept whole.
    const auto skipped = cache.kept_rows();
    if (auto taken = take(queries::tasks_between(db, in.today, in.today, skipped)); !taken)
        return taken.error();
    if (in.shown_day != in.today)
        if (auto taken = take(queries::tasks_between(db, in.shown_day, in.shown_day, skipped)); !taken)
            return taken.error();
    // Planned days are shown only under today.
    if (in.shown_day == in.today)
        if (auto taken = take(queries::tasks_after(db, in.today, skipped)); !taken)
            return taken.error();

    // The tasks of the running entry and of the shown day's bars, and those whose ids the previews would take
    // unless the cache knows that no task has them.
    std::vector<std::string> ids;
    if (load.running)
        ids.push_back(load.running->task_id);
    for (const auto& entry : load.entries)
        ids.push_back(entry.task_id);
    const auto named = ids.size();
    name_previews(load, in);
    for (const auto& [day, routine_ids] : load.preview_ids)
        for (const auto& id : routine_ids)
            if (id && !cache.absent(*id))
                ids.push_back(*id);
    auto listed = queries::tasks(db, ids, skipped);
    if (!listed)
        return listed.error();
    std::unordered_set<std::string_view> stored;
    for (const auto& row : *listed)
        stored.insert(row.second.id);
    for (auto id = ids.begin() + static_cast<std::ptrdiff_t>(named); id != ids.end(); ++id)
        if (!stored.contains(*id))
            cache.note_absent(*id);
    if (auto taken = take(std::move(listed)); !taken)
        return taken.error();

    // The month only marks its busy days.
    if (const auto first = month_first(in))
        if (auto taken = take(queries::tasks_between_without_text(db, *first, app::add_days(next_month(*first), -1)));
            !taken)
            return taken.error();
    // Open routine tasks only choose variants; without variants the whole-table pass is not needed.
    const bool variants = std::any_of(
        load.routines.begin(), load.routines.end(), [](const auto& routine) { return !routine.variants.empty(); });
    if (variants)
        if (auto taken = take(queries::open_routine_tasks(db)); !taken)
            return taken.error();

    // Storage order: the rowids are sorted with their places, which moves no task row more than once.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order.emplace_back(rows[i].first, i);
    std::sort(order.begin(), order.end());
    load.tasks.reserve(rows.size());
    std::vector<Cache::ReadText> read_texts;
    for (const auto& [rowid, place] : order) {
        auto& task = rows[place].second;
        // Long descriptions as the views take them, from the cache.
        if (const auto* kept = cache.kept_text(rowid))
            load.texts.emplace(task.id, *kept);
        else if (task.description.size() >= long_text) {
            read_texts.push_back({ task.id, rowid, std::move(task.description) });
            task.description.clear();
        }
        load.tasks.push_back(std::move(task));
    }
    auto taken = cache.take_texts(read_texts);
    for (std::size_t i = 0; i < taken.size(); ++i)
        load.texts.emplace(read_texts[i].task_id, std::move(taken[i]));
    cache.sweep_texts();
    return load;
}

database::Result<View> compute(
    database::Connection& db, const Inputs& in, Cache& cache, today::Schedule& schedule, bool may_prepare) {
    auto load = database::transaction(
        db, [&](database::Connection& c) { return prepare_and_load(c, in, cache, schedule, may_prepare); });
    if (!load)
        return load.error();
    auto view = build(*load, in);
    if (view.clock.task) {
        auto entries = database::transaction(
            db, [&](database::Connection& c) { return database::statements::task_entries_query(c, *view.clock.task); });
        if (!entries)
            return entries.error();
        view.clock.base = base(*entries);
    }
    return view;
}

bool same_but_now(const Inputs& a, Inputs b) {
    b.now = a.now;
    return a == b;
}

QString text_of(std::string_view description) {
    return text(description);
}

View build(const Load& load, const Inputs& in) {
    const Tables tables(load, in.now, in.hours);
    View view;

    // Statistics and goal rows.
    std::vector<statistics::Goal> goals;
    for (const auto& goal : load.goals) {
        const bool included = !in.hidden.contains(goal.id);
        goals.push_back(statistics::Goal { goal.id, app::color(goal.color), included });
        view.statistics_goals.push_back(included);
    }
    auto stats = statistics::compute(goals, tables.times, in.today, in.sunday, in.statistics_offset);
    for (std::size_t i = 0; i < load.goals.size(); ++i) {
        const auto& goal = load.goals[i];
        view.goals.push_back(ui::Goal { text(goal.id), app::shown_text(goal.name), text(goal.description),
            goals[i].color, i < stats.current_week.size() ? stats.current_week[i] : 0.0f, goal.archived });
        view.goal_count += goal.archived ? 0 : 1;
    }
    for (const auto color : palette_colors)
        view.palette.push_back(app::color(color));

    // Today's list for the widget, and the shown day's list.
    const auto today_list = day_list(load, in.today);
    for (const auto* task : today_list) {
        const auto* goal = tables.goal(task->goal_id);
        // The widget draws its rows as the views do: a long title reaches it cut as theirs; others byte for byte.
        auto title = task->title.size() <= std::size_t(app::shown_length) ? task->title
                                                                          : app::shown_text(task->title).toStdString();
        view.widget.push_back(widget::Task { std::move(title),
            goal ? std::optional<std::string>(goal->color) : std::nullopt, task->completed_at.has_value() });
    }
    const bool shows_today = in.shown_day == in.today;
    const auto shown_list = shows_today ? today_list : day_list(load, in.shown_day);
    for (const auto* task : shown_list)
        view.tasks.push_back(task_record(*task, in.today, tables));
    view.tasks.append(previews(load, in, tables, in.shown_day));

    const auto done_today = static_cast<std::size_t>(std::count_if(
        today_list.begin(), today_list.end(), [](const auto* task) { return task->completed_at.has_value(); }));
    view.task_count = clamp_int(static_cast<std::int64_t>(shown_list.size()));
    if (shows_today)
        view.done_count = clamp_int(static_cast<std::int64_t>(done_today));
    else if (in.shown_day > in.today)
        view.done_count = clamp_int(std::count_if(
            shown_list.begin(), shown_list.end(), [](const auto* task) { return task->completed_at.has_value(); }));
    else
        view.done_count = view.task_count;
    view.shown_day = date(in.shown_day, in.today);
    if (shows_today)
        view.planned = planned(load, in, tables);

    // Focus: the running task, else today's first open task.
    const models::Task* running = nullptr;
    if (load.running)
        if (const auto* task = tables.task(load.running->task_id); task && !task->deleted)
            running = task;
    const models::Task* focus = running;
    if (!focus && done_today < today_list.size())
        focus = today_list[done_today];
    view.has_focus = focus != nullptr;
    view.running = running != nullptr;
    if (running)
        view.running_title = running->title;
    if (focus) {
        view.focus = task_record(*focus, in.today, tables);
        view.clock.task = focus->id;
    }

    // The shown day's bars: every entry that overlaps the day, the running one too when it began before the
    // loaded entries. Its time counts on the day it started.
    const Timestamp from = app::day_start(in.shown_day, in.tz);
    const Timestamp to = app::day_start(app::add_days(in.shown_day, 1), in.tz);
    std::vector<const models::Entry*> shown;
    if (load.running && load.running->started_at < entries_start(in))
        shown.push_back(&*load.running);
    for (const auto& entry : load.entries)
        shown.push_back(&entry);
    for (const auto* entry : shown) {
        const bool started_here = entry->started_at >= from && entry->started_at < to;
        if (!started_here && (entry->started_at >= to || entry->ended_at.value_or(in.now) <= from))
            continue;
        if (running && entry->id == load.running->id)
            view.clock.running_block = view.clock.blocks.size();
        view.clock.blocks.push_back(block(*entry, from, to, in, tables));
        if (!started_here)
            continue;
        if (shows_today && !entry->ended_at)
            continue; // the tick adds the running time
        view.clock.worked
            = ui::add_spans(view.clock.worked, tracked_seconds(entry->started_at, entry->ended_at.value_or(in.now)));
    }
    view.clock.counts_running = running && load.running->started_at >= from && load.running->started_at < to;

    view.calendar = calendar(load, in);
    view.days = plan_rows(load, in, tables);
    view.week = std::move(stats.week);
    view.month = std::move(stats.month);
    view.year = std::move(stats.year);

    view.clock.day = in.today;
    if (running)
        view.clock.started = load.running->started_at;
    view.clock.today = shows_today;
    return view;
}

std::int64_t base(std::span<const models::Entry> entries) {
    std::int64_t seconds = 0;
    for (const auto& entry : entries)
        if (entry.ended_at)
            seconds = ui::add_spans(seconds, tracked_seconds(entry.started_at, *entry.ended_at));
    return seconds;
}

Tick tick(const Clock& clock, Timestamp now, bool seconds, const date::time_zone* tz) {
    const std::int64_t running = clock.started ? tracked_seconds(*clock.started, now) : 0;
    Tick result;
    result.elapsed = ui::add_spans(clock.base, running);
    if (clock.started)
        result.title = ui::clock_text(ui::TimeSpan::of(result.elapsed), seconds).toStdString();
    result.worked_minutes
        = (clock.today && clock.counts_running ? ui::add_spans(clock.worked, running) : clock.worked) / 60;
    const float hours = app::local_hours(now, tz);
    result.now_hours = clock.today ? hours : -1.0f;
    result.blocks = clock.blocks;
    // The running entry's bar grows; it is not always the last one (a range completed meanwhile may start later).
    if (clock.today && clock.started && clock.running_block && *clock.running_block < result.blocks.size())
        result.blocks[*clock.running_block].end = hours;
    return result;
}

bool stale(const Clock& clock, Timestamp now, const date::time_zone* tz) {
    return app::local_day(now, tz) != clock.day;
}

std::chrono::milliseconds tick_delay(const Clock& clock, Timestamp now) {
    std::int64_t fraction = shared::parts(now).nanosecond;
    if (clock.started) {
        // The sub-second part of the running clock; a start in the future has none.
        if (*clock.started > now)
            fraction = 0;
        else if ((fraction -= shared::parts(*clock.started).nanosecond) < 0)
            fraction += nanos_per_second;
    }
    const std::int64_t ms = std::min<std::int64_t>(fraction / 1'000'000, 999);
    return std::chrono::milliseconds(1010 - ms);
}

} // namespace refresh
