#pragma once

// The catalogue of statements over the five tables, each named as the program names it, with the row
// decoding and column values of the stored records. Every function runs inside its caller's transaction.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/routine.h"
#include "app/src/models/task.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace database {

// Column names with their values for an insert or a replace; absent optional values are left out, so the
// column takes its default (NULL).
using Columns = std::vector<std::pair<std::string_view, Value>>;

Columns values(const models::Goal& goal);
Columns values(const models::Task& task);
Columns values(const models::Entry& entry);
Columns values(const models::Routine& routine);

// The table that holds each stored record.
template <class T> constexpr std::string_view table_of = "";
template <> inline constexpr std::string_view table_of<models::Goal> = "goals";
template <> inline constexpr std::string_view table_of<models::Task> = "tasks";
template <> inline constexpr std::string_view table_of<models::Entry> = "entries";
template <> inline constexpr std::string_view table_of<models::Routine> = "routines";

// Decodes one row whose select list is the record's columns in record order. A row decodes when every column
// reads by its type (a representable day or time, an integer in an integer column, no NULL where the record
// has no absent value) and every id is a UUID; any weekday reads, as a value that no rule turns into a day.
template <class T> Result<T> from_row(Row& row);
template <> Result<models::Goal> from_row(Row& row);
template <> Result<models::Task> from_row(Row& row);
template <> Result<models::Entry> from_row(Row& row);
template <> Result<models::Routine> from_row(Row& row);

// One row as a record, or none when it does not decode: such a row is left out of what the caller reads,
// stays as it is in the file, and is named once on standard error with its table and id.
template <class T> std::optional<T> readable(Connection& db, Row& row) {
    auto record = from_row<T>(row);
    if (record)
        return std::move(*record);
    db.skipped(table_of<T>, row.raw_text(0), record.error());
    return std::nullopt;
}

// Whether a row with this id is stored but does not decode (and so is named, unless `named` is false).
template <class T> Result<bool> unreadable(Connection& db, std::string_view id, bool named = true);

// The value of a row that must exist, or "Record not found".
template <class T> Result<T> required(Result<std::optional<T>> found) {
    if (!found)
        return found.error();
    if (!*found)
        return Error { "Record not found" };
    return std::move(**found);
}

namespace statements {

// Preferences: a row whose value is NULL counts as not set (and is named).
Result<std::optional<std::string>> preference_query(Connection& db, std::string_view key);
Result<std::int64_t> preference_replace(Connection& db, std::string_view key, std::string_view value);
Result<std::int64_t> preference_delete(Connection& db, std::string_view key);

// Goals
Result<std::optional<models::Goal>> goal_query(Connection& db, std::string_view id);
// The list and dirty-rows queries leave out the rows that do not decode; a query by id finds none for such a row.
Result<std::vector<models::Goal>> goals_query(Connection& db); // active before archived, then by position
// The same with each name cut to its first `name_length` characters: for the views, which show no more of it.
Result<std::vector<models::Goal>> shown_goals_query(Connection& db, std::int64_t name_length);
Result<std::vector<models::Goal>> dirty_goals_query(Connection& db);
Result<std::int64_t> goal_replace(Connection& db, const models::Goal& goal);
Result<std::int64_t> goal_upsert(Connection& db, const models::Goal& goal);
Result<std::int64_t> goal_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at);
Result<std::int64_t> goals_dirty_update(Connection& db);

// Tasks
Result<std::optional<models::Task>> task_query(Connection& db, std::string_view id);
Result<std::vector<models::Task>> all_tasks_query(Connection& db);
Result<std::vector<models::Task>> dirty_tasks_query(Connection& db);
// Open tasks without their texts (title and description read as ""): of the days after `today` that may be due by
// it (a due day not moved and not later than the day after), before it, and of one day by position. A caller that
// saves one of them takes its texts from `task_texts_query` first.
Result<std::vector<models::Task>> due_tasks_after_query(Connection& db, shared::Day today);
Result<std::vector<models::Task>> open_tasks_before_query(Connection& db, shared::Day today);
Result<std::vector<models::Task>> open_tasks_on_query(Connection& db, shared::Day day);
// The stored title and description of a task; each none when no row has the id or it does not read as a text.
struct TaskTexts {
    std::optional<std::string> title;
    std::optional<std::string> description;
};
Result<TaskTexts> task_texts_query(Connection& db, std::string_view id);
// The stored description of a task whose row decodes as `task_query` decodes it; none otherwise.
Result<std::optional<std::string>> readable_task_description_query(Connection& db, std::string_view id);
Result<std::vector<models::Task>> tasks_between_query(Connection& db, shared::Day first, shared::Day last);
Result<std::int64_t> open_routine_tasks_count_query(Connection& db, std::string_view routine_id);
Result<bool> task_exists_query(Connection& db, std::string_view id);
// "SELECT" of the task columns in record order with a text title and description read as "" (any other value as
// stored, so a row decodes as it would whole), followed by `tail`: for readers that need a task's other fields, not
// its texts. A title of megabytes is then not even read.
std::string task_select_without_text(std::string_view tail);
// A column (`table.name`) read as "" where it holds a text (any other value as stored, so a row decodes as it
// would whole), under its own name: as that select reads the title and description.
std::string text_left_out(std::string_view column);
// A text column (`table.name`) cut to its first `length` characters (a number or a parameter), under its own name.
std::string text_cut(std::string_view column, std::string_view length);
Result<std::int64_t> task_replace(Connection& db, const models::Task& task);
Result<std::int64_t> task_upsert(Connection& db, const models::Task& task);
// Writes a task's description, `updated_at` and `dirty`, leaving its other columns as stored. `description` is
// bound without a copy and handed back unchanged.
Result<std::int64_t> task_description_update(
    Connection& db, std::string_view id, std::string& description, shared::Timestamp updated_at, bool dirty);
Result<std::int64_t> task_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at);
Result<std::int64_t> tasks_dirty_update(Connection& db);

// Entries
Result<std::vector<models::Entry>> dirty_entries_query(Connection& db);
Result<std::vector<models::Entry>> task_entries_query(Connection& db, std::string_view task_id);
Result<std::vector<models::Entry>> entries_since_query(Connection& db, shared::Timestamp since);
Result<std::optional<models::Entry>> running_entry_query(Connection& db); // the latest readable one
Result<std::int64_t> entry_replace(Connection& db, const models::Entry& entry);
Result<std::int64_t> entry_upsert(Connection& db, const models::Entry& entry);
Result<std::int64_t> entry_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at);
Result<std::int64_t> entries_dirty_update(Connection& db);

// Routines
Result<std::optional<models::Routine>> routine_query(Connection& db, std::string_view id);
Result<std::vector<models::Routine>> routines_query(Connection& db); // by position, then id
// The same with each title cut to its first `title_length` characters: for the views, which show no more of it.
Result<std::vector<models::Routine>> shown_routines_query(Connection& db, std::int64_t title_length);
// The same with a text title read as "" (any other value as stored, so a row decodes as it would whole): for
// readers that need a routine's other fields, not its title.
Result<std::vector<models::Routine>> routines_without_title_query(Connection& db);
Result<std::vector<models::Routine>> dirty_routines_query(Connection& db);
Result<std::int64_t> routine_replace(Connection& db, const models::Routine& routine);
Result<std::int64_t> routine_upsert(Connection& db, const models::Routine& routine);
Result<std::int64_t> routine_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at);
Result<std::int64_t> routines_dirty_update(Connection& db);

} // namespace statements

} // namespace database
