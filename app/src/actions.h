#pragma once

// The transaction bodies of the actions that change tasks, entries, goals and routines. Each runs inside the
// caller's transaction and takes plain values the App has already converted from the views: ids as text,
// day offsets from today, list indexes as unsigned (a negative index from a view arrives as a huge value and
// so lies out of range). An id that finds no row changes nothing: a view may still show a row that a sync
// has just replaced.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/routine.h"
#include "shared/values.h"

#include <cstddef>
#include <cstdint>
#include <date/tz.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace actions {

// The fields of a task that the task editor and the quick add hand over.
struct Draft {
    std::string id;
    std::string goal_id;
    std::string title;
    std::string description;
    std::optional<int> due_offset; // days from today; none without a due day
    bool due_early = false;
};

// Plan rows: 0 Monday … 6 Sunday, then the monthly and the yearly row.
inline constexpr int monthly_row = 7;
inline constexpr int yearly_row = 8;

// `today` moved by `offset` days when that is not before today, else none.
std::optional<shared::Day> coming(shared::Day today, int offset);

// The weekday that stands for a set of weekdays: its lowest day from Monday to Saturday, else Sunday.
std::int16_t weekday_of(std::int16_t weekdays);

// Whether a routine is listed on a plan row; the Plan view's rows use the same rule.
bool stands_on(const models::Routine& routine, int row);

// The plan rows a routine is listed on, in row order.
std::vector<int> rows(const models::Routine& routine);

// The UTC span of a time range given as minutes after local midnight of `today`: none when a minute lies
// outside 0..1439 or does not exist locally, when the span is empty or reversed, or when it ends after `now`.
// A local time that occurs twice takes its earlier instant.
std::optional<std::pair<shared::Timestamp, shared::Timestamp>> range(
    shared::Day today, int from_minute, int to_minute, shared::Timestamp now, const date::time_zone* tz);

// Ends the running entry when it belongs to `task_id`, or whichever runs when no id is given.
database::Result<void> stop(database::Connection& db, const std::optional<std::string>& task_id);

// Completes a task at `at` and advances its routine's variant.
database::Result<void> complete(database::Connection& db, std::string_view task_id, shared::Timestamp at);

// Gives each routine its index as position, saving only the routines whose position changes.
database::Result<void> renumber(database::Connection& db, std::vector<models::Routine> routines);

// Adds a task at the top or the end of its day's open tasks (a day in the past adds to today); the new id.
database::Result<std::string> add(
    database::Connection& db, const Draft& draft, int day_offset, bool top, shared::Day today);

// Changes a task's texts, goal, due day and, for an open task and a day not in the past, its day.
database::Result<void> edit(database::Connection& db, const Draft& draft, int day_offset, shared::Day today);

// Toggles check box `n` of a task's description; the new description when it was written.
database::Result<std::optional<std::string>> check(database::Connection& db, std::string_view task_id, std::size_t n);

// Marks a task deleted after ending its running entry.
database::Result<void> remove(database::Connection& db, std::string_view task_id);

// Moves an open task of `day`'s list from row `from` to row `to` (rows of `today::sort`).
database::Result<void> move_task(database::Connection& db, shared::Day day, std::size_t from, std::size_t to);

// Ends the focus task's entry and completes it now.
database::Result<void> done(database::Connection& db, std::string_view focus_task_id);

// Pauses whatever entry runs, or starts one for the focus task when none runs.
database::Result<void> toggle(database::Connection& db, std::string_view focus_task_id);

// Stores a finished entry for a range checked by `range` and completes the task at its end.
database::Result<void> complete_range(
    database::Connection& db, std::string_view task_id, shared::Timestamp start, shared::Timestamp end);

// Creates (empty id) or changes a goal; the colour becomes "#rrggbb".
database::Result<void> goal_save(database::Connection& db, std::string_view id, std::string_view name,
    std::string_view description, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Moves a goal within its group (active or archived) of the goal list.
database::Result<void> goal_move(database::Connection& db, std::size_t from, std::size_t to);

// Moves a goal between the active and the archived group, last in the group it joins.
database::Result<void> goal_archive(database::Connection& db, std::string_view id);

// Creates (empty id) or changes a routine; `anchor` is kept for the repeat rules that need one.
database::Result<void> routine_save(database::Connection& db, std::string_view id, std::string_view title,
    std::int16_t repeat, std::int16_t weekdays, shared::Day anchor, std::string_view goal_id,
    const std::vector<std::string>& variants);

// Reorders a routine within a plan row, or moves a weekly or two-weekly routine to another weekday row.
database::Result<void> routine_move(database::Connection& db, int from_row, std::size_t from_index, int to_row,
    std::size_t to_index, shared::Day today);

// Marks a routine deleted; its tasks stay.
database::Result<void> routine_remove(database::Connection& db, std::string_view id);

} // namespace actions
