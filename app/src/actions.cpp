/*
 * Carries out the user's changes to tasks, time entries, goals and routines on the database. The
 * functions share a pattern: read the row, change a copy and write it back, returning the first
 * error met; an id with no readable row mostly counts as success with nothing done. Order in a
 * list is kept in position numbers, so actions that place or move something read the list,
 * rearrange it and have it renumbered. Reads and writes are ordered on purpose, because a list
 * read before a save differs from one read after it. Nothing is rolled back here when a later
 * write fails.
 */
#include "app/src/actions.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/dates.h"
#include "app/src/markdown.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/task.h"
#include "app/src/renumber.h"
#include "app/src/today.h"
#include "shared/clock.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <limits>

namespace actions {

namespace {

using database::Error;
using database::Result;
namespace statements = database::statements;
namespace manager = database::manager;

// Broken UTF-8 does not fail but turns into U+FFFD, which is what makes the comparison in
// as_given() work.
QString decoded(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// White space of Unicode removed at both ends; the texts come from the views and are valid UTF-8.
std::string trim(std::string_view text) {
    return decoded(text).trimmed().toStdString();
}

// Whether an editor's text is the stored one as the editor was given it: the views read stored texts through
// UTF-16, where each broken UTF-8 sequence shows as U+FFFD.
bool as_given(std::string_view stored, std::string_view edited) {
    // A stored byte that is not valid UTF-8 comes back from the editor as the three bytes of
    // U+FFFD. The bytes then differ but both decode alike, so the text counts as untouched.
    return stored == edited || decoded(stored) == decoded(edited);
}

// The text to store for an editor's field: the stored bytes themselves while the field shows them as they were
// given (not rewritten in their UTF-16 form, nor trimmed), else the field's text trimmed.
std::string edited_text(std::string stored, std::string_view edited) {
    // A stored " Milk " handed back unchanged keeps its blanks, while " Milk 2 " is stored as
    // "Milk 2".
    return as_given(stored, edited) ? std::move(stored) : trim(edited);
}

// A day moved by whole days, none when the result leaves the representable days: storage reads back no other.
std::optional<shared::Day> shift(shared::Day day, std::int64_t days) {
    static const auto first = date::sys_days(shared::first_year / date::January / 1).time_since_epoch().count();
    static const auto last = date::sys_days(shared::last_year / date::December / 31).time_since_epoch().count();
    // Added in 64 bits so that a huge offset cannot wrap round into the valid range before it is
    // tested. 31 January 2024 plus 30 gives 1 March 2024.
    const std::int64_t count = std::int64_t { date::sys_days(day).time_since_epoch().count() } + days;
    if (!day.ok() || count < first || count > last)
        return std::nullopt;
    // The narrowing to int loses nothing, as the count lies between the first and the last day
    // here.
    return shared::Day { date::sys_days(date::days(static_cast<int>(count))) };
}

// Tells no due day (an empty value) from an impossible one (an error). A negative offset is
// accepted, so a due day may lie in the past, unlike the day in target_day().
Result<std::optional<shared::Day>> due_day(const Draft& draft, shared::Day today) {
    if (!draft.due_offset)
        return std::optional<shared::Day> {};
    auto due = shift(today, *draft.due_offset);
    if (!due)
        return Error { "Date out of range" };
    return due;
}

// The day a task goes to: none for a day in the past; an error for one beyond the calendar.
Result<std::optional<shared::Day>> target_day(shared::Day today, int offset) {
    // The callers read the empty value differently: add() uses today instead, edit() leaves the
    // task on its day.
    if (offset < 0)
        return std::optional<shared::Day> {};
    auto day = shift(today, offset);
    if (!day)
        return Error { "Date out of range" };
    return day;
}

// 1 + the highest of `positions`, or 0 without any; a stored maximum does not wrap around.
std::int32_t after(std::optional<std::int32_t> highest) {
    // Highest position 4 gives 5. At the 32-bit maximum the new item shares the highest position
    // instead of jumping to the front with a negative one.
    if (!highest)
        return 0;
    return *highest == std::numeric_limits<std::int32_t>::max() ? *highest : *highest + 1;
}

// Changed goals are written through here, so that the time stamp and the dirty mark cannot be
// forgotten by an action.
Result<void> save_goal(database::Connection& db, models::Goal goal) {
    goal.updated_at = shared::now();
    goal.dirty = true;
    if (auto replaced = statements::goal_replace(db, goal); !replaced)
        return replaced.error();
    return {};
}

// One line of a routine's stored variants as the views list them, with the line break that ends it ("" for the
// last line).
struct StoredLine {
    std::string_view text;
    std::string_view end;
};

// The lines of `Routine::variant_lines`, each with its line break: a CR LF counts as one break, as it does there.
std::vector<StoredLine> stored_lines(std::string_view variants) {
    // "a\r\nb" gives "a" with "\r\n" and "b" with no break. A break at the very end adds no empty
    // line after it. The views point into `variants`, which must stay unchanged while they are
    // used.
    std::vector<StoredLine> lines;
    while (!variants.empty()) {
        const std::size_t end = variants.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({ variants, {} });
            break;
        }
        const std::size_t length = end > 0 && variants[end - 1] == '\r' ? end - 1 : end;
        lines.push_back({ variants.substr(0, length), variants.substr(length, end + 1 - length) });
        variants.remove_prefix(end + 1);
    }
    return lines;
}

// Sets the title and the variants from the routine editor as `Routine::set` does, except that a text the editor
// hands back as it was given keeps its stored bytes: the title, and each variant (matched in order, so variants
// added, removed or edited around it leave it as it is) with the line break that ended it. Only an edited or new
// variant is trimmed; blank ones are dropped. The variants text stays whole when every line comes back.
void set_edited(models::Routine& routine, std::string_view title, const std::vector<std::string>& variants) {
    // These views refer to routine.variants, so that text may be replaced only at the end, after
    // the new one has been joined.
    const auto lines = stored_lines(routine.variants);
    std::string joined;
    std::string_view line_break;
    std::size_t next = 0;
    std::size_t given = 0;
    for (const auto& variant : variants) {
        // The search starts after the last match, so two equal variants are matched to two
        // different lines and order is kept. With stored a, b, c and a, x, c handed back, a and c
        // match and x counts as edited.
        const auto match = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end(),
            [&](const StoredLine& line) { return as_given(line.text, variant); });
        const bool untouched = match != lines.end();
        std::string edited;
        if (untouched) {
            next = static_cast<std::size_t>(match - lines.begin()) + 1;
            ++given;
        } else {
            edited = trim(variant);
        }
        const std::string_view text = untouched ? match->text : std::string_view(edited);
        // Applies to stored blank lines too, once the text has to be rebuilt.
        if (trim(text).empty())
            continue;
        // The break of the previous kept variant is added only when another follows, so the text
        // gets no trailing break. A former last line had none and gets "\n".
        if (!joined.empty())
            joined += line_break;
        joined += text;
        line_break = untouched && !match->end.empty() ? match->end : std::string_view("\n");
    }
    routine.title = edited_text(std::move(routine.title), title);
    // Both counts are needed: an added or edited variant makes `given` smaller than the editor's
    // list, a removed one makes it smaller than the stored lines.
    if (given != variants.size() || given != lines.size())
        routine.variants = std::move(joined);
}

// `from` must be a valid index, which the callers check. `to` counts places after the removal and
// is cut to the end of the list: moving index 0 of A, B, C, D to 2 gives B, C, A, D.
template <class T> void move_within(std::vector<T>& list, std::size_t from, std::size_t to) {
    T item = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    const auto at = std::min(to, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

} // namespace

// Has no error to report, so a past offset and a day beyond the calendar both come back as none.
std::optional<shared::Day> coming(shared::Day today, int offset) {
    if (offset < 0)
        return std::nullopt;
    return shift(today, offset);
}

std::int16_t weekday_of(std::int16_t weekdays) {
    // The lowest set bit is the weekday: binary 10100 gives 2. The added bit 6 stops the count
    // there, so an empty set gives 6 and not 16.
    return static_cast<std::int16_t>(std::countr_zero(static_cast<std::uint16_t>(weekdays | 0x40)));
}

// Rows 0 to 6 are the weekdays, and monthly and yearly routines have a row of their own. The other
// kinds follow their bits: weekdays of binary 101 stand on rows 0 and 2. The row is checked before
// the shift, which would be undefined for a negative count.
bool stands_on(const models::Routine& routine, int row) {
    switch (routine.repeat) {
    case models::daily:
        return row >= 0 && row <= 6;
    case models::monthly:
        return row == monthly_row;
    case models::yearly:
        return row == yearly_row;
    default:
        return row >= 0 && row <= 6 && (static_cast<std::uint16_t>(routine.weekdays) >> row & 1U) != 0;
    }
}

// Rows come in ascending order, so routine_save() can compare two results directly. The loop
// relies on yearly_row being the highest row.
std::vector<int> rows(const models::Routine& routine) {
    std::vector<int> result;
    for (int row = 0; row <= yearly_row; ++row) {
        if (stands_on(routine, row))
            result.push_back(row);
    }
    return result;
}

// Turns two minutes of the day into a finished stretch of time. Minutes run from 0 to 1439; 540 to
// 600 means 9:00 to 10:00 and is refused at 9:30, as it has not ended yet.
std::optional<std::pair<shared::Timestamp, shared::Timestamp>> range(
    shared::Day today, int from_minute, int to_minute, shared::Timestamp now, const date::time_zone* tz) {
    constexpr int last_minute = 24 * 60 - 1;
    if (from_minute < 0 || from_minute > last_minute || to_minute < 0 || to_minute > last_minute)
        return std::nullopt;
    const auto start = app::local_time(today, std::chrono::minutes(from_minute), tz);
    const auto end = app::local_time(today, std::chrono::minutes(to_minute), tz);
    // The order is tested on real times instead of minutes, so a clock change between the two is
    // taken into account. An empty stretch is refused, one that ends exactly now is accepted.
    if (!start || !end || *start >= *end || *end > now)
        return std::nullopt;
    return std::pair(*start, *end);
}

// Without a task id it ends whatever entry is running; with one, an entry of another task goes on.
// Nothing to stop counts as success, so callers can call it without asking first.
Result<void> stop(database::Connection& db, const std::optional<std::string>& task_id) {
    auto running = manager::entries::running(db);
    if (!running)
        return running.error();
    if (!*running || (task_id && (*running)->task_id != *task_id))
        return {};
    auto entry = std::move(**running);
    entry.ended_at = shared::now();
    return manager::entries::save(db, std::move(entry));
}

// `at` is the moment of completion, which for a past range is its end and not the present. A task
// from a routine also moves that routine to its next variant; if the routine is gone, the task is
// completed all the same.
Result<void> complete(database::Connection& db, std::string_view task_id, shared::Timestamp at) {
    auto found = database::required(statements::task_query(db, task_id));
    if (!found)
        return found.error();
    auto task = std::move(*found);
    task.completed_at = at;
    if (task.routine_id) {
        auto routine = statements::routine_query(db, *task.routine_id);
        if (!routine)
            return routine.error();
        if (*routine) {
            auto advanced = std::move(**routine);
            // The counter grows without bound; past the 32-bit range it wraps, and its use is modulo.
            advanced.next_variant = static_cast<std::int32_t>(static_cast<std::uint32_t>(advanced.next_variant) + 1U);
            // Saved before the task, so an error here leaves the task open.
            if (auto saved = manager::routines::save(db, std::move(advanced)); !saved)
                return saved.error();
        }
    }
    return manager::tasks::save(db, std::move(task));
}

Result<void> renumber(database::Connection& db, std::vector<models::Routine> routines) {
    return app::renumber(std::move(routines),
        [&](models::Routine routine) { return manager::routines::save(db, std::move(routine)); });
}

// Returns the id of the new task. Both days are checked before anything is written, so a date out
// of range leaves the database as it was.
Result<std::string> add(database::Connection& db, const Draft& draft, int day_offset, bool top, shared::Day today) {
    auto target = target_day(today, day_offset);
    if (!target)
        return target.error();
    auto due = due_day(draft, today);
    if (!due)
        return due.error();

    auto task = models::Task::make(draft.goal_id, trim(draft.title), target->value_or(today));
    task.description = trim(draft.description);
    task.due = *due;
    task.due_early = draft.due_early;

    // Read before the task is saved, so the list does not hold it yet and the insertion below
    // cannot make it appear twice.
    auto list = today::open(db, task.day);
    if (!list)
        return list.error();
    list->insert(top ? list->begin() : list->end(), task);
    if (auto saved = manager::tasks::save(db, task); !saved)
        return saved.error();
    // Gives the day its final order, with the new task first or last. The position it was saved
    // with a moment ago is provisional.
    if (auto numbered = today::renumber(db, std::move(*list)); !numbered)
        return numbered.error();
    return task.id;
}

// Stores the editor's fields and, for an open task, a change of day. The former day is renumbered;
// on the new day the task goes to the end.
Result<void> edit(database::Connection& db, const Draft& draft, int day_offset, shared::Day today) {
    auto target = target_day(today, day_offset);
    if (!target)
        return target.error();
    auto due = due_day(draft, today);
    if (!due)
        return due.error();

    auto found = statements::task_query(db, draft.id);
    if (!found)
        return found.error();
    if (!*found)
        return {};
    auto task = std::move(**found);
    task.title = edited_text(std::move(task.title), draft.title);
    task.description = edited_text(std::move(task.description), draft.description);
    task.goal_id = draft.goal_id;
    // Compared before task.due is overwritten below. An edit of the title alone must leave
    // due_moved as it is.
    if (*due != task.due || draft.due_early != task.due_early) {
        // A changed due day may be placed as due again.
        task.due_moved = false;
        task.due_early = draft.due_early;
    }
    task.due = *due;

    // Three cases stay in place: no target day, the same day, or a completed task, which keeps its
    // day even if the editor names another.
    if (!*target || **target == task.day || task.completed_at)
        return manager::tasks::save(db, std::move(task));

    // Read before the save, so its size is the number of open tasks already there: with three, at
    // positions 0 to 2, the task gets position 3.
    auto arriving = today::open(db, **target);
    if (!arriving)
        return arriving.error();
    const auto former = task.day;
    task.day = **target;
    task.position = static_cast<std::int32_t>(arriving->size());
    if (auto saved = manager::tasks::save(db, std::move(task)); !saved)
        return saved.error();
    // Read after the save, so the task is no longer in it and renumbering closes the gap it left.
    auto left = today::open(db, former);
    if (!left)
        return left.error();
    return today::renumber(db, std::move(*left));
}

// Returns the new description for the caller to show. None means that nothing was written, either
// because there is no readable task or because markdown::check gave no text for `n`.
Result<std::optional<std::string>> check(database::Connection& db, std::string_view task_id, std::size_t n) {
    // Only the text is read and written: a long one is the bulk of the row.
    auto found = statements::readable_task_description_query(db, task_id);
    if (!found)
        return found.error();
    if (!*found)
        return std::optional<std::string>();
    auto text = markdown::check(**found, n);
    if (!text)
        return std::optional<std::string>();
    if (auto saved = manager::tasks::save_description(db, task_id, *text); !saved)
        return saved.error();
    return text;
}

// The row stays and is marked as deleted. A running entry of this task is stopped first, so that
// no time goes on counting for it; an entry of another task is left running.
Result<void> remove(database::Connection& db, std::string_view task_id) {
    auto found = statements::task_query(db, task_id);
    if (!found)
        return found.error();
    if (!*found)
        return {};
    auto task = std::move(**found);
    if (auto stopped = stop(db, task.id); !stopped)
        return stopped.error();
    task.deleted = true;
    return manager::tasks::save(db, std::move(task));
}

Result<void> move_task(database::Connection& db, shared::Day day, std::size_t from, std::size_t to) {
    auto tasks = statements::tasks_between_query(db, day, day);
    if (!tasks)
        return tasks.error();
    today::sort(*tasks);
    // The indices cover the whole day, and the arithmetic relies on today::sort putting completed
    // tasks first. With two completed and three open, a move from 4 to 2 becomes 2 to 0 among the
    // open ones. Moves that touch the completed part are ignored.
    const auto completed = static_cast<std::size_t>(std::count_if(
        tasks->begin(), tasks->end(), [](const models::Task& task) { return task.completed_at.has_value(); }));
    if (from < completed || from >= tasks->size() || to < completed)
        return {};
    std::vector<models::Task> open(std::make_move_iterator(tasks->begin() + static_cast<std::ptrdiff_t>(completed)),
        std::make_move_iterator(tasks->end()));
    move_within(open, from - completed, to - completed);
    return today::renumber(db, std::move(open));
}

// Looks for the task before stopping anything, so a missing one leaves a running entry untouched.
// The entry is ended before the task is completed.
Result<void> done(database::Connection& db, std::string_view focus_task_id) {
    // A row that is there but does not decode counts as gone.
    auto found = statements::task_query(db, focus_task_id);
    if (!found)
        return found.error();
    if (!*found)
        return {};
    if (auto stopped = stop(db, std::string(focus_task_id)); !stopped)
        return stopped.error();
    return complete(db, focus_task_id, shared::now());
}

// A running entry is stopped whichever task it belongs to, and nothing new starts then; a second
// call is needed to start the focused task.
Result<void> toggle(database::Connection& db, std::string_view focus_task_id) {
    auto running = manager::entries::running(db);
    if (!running)
        return running.error();
    if (*running)
        return stop(db, std::nullopt);
    auto entry = models::Entry::start(std::string(focus_task_id));
    entry.started_at = shared::now();
    return manager::entries::save(db, std::move(entry));
}

// Records a past stretch of work and completes the task at its end. A running entry of the same
// task is stopped first, one of another task goes on.
Result<void> complete_range(
    database::Connection& db, std::string_view task_id, shared::Timestamp start, shared::Timestamp end) {
    // A dialog may still name a task that a sync has just replaced: no entry for a task that is not there or
    // does not decode.
    auto found = statements::task_query(db, task_id);
    if (!found)
        return found.error();
    if (!*found)
        return {};
    if (auto stopped = stop(db, std::string(task_id)); !stopped)
        return stopped.error();
    auto entry = models::Entry::start(std::string(task_id));
    entry.started_at = start;
    entry.ended_at = end;
    if (auto saved = manager::entries::save(db, std::move(entry)); !saved)
        return saved.error();
    return complete(db, task_id, end);
}

// An empty id creates a goal, another id changes that goal. Both ways meet at the texts and the
// colour, and a goal just made has empty texts to compare with.
Result<void> goal_save(database::Connection& db, std::string_view id, std::string_view name,
    std::string_view description, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    models::Goal goal;
    if (!id.empty()) {
        auto found = statements::goal_query(db, id);
        if (!found)
            return found.error();
        if (!*found)
            return {};
        goal = std::move(**found);
    } else {
        auto goals = statements::goals_query(db);
        if (!goals)
            return goals.error();
        // The number of goals not archived is the place after the last of them: with three active
        // and two archived, the new goal gets position 3.
        const auto active
            = std::count_if(goals->begin(), goals->end(), [](const models::Goal& goal) { return !goal.archived; });
        goal = models::Goal::make({}, {}, static_cast<std::int32_t>(active));
    }
    goal.name = edited_text(std::move(goal.name), name);
    goal.description = edited_text(std::move(goal.description), description);
    // Seven characters and the closing zero: 255, 128, 0 gives "#ff8000".
    char color[8];
    std::snprintf(color, sizeof color, "#%02x%02x%02x", unsigned { red }, unsigned { green }, unsigned { blue });
    goal.color = color;
    return save_goal(db, std::move(goal));
}

// Moves a goal within its own group, active or archived. The indices count the full list, which
// must have the active goals first.
Result<void> goal_move(database::Connection& db, std::size_t from, std::size_t to) {
    auto goals = statements::goals_query(db);
    if (!goals)
        return goals.error();
    if (from >= goals->size())
        return {};
    const bool archived = (*goals)[from].archived;
    const auto first_archived = static_cast<std::size_t>(std::distance(goals->begin(),
        std::find_if(goals->begin(), goals->end(), [](const models::Goal& goal) { return goal.archived; })));
    const std::size_t group_start = archived ? first_archived : 0;
    // Keeps the subtraction below from wrapping, as the indices are unsigned. With three active
    // goals, an archived one moved from 4 to 3 goes from 1 to 0 in its group. An active goal aimed
    // past its group is placed at the end of it.
    if (to < group_start)
        return {};
    std::vector<models::Goal> group;
    for (auto& goal : *goals) {
        if (goal.archived == archived)
            group.push_back(std::move(goal));
    }
    move_within(group, from - group_start, to - group_start);
    return app::renumber(std::move(group), [&](models::Goal goal) { return save_goal(db, std::move(goal)); });
}

// Works both ways: an archived goal comes back to the active ones. The group it leaves keeps its
// numbers, as a gap does not change the order.
Result<void> goal_archive(database::Connection& db, std::string_view id) {
    auto found = statements::goal_query(db, id);
    if (!found)
        return found.error();
    if (!*found)
        return {};
    auto goal = std::move(**found);
    goal.archived = !goal.archived;
    auto goals = statements::goals_query(db);
    if (!goals)
        return goals.error();
    // The flag has already been flipped, so this looks through the group the goal is joining. The
    // goal itself is left out; it goes last there.
    std::optional<std::int32_t> highest;
    for (const auto& other : *goals) {
        if (other.archived == goal.archived && other.id != goal.id)
            highest = std::max(highest.value_or(other.position), other.position);
    }
    goal.position = after(highest);
    return save_goal(db, std::move(goal));
}

// An empty id creates a routine. An existing one keeps its position unless the rows it stands on
// change, so that renaming it does not move it.
Result<void> routine_save(database::Connection& db, std::string_view id, std::string_view title, std::int16_t repeat,
    std::int16_t weekdays, shared::Day anchor, std::string_view goal_id, const std::vector<std::string>& variants) {
    auto listed = statements::routines_query(db);
    if (!listed)
        return listed.error();
    const bool created = id.empty();
    models::Routine routine;
    if (!created) {
        auto found = statements::routine_query(db, id);
        if (!found)
            return found.error();
        if (!*found)
            return {};
        routine = std::move(**found);
    } else {
        routine = models::Routine::make(std::string(goal_id), 0, title, variants, 0);
    }
    // Taken before the new repeat and weekdays are set, as the comparison further down needs the
    // old rows.
    const auto before = rows(routine);
    if (created)
        routine.set(title, variants);
    else
        set_edited(routine, title, variants);
    routine.goal_id = std::string(goal_id);
    routine.repeat = repeat;
    routine.weekdays = weekdays;
    routine.weekday = weekday_of(weekdays);
    // These kinds need a day to count from; for the others the stored day is cleared, so no old
    // anchor remains after a change of repeat.
    const bool anchored = repeat == models::every_two_weeks || repeat == models::monthly || repeat == models::yearly;
    routine.day = anchored ? std::optional(anchor) : std::nullopt;
    const auto now_on = rows(routine);
    if (created || now_on != before) {
        // One position serves in every row the routine stands on, so it must be above those of all
        // routines sharing a row with it. On rows 0 and 2, with others at 4 and 7 there, it gets
        // 8.
        std::optional<std::int32_t> highest;
        for (const auto& other : *listed) {
            if (other.id == routine.id)
                continue;
            if (std::any_of(now_on.begin(), now_on.end(), [&](int row) { return stands_on(other, row); }))
                highest = std::max(highest.value_or(other.position), other.position);
        }
        routine.position = after(highest);
    }
    return manager::routines::save(db, std::move(routine));
}

// Moves a routine within a row, or from one weekday to another, which also changes its weekdays.
// An index or a target row that does not fit is ignored without an error.
Result<void> routine_move(database::Connection& db, int from_row, std::size_t from_index, int to_row,
    std::size_t to_index, shared::Day today) {
    auto listed = statements::routines_query(db);
    if (!listed)
        return listed.error();
    std::vector<models::Routine> row;
    for (auto& routine : *listed) {
        if (stands_on(routine, from_row))
            row.push_back(std::move(routine));
    }
    if (from_index >= row.size())
        return {};

    // In A, B, C, dropping A in front of C arrives as index 2. With A taken out that place is 1,
    // which gives B, A, C.
    if (to_row == from_row) {
        // The target index counts the places before the removal.
        move_within(row, from_index, from_index < to_index ? to_index - 1 : to_index);
        return renumber(db, std::move(row));
    }

    auto moved = row[from_index];
    const bool weekly = moved.repeat == models::weekly || moved.repeat == models::every_two_weeks;
    // Daily, monthly and yearly routines have no weekday to exchange. A row the routine already
    // stands on is refused too, since two of its days would merge into one.
    if (!weekly || to_row < 0 || to_row > 6 || stands_on(moved, to_row))
        return {};
    row.erase(row.begin() + static_cast<std::ptrdiff_t>(from_index));

    // Swaps one day and keeps the rest: binary 101 moved from row 0 to row 3 becomes 1100.
    const auto bits = static_cast<std::uint16_t>(moved.weekdays);
    moved.weekdays = static_cast<std::int16_t>((bits & ~(1U << from_row)) | (1U << to_row));
    moved.weekday = weekday_of(moved.weekdays);
    // A two-week rhythm keeps its anchor, or starts from today if it had none. A weekly one needs
    // no anchor.
    if (moved.repeat == models::every_two_weeks)
        moved.day = moved.day.value_or(today);
    else
        moved.day.reset();
    if (auto saved = manager::routines::save(db, moved); !saved)
        return saved.error();
    if (auto numbered = renumber(db, std::move(row)); !numbered)
        return numbered.error();

    // Read again because renumbering the old row may have changed routines that also stand on the
    // target row, and because that row's routines were moved out of the first list.
    auto again = manager::routines::list(db);
    if (!again)
        return again.error();
    std::vector<models::Routine> target;
    for (auto& routine : *again) {
        if (routine.id != moved.id && stands_on(routine, to_row))
            target.push_back(std::move(routine));
    }
    // No correction by one as within a row: the moved routine was not in this list, so the index
    // already fits.
    const auto at = std::min(to_index, target.size());
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    return renumber(db, std::move(target));
}

// The row is kept and marked as deleted. A routine that is already gone counts as removed.
Result<void> routine_remove(database::Connection& db, std::string_view id) {
    auto found = statements::routine_query(db, id);
    if (!found)
        return found.error();
    if (!*found)
        return {};
    auto routine = std::move(**found);
    routine.deleted = true;
    return manager::routines::save(db, std::move(routine));
}

} // namespace actions
