/*
 * Builds the SQL for goals, tasks, entries, routines and preferences, runs it on a Connection and
 * converts between result rows and model structs. A read spells a column array into a SELECT,
 * binds its parameters by position and hands the rows to `readable` or `from_row`, which take the
 * columns strictly in the array's order. A write goes the other way: `values` lists the columns a
 * model has, and the statement text and its parameters are both built from that list. The read
 * queries are function-local statics cached under their name, so one name must stand for one SQL
 * text. Database errors go back to the caller, while a row that does not decode is left out of a
 * result list.
 */
#include "app/src/database/statements.h"

#include <array>
#include <initializer_list>
#include <string>

namespace database {

namespace {

// The order is a contract with `from_row<models::Goal>`, which reads by position: a column added,
// removed or moved here needs the same change there, or later fields take their neighbour's value.
constexpr std::array<std::string_view, 9> goal_columns { "id", "name", "description", "color", "position", "archived",
    "updated_at", "deleted", "dirty" };
// Read by position in `from_row<models::Task>`. `readable_task_description_query` also relies on
// that decoder using up exactly these columns, because it reads one more after them.
constexpr std::array<std::string_view, 14> task_columns { "id", "goal_id", "routine_id", "title", "description", "day",
    "due", "due_early", "due_moved", "position", "completed_at", "updated_at", "deleted", "dirty" };
constexpr std::array<std::string_view, 7> entry_columns { "id", "task_id", "started_at", "ended_at", "updated_at",
    "deleted", "dirty" };
// `repeat`, `weekdays` and `day` come last here, and `from_row<models::Routine>` reads them last
// as well.
constexpr std::array<std::string_view, 13> routine_columns { "id", "goal_id", "title", "weekday", "variants",
    "next_variant", "position", "updated_at", "deleted", "dirty", "repeat", "weekdays", "day" };

// "SELECT t.c1, t.c2, … FROM t" followed by `tail`.
template <std::size_t N>
std::string select(std::string_view table, const std::array<std::string_view, N>& columns, std::string_view tail) {
    // For the goals this gives "SELECT goals.id, goals.name, … FROM goals" plus the tail. The tail
    // has to bring its own leading space. The `table.` prefix matters beyond clarity: `reading`
    // finds a column by that full spelling.
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            sql += ", ";
        sql.append(table).append(".").append(columns[i]);
    }
    sql.append(" FROM ").append(table).append(tail);
    return sql;
}

// `sql` with its first `column` read as `as`.
std::string reading(std::string sql, std::string_view column, std::string_view as) {
    // The select list stands before the tail, so the first match is the selected column and a
    // later mention in WHERE or ORDER BY stays as it was. The column must occur in `sql`:
    // otherwise `find` gives `npos` and `replace` throws `std::out_of_range`.
    sql.replace(sql.find(column), column.size(), as);
    return sql;
}

// The name of a column `table.name`.
std::string_view name_of(std::string_view column) {
    // "tasks.title" has its dot at 5, so the name starts at 6: "title". Without a dot, `npos + 1`
    // wraps to 0 and the whole text comes back.
    return column.substr(column.find('.') + 1);
}

// Takes one parameter, the deleted flag. False is stored as 0, so ascending `archived` lists the
// goals in use before the archived ones, each group by position.
constexpr std::string_view goals_tail = " WHERE (goals.deleted = ?) ORDER BY goals.archived, goals.position";
// The id breaks ties, so routines that share a position keep a stable order from one load to the
// next.
constexpr std::string_view routines_tail = " WHERE (routines.deleted = ?) ORDER BY routines.position, routines.id";

// "{verb} INTO t (c1, …) VALUES (?, …)" over the columns that are present.
std::string insert(std::string_view verb, std::string_view table, const Columns& columns) {
    // Columns `id` and `name` with the verb REPLACE give "REPLACE INTO goals (id, name) VALUES (?,
    // ?)". An optional value that is absent has no entry in `columns`, so the text changes with it
    // and the database fills in that column's default.
    std::string names;
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            names += ", ";
            marks += ", ";
        }
        names += columns[i].first;
        marks += '?';
    }
    std::string sql(verb);
    sql.append(" INTO ").append(table).append(" (").append(names).append(") VALUES (").append(marks).append(")");
    return sql;
}

// Keeps the order of the columns, which is the order of the marks that `insert` wrote. The list is
// taken by value so that its texts can be moved out.
std::vector<Value> parameters(Columns columns) {
    std::vector<Value> result;
    // The one extra place is for the dirty flag that `upsert` appends.
    result.reserve(columns.size() + 1);
    for (auto& column : columns)
        result.push_back(std::move(column.second));
    return result;
}

// Collects the rows that decode. One that does not is passed over and the statement goes on, so a
// single bad row cannot hide the others; an error comes back only when the statement itself fails.
template <class T>
Result<std::vector<T>> load_all(Connection& db, const Query& query, const std::vector<Value>& values) {
    std::vector<T> rows;
    auto loaded = db.load(query, values, [&](Row& row) -> Result<void> {
        if (auto record = readable<T>(db, row))
            rows.push_back(std::move(*record));
        return {};
    });
    if (!loaded)
        return loaded.error();
    return rows;
}

// The first row that decodes; the statement stops there.
template <class T>
Result<std::optional<T>> load_first(Connection& db, const Query& query, const std::vector<Value>& values) {
    // Stays empty when no row matches and also when none of the matching rows decodes; a caller
    // cannot tell the two apart from the result.
    std::optional<T> first;
    auto loaded = db.load(query, values, [&](Row& row) -> Result<bool> {
        first = readable<T>(db, row);
        // False stops the statement, so this asks for another row for as long as nothing has
        // decoded.
        return !first;
    });
    if (!loaded)
        return loaded.error();
    return first;
}

// The query of one row by id, for each table.
template <class T> const Query& by_id();
// Each specialisation builds its text once, at first use. The marks are the id and then the limit,
// and both `load_by_id` and `unreadable` bind them in that order.
template <> const Query& by_id<models::Goal>() {
    static const Query query { "goal_query", select("goals", goal_columns, " WHERE (goals.id = ?) LIMIT ?") };
    return query;
}
template <> const Query& by_id<models::Task>() {
    static const Query query { "task_query", select("tasks", task_columns, " WHERE (tasks.id = ?) LIMIT ?") };
    return query;
}
template <> const Query& by_id<models::Entry>() {
    static const Query query { "entry_query", select("entries", entry_columns, " WHERE (entries.id = ?) LIMIT ?") };
    return query;
}
template <> const Query& by_id<models::Routine>() {
    static const Query query { "routine_query",
        select("routines", routine_columns, " WHERE (routines.id = ?) LIMIT ?") };
    return query;
}

// With a limit of 1 there is no second row to fall back on: a stored row that does not decode
// gives an empty optional, just as a missing one does.
template <class T> Result<std::optional<T>> load_by_id(Connection& db, std::string_view id) {
    return load_first<T>(db, by_id<T>(), { value_of(std::string(id)), value_of(std::int64_t { 1 }) });
}

// The first of the ids that is not a UUID, as the reason its row does not decode.
std::optional<Error> not_uuid(std::initializer_list<const std::string*> ids) {
    // A null pointer stands for an optional id that is absent and passes the check. An id of "abc"
    // gives "Invalid UUID abc", and the ids after it are not looked at.
    for (const auto* id : ids)
        if (id && !shared::is_uuid(*id))
            return Error { "Invalid UUID " + *id };
    return std::nullopt;
}

// The SQL text is built from `columns` before `parameters` moves the values out of them, so the
// two steps must keep this order. The text is the cache key because absent optional values change
// it under the same name.
Result<std::int64_t> replace(Connection& db, std::string_view name, std::string_view table, Columns columns) {
    const Query query { name, insert("REPLACE", table, columns), Cache::text };
    return db.execute(query, parameters(std::move(columns)));
}

// Inserts a received row, or overwrites a stored one that is older and clears its dirty flag. Cached under its
// text like the replaces: a pull runs it once per received row, and preparing it anew for each row made a large
// pull about seven times slower.
Result<std::int64_t> upsert(Connection& db, std::string_view name, std::string_view table, Columns columns,
    std::initializer_list<std::string_view> updated) {
    // For the goals this becomes "INSERT INTO goals (…) VALUES (…) ON CONFLICT (id) DO UPDATE SET
    // name = excluded.name, …, dirty = ? WHERE (goals.updated_at < excluded.updated_at)".
    // `excluded` is the row that the insert would have stored; a column left out of the insert has
    // its default there.
    std::string sql = insert("INSERT", table, columns) + " ON CONFLICT (id) DO UPDATE SET ";
    for (const auto column : updated)
        sql.append(column).append(" = excluded.").append(column).append(", ");
    // The loop can end each item with a comma because the dirty assignment always follows. The
    // comparison is strict: on equal times the stored row stays as it is, its dirty flag included.
    // A row that is new takes its dirty flag from the model instead.
    sql.append("dirty = ? WHERE (").append(table).append(".updated_at < excluded.updated_at)");
    auto values = parameters(std::move(columns));
    // The mark for `dirty` stands after all the marks in VALUES, so its value has to come last.
    values.push_back(value_of(false));
    return db.execute(Query { name, std::move(sql), Cache::text }, values);
}

// Clears the dirty flag only while the row still carries the given `updated_at`. A row changed
// since then has another time, matches nothing and stays dirty; the count is then 0.
Result<std::int64_t> clean_update(
    Connection& db, std::string_view name, std::string_view table, std::string_view id, shared::Timestamp updated_at) {
    std::string sql = "UPDATE ";
    sql.append(table).append(" SET dirty = ? WHERE ((").append(table).append(".id = ?) AND (");
    sql.append(table).append(".updated_at = ?))");
    // Cached like the upserts: a merge runs it once per pushed row.
    return db.execute(Query { name, std::move(sql), Cache::kind },
        { value_of(false), value_of(std::string(id)), value_of(updated_at) });
}

// Has no WHERE, so it marks the whole table, deleted rows included.
Result<std::int64_t> dirty_update(Connection& db, std::string_view name, std::string_view table) {
    return db.execute(
        Query { name, "UPDATE " + std::string(table) + " SET dirty = ?", Cache::none }, { value_of(true) });
}

// Reads the next column into `field`, or keeps the first error.
template <class T> bool read(Result<T> value, T& field, std::optional<Error>& error) {
    // Callers chain reads with `&&`, so after a failure the later columns are not even fetched and
    // the first error is the one reported. `T` is deduced from both the result and the field, so a
    // column reader must return exactly the field's type.
    if (error)
        return false;
    if (!value) {
        error = value.error();
        return false;
    }
    // Reached only with a good value: a failed read leaves the field as it was.
    field = std::move(*value);
    return true;
}

} // namespace

// Column values

Columns values(const models::Goal& goal) {
    // A goal has no optional fields, so its statements have the same text each time. Each value
    // travels with its column's name, so this order need not match the order used for decoding.
    return {
        { "id", value_of(goal.id) },
        { "name", value_of(goal.name) },
        { "description", value_of(goal.description) },
        { "color", value_of(goal.color) },
        { "position", value_of(goal.position) },
        { "archived", value_of(goal.archived) },
        { "updated_at", value_of(goal.updated_at) },
        { "deleted", value_of(goal.deleted) },
        { "dirty", value_of(goal.dirty) },
    };
}

// Leaves out `routine_id`, `due` and `completed_at` when they are empty. A task with none of them
// yields 11 of the 14 columns, and the three choices together allow 8 different texts, which is
// why the writes are cached by text.
Columns values(const models::Task& task) {
    Columns columns;
    columns.emplace_back("id", value_of(task.id));
    columns.emplace_back("goal_id", value_of(task.goal_id));
    if (task.routine_id)
        columns.emplace_back("routine_id", value_of(*task.routine_id));
    columns.emplace_back("title", value_of(task.title));
    columns.emplace_back("description", value_of(task.description));
    columns.emplace_back("day", value_of(task.day));
    if (task.due)
        columns.emplace_back("due", value_of(*task.due));
    columns.emplace_back("due_early", value_of(task.due_early));
    columns.emplace_back("due_moved", value_of(task.due_moved));
    columns.emplace_back("position", value_of(task.position));
    if (task.completed_at)
        columns.emplace_back("completed_at", value_of(*task.completed_at));
    columns.emplace_back("updated_at", value_of(task.updated_at));
    columns.emplace_back("deleted", value_of(task.deleted));
    columns.emplace_back("dirty", value_of(task.dirty));
    return columns;
}

// An entry that has not ended yields 6 columns instead of 7, without `ended_at`.
Columns values(const models::Entry& entry) {
    Columns columns;
    columns.emplace_back("id", value_of(entry.id));
    columns.emplace_back("task_id", value_of(entry.task_id));
    columns.emplace_back("started_at", value_of(entry.started_at));
    if (entry.ended_at)
        columns.emplace_back("ended_at", value_of(*entry.ended_at));
    columns.emplace_back("updated_at", value_of(entry.updated_at));
    columns.emplace_back("deleted", value_of(entry.deleted));
    columns.emplace_back("dirty", value_of(entry.dirty));
    return columns;
}

// Only `day` is optional here, so a routine yields 12 or 13 columns.
Columns values(const models::Routine& routine) {
    Columns columns;
    columns.emplace_back("id", value_of(routine.id));
    columns.emplace_back("goal_id", value_of(routine.goal_id));
    columns.emplace_back("title", value_of(routine.title));
    columns.emplace_back("weekday", value_of(routine.weekday));
    columns.emplace_back("variants", value_of(routine.variants));
    columns.emplace_back("next_variant", value_of(routine.next_variant));
    columns.emplace_back("position", value_of(routine.position));
    columns.emplace_back("updated_at", value_of(routine.updated_at));
    columns.emplace_back("deleted", value_of(routine.deleted));
    columns.emplace_back("dirty", value_of(routine.dirty));
    columns.emplace_back("repeat", value_of(routine.repeat));
    columns.emplace_back("weekdays", value_of(routine.weekdays));
    if (routine.day)
        columns.emplace_back("day", value_of(*routine.day));
    return columns;
}

// Row decoding

template <> Result<models::Goal> from_row(Row& row) {
    // The reads must follow `goal_columns` one for one, as each call takes the next column of the
    // row. The value of the chain is discarded because `error` already tells how it went.
    models::Goal goal;
    std::optional<Error> error;
    (void)(read(row.text(), goal.id, error) && read(row.text(), goal.name, error)
        && read(row.text(), goal.description, error) && read(row.text(), goal.color, error)
        && read(row.integer(), goal.position, error) && read(row.boolean(), goal.archived, error)
        && read(row.timestamp(), goal.updated_at, error) && read(row.boolean(), goal.deleted, error)
        && read(row.boolean(), goal.dirty, error));
    // The ids are checked after the columns, so a column that failed to read keeps its own error
    // rather than being reported as a bad id left empty.
    if (!error)
        error = not_uuid({ &goal.id });
    if (error)
        return *error;
    return goal;
}

// Follows `task_columns`. The three nullable columns use the optional readers; the required ones
// use the plain readers, so the field types and the columns agree.
template <> Result<models::Task> from_row(Row& row) {
    models::Task task;
    std::optional<Error> error;
    (void)(read(row.text(), task.id, error) && read(row.text(), task.goal_id, error)
        && read(row.optional_text(), task.routine_id, error) && read(row.text(), task.title, error)
        && read(row.text(), task.description, error) && read(row.day(), task.day, error)
        && read(row.optional_day(), task.due, error) && read(row.boolean(), task.due_early, error)
        && read(row.boolean(), task.due_moved, error) && read(row.integer(), task.position, error)
        && read(row.optional_timestamp(), task.completed_at, error) && read(row.timestamp(), task.updated_at, error)
        && read(row.boolean(), task.deleted, error) && read(row.boolean(), task.dirty, error));
    // A task without a routine passes a null pointer, which `not_uuid` skips. A routine id that is
    // present has to be a UUID like the other two, or the whole task does not decode.
    if (!error)
        error = not_uuid({ &task.id, &task.goal_id, task.routine_id ? &*task.routine_id : nullptr });
    if (error)
        return *error;
    return task;
}

// Follows `entry_columns`. An entry without an end decodes with an empty `ended_at`, which is how
// a running one looks.
template <> Result<models::Entry> from_row(Row& row) {
    models::Entry entry;
    std::optional<Error> error;
    (void)(read(row.text(), entry.id, error) && read(row.text(), entry.task_id, error)
        && read(row.timestamp(), entry.started_at, error) && read(row.optional_timestamp(), entry.ended_at, error)
        && read(row.timestamp(), entry.updated_at, error) && read(row.boolean(), entry.deleted, error)
        && read(row.boolean(), entry.dirty, error));
    if (!error)
        error = not_uuid({ &entry.id, &entry.task_id });
    if (error)
        return *error;
    return entry;
}

// Follows `routine_columns`. `weekday`, `repeat` and `weekdays` are read as 16-bit values, so a
// stored number beyond that range is cut rather than refused.
template <> Result<models::Routine> from_row(Row& row) {
    models::Routine routine;
    std::optional<Error> error;
    (void)(read(row.text(), routine.id, error) && read(row.text(), routine.goal_id, error)
        && read(row.text(), routine.title, error) && read(row.smallint(), routine.weekday, error)
        && read(row.text(), routine.variants, error) && read(row.integer(), routine.next_variant, error)
        && read(row.integer(), routine.position, error) && read(row.timestamp(), routine.updated_at, error)
        && read(row.boolean(), routine.deleted, error) && read(row.boolean(), routine.dirty, error)
        && read(row.smallint(), routine.repeat, error) && read(row.smallint(), routine.weekdays, error)
        && read(row.optional_day(), routine.day, error));
    if (!error)
        error = not_uuid({ &routine.id, &routine.goal_id });
    if (error)
        return *error;
    return routine;
}

// Tells a row that is stored but does not decode from one that is absent: for an unknown id the
// callback never runs and the answer stays false. `named` chooses `readable`, which is also given
// the connection, over the plain decoder, which sees only the row.
template <class T> Result<bool> unreadable(Connection& db, std::string_view id, bool named) {
    bool found = false;
    auto loaded = db.load(
        by_id<T>(), { value_of(std::string(id)), value_of(std::int64_t { 1 }) }, [&](Row& row) -> Result<void> {
            // A failed decode is the answer here, not a failure, so the callback still reports
            // success.
            found = named ? !readable<T>(db, row) : !from_row<T>(row);
            return {};
        });
    if (!loaded)
        return loaded.error();
    return found;
}

// The template's body is in this source file, so other sources can link only against the instances
// made here. A new model type needs its own line.
template Result<bool> unreadable<models::Goal>(Connection& db, std::string_view id, bool named);
template Result<bool> unreadable<models::Task>(Connection& db, std::string_view id, bool named);
template Result<bool> unreadable<models::Entry>(Connection& db, std::string_view id, bool named);
template Result<bool> unreadable<models::Routine>(Connection& db, std::string_view id, bool named);

namespace statements {

// Preferences

Result<std::optional<std::string>> preference_query(Connection& db, std::string_view key) {
    // An empty result means that the key is missing or that its value cannot be read; in the
    // second case the key is named through `skipped` and the caller carries on as if it were
    // unset.
    static const Query query { "preference_query",
        "SELECT preferences.value FROM preferences WHERE (preferences.key = ?) LIMIT ?" };
    std::optional<std::string> value;
    auto loaded
        = db.load(query, { value_of(std::string(key)), value_of(std::int64_t { 1 }) }, [&](Row& row) -> Result<void> {
              auto text = row.text();
              if (text)
                  value = std::move(*text);
              else
                  db.skipped("preferences", key, text.error());
              return {};
          });
    if (!loaded)
        return loaded.error();
    return value;
}

Result<std::int64_t> preference_replace(Connection& db, std::string_view key, std::string_view value) {
    static const Query query { "preference_replace", "REPLACE INTO preferences (key, value) VALUES (?, ?)" };
    return db.execute(query, { value_of(std::string(key)), value_of(std::string(value)) });
}

Result<std::int64_t> preference_delete(Connection& db, std::string_view key) {
    // The count is 0 when the key was not there, which is not an error.
    static const Query query { "preference_delete", "DELETE FROM preferences WHERE (preferences.key = ?)" };
    return db.execute(query, { value_of(std::string(key)) });
}

// Goals

Result<std::optional<models::Goal>> goal_query(Connection& db, std::string_view id) {
    return load_by_id<models::Goal>(db, id);
}

Result<std::vector<models::Goal>> goals_query(Connection& db) {
    static const Query query { "goals_query", select("goals", goal_columns, goals_tail) };
    return load_all<models::Goal>(db, query, { value_of(false) });
}

Result<std::vector<models::Goal>> shown_goals_query(Connection& db, std::int64_t name_length) {
    // The cut puts a mark into the select list, ahead of the one in WHERE, so the length is bound
    // first and the deleted flag second. With a length of 80 a longer name arrives as its first 80
    // characters; writing such a goal back would shorten the stored name.
    static const Query query { "shown_goals_query",
        reading(select("goals", goal_columns, goals_tail), "goals.name", text_cut("goals.name", "?")) };
    return load_all<models::Goal>(db, query, { value_of(name_length), value_of(false) });
}

Result<std::vector<models::Goal>> dirty_goals_query(Connection& db) {
    // Does not filter on `deleted`, so goals deleted but still dirty are included.
    static const Query query { "dirty_goals_query", select("goals", goal_columns, " WHERE (goals.dirty = ?)") };
    return load_all<models::Goal>(db, query, { value_of(true) });
}

Result<std::int64_t> goal_replace(Connection& db, const models::Goal& goal) {
    return replace(db, "goal_replace", "goals", values(goal));
}

// The list leaves out `id`, the conflict key, and `dirty`, which `upsert` sets itself. Any other
// column missing from it would keep its old value when a newer row arrives.
Result<std::int64_t> goal_upsert(Connection& db, const models::Goal& goal) {
    return upsert(db, "goal_upsert", "goals", values(goal),
        { "name", "description", "color", "position", "archived", "updated_at", "deleted" });
}

Result<std::int64_t> goal_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at) {
    return clean_update(db, "goal_clean_update", "goals", id, updated_at);
}

Result<std::int64_t> goals_dirty_update(Connection& db) {
    return dirty_update(db, "goals_dirty_update", "goals");
}

// Tasks

Result<std::optional<models::Task>> task_query(Connection& db, std::string_view id) {
    return load_by_id<models::Task>(db, id);
}

// "tasks.title" becomes "iif(typeof(tasks.title) = 'text', '', tasks.title) AS title". Only a text
// turns into the empty string; a NULL or another type passes through, so a row with a wrong type
// there still fails to decode as it would in a full read.
std::string text_left_out(std::string_view column) {
    std::string sql = "iif(typeof(";
    sql.append(column).append(") = 'text', '', ").append(column).append(") AS ").append(name_of(column));
    return sql;
}

// `substr` counts from 1. `length` goes into the SQL as it is: a number, or "?" for a parameter
// that must then be bound before those of the tail.
std::string text_cut(std::string_view column, std::string_view length) {
    std::string sql = "substr(";
    sql.append(column).append(", 1, ").append(length).append(") AS ").append(name_of(column));
    return sql;
}

// The number and order of the columns stay those of `task_columns`, so the usual decoder works.
// The tasks come back with an empty title and description: `task_texts_query` reads the texts, and
// storing such a task whole would erase them.
std::string task_select_without_text(std::string_view tail) {
    return reading(reading(select("tasks", task_columns, tail), "tasks.title", text_left_out("tasks.title")),
        "tasks.description", text_left_out("tasks.description"));
}

// No filter and no order: deleted and completed tasks come too.
Result<std::vector<models::Task>> all_tasks_query(Connection& db) {
    static const Query query { "all_tasks_query", select("tasks", task_columns, "") };
    return load_all<models::Task>(db, query, {});
}

Result<std::vector<models::Task>> dirty_tasks_query(Connection& db) {
    static const Query query { "dirty_tasks_query", select("tasks", task_columns, " WHERE (tasks.dirty = ?)") };
    return load_all<models::Task>(db, query, { value_of(true) });
}

// Lists open tasks planned after today whose due day is near and was not moved. With today the
// 10th, a task planned for the 12th and due on the 11th is listed, one due on the 12th is not. A
// task without a due day drops out, since a comparison with NULL is not true. `due_early` is not
// tested here, so a task due tomorrow comes back whether or not it is set.
Result<std::vector<models::Task>> due_tasks_after_query(Connection& db, shared::Day today) {
    // The hundreds of tasks planned ahead are filtered here rather than decoded; a due day one early counts the
    // day before.
    static const Query query { "due_tasks_after_query",
        task_select_without_text(" WHERE (((tasks.deleted = ?) AND (tasks.completed_at IS NULL)) AND (tasks.day > ?)"
                                 " AND (tasks.due <= ?) AND (tasks.due_moved = ?))"
                                 " ORDER BY tasks.day, tasks.position") };
    // `sys_days` is a plain count of days, so the step carries over month and year ends: 31
    // January gives 1 February.
    const shared::Day tomorrow { date::sys_days(today) + date::days(1) };
    return load_all<models::Task>(db, query, { value_of(false), value_of(today), value_of(tomorrow), value_of(false) });
}

// Strictly before: tasks of `today` itself are left to `open_tasks_on_query`, so the two lists do
// not overlap.
Result<std::vector<models::Task>> open_tasks_before_query(Connection& db, shared::Day today) {
    static const Query query { "open_tasks_before_query",
        task_select_without_text(" WHERE (((tasks.deleted = ?) AND (tasks.completed_at IS NULL)) AND (tasks.day < ?))"
                                 " ORDER BY tasks.day, tasks.position") };
    return load_all<models::Task>(db, query, { value_of(false), value_of(today) });
}

Result<std::vector<models::Task>> open_tasks_on_query(Connection& db, shared::Day day) {
    static const Query query { "open_tasks_on_query",
        task_select_without_text(" WHERE (((tasks.deleted = ?) AND (tasks.completed_at IS NULL)) AND (tasks.day = ?))"
                                 " ORDER BY tasks.position") };
    return load_all<models::Task>(db, query, { value_of(false), value_of(day) });
}

// An unknown id is not an error: the callback does not run and `texts` comes back as it was
// created. The loop visits title and then description because each `text()` call takes the next
// column, in the order of the SELECT.
Result<TaskTexts> task_texts_query(Connection& db, std::string_view id) {
    static const Query query { "task_texts_query",
        "SELECT tasks.title, tasks.description FROM tasks WHERE (tasks.id = ?)" };
    TaskTexts texts;
    auto loaded = db.load(query, { value_of(std::string(id)) }, [&](Row& row) -> Result<void> {
        // A text that does not read leaves the task's own, as a row that does not decode is never listed.
        for (auto* text : { &texts.title, &texts.description })
            if (auto value = row.text())
                *text = std::move(*value);
        return {};
    });
    if (!loaded)
        return loaded.error();
    return texts;
}

Result<std::optional<std::string>> readable_task_description_query(Connection& db, std::string_view id) {
    // The other columns decode without the text; the text is read once, after them.
    static const Query query { "readable_task_description_query", [] {
                                  std::string sql = task_select_without_text(" WHERE (tasks.id = ?) LIMIT ?");
                                  // The real description goes in just before " FROM tasks" and so
                                  // becomes the 15th column. The decoder uses up the first 14, in
                                  // which the texts are blanked, and leaves the row standing at
                                  // this one.
                                  sql.insert(sql.find(" FROM tasks"), ", tasks.description");
                                  return sql;
                              }() };
    std::optional<std::string> text;
    auto loaded
        = db.load(query, { value_of(std::string(id)), value_of(std::int64_t { 1 }) }, [&](Row& row) -> Result<void> {
              // A task that does not decode gives an empty result, like an unknown id. Once it has
              // decoded, a description that cannot be read is returned as an error instead.
              if (!readable<models::Task>(db, row))
                  return {};
              auto value = row.text();
              if (!value)
                  return value.error();
              text = std::move(*value);
              return {};
          });
    if (!loaded)
        return loaded.error();
    return text;
}

// BETWEEN includes both ends, so the same day twice means that one day, and a `first` later than
// `last` finds nothing. Completed tasks are included, with their full texts.
Result<std::vector<models::Task>> tasks_between_query(Connection& db, shared::Day first, shared::Day last) {
    static const Query query { "tasks_between_query",
        select("tasks", task_columns,
            " WHERE ((tasks.deleted = ?) AND (tasks.day BETWEEN ? AND ?)) ORDER BY tasks.day, tasks.position") };
    return load_all<models::Task>(db, query, { value_of(false), value_of(first), value_of(last) });
}

// Counts in the database without decoding, so a row that the list queries would pass over still
// counts.
Result<std::int64_t> open_routine_tasks_count_query(Connection& db, std::string_view routine_id) {
    static const Query query { "open_routine_tasks_count_query",
        "SELECT COUNT(*) FROM tasks WHERE (((tasks.deleted = ?) AND (tasks.completed_at IS NULL))"
        " AND (tasks.routine_id = ?))" };
    return db.number(query, { value_of(false), value_of(std::string(routine_id)) });
}

// EXISTS always yields one row, 0 or 1. The task is not decoded and `deleted` is not tested, so a
// deleted or unreadable task exists as well.
Result<bool> task_exists_query(Connection& db, std::string_view id) {
    static const Query query { "task_exists_query",
        "SELECT EXISTS (SELECT id, goal_id, routine_id, title, day, position, completed_at, updated_at, deleted,"
        " dirty, description, due, due_early, due_moved FROM tasks WHERE (tasks.id = ?))" };
    bool exists = false;
    auto loaded = db.load(query, { value_of(std::string(id)) }, [&](Row& row) -> Result<void> {
        auto value = row.boolean();
        if (!value)
            return value.error();
        exists = *value;
        return {};
    });
    if (!loaded)
        return loaded.error();
    return exists;
}

Result<std::int64_t> task_replace(Connection& db, const models::Task& task) {
    return replace(db, "task_replace", "tasks", values(task));
}

// `routine_id`, `due` and `completed_at` are listed even though the insert may leave them out.
// `excluded` then holds the column's default, so a newer task without a due day does not keep the
// old one.
Result<std::int64_t> task_upsert(Connection& db, const models::Task& task) {
    return upsert(db, "task_upsert", "tasks", values(task),
        { "goal_id", "routine_id", "title", "description", "day", "due", "due_early", "due_moved", "position",
            "completed_at", "updated_at", "deleted" });
}

Result<std::int64_t> task_description_update(
    Connection& db, std::string_view id, std::string& description, shared::Timestamp updated_at, bool dirty) {
    // An UPDATE keeps the row where it is: a record of the same size is overwritten in place, so only the pages
    // whose bytes differ reach the log, where a replace deletes and writes again every page of a long text.
    const Query query { "task_description_update",
        "UPDATE tasks SET description = ?, updated_at = ?, dirty = ? WHERE (tasks.id = ?)", Cache::none };
    // In the order of the marks: description, time, dirty flag, id. The description must stay
    // first, as it is taken back from the front below. Until then the caller's string is not to be
    // relied on.
    std::vector<Value> values { std::move(description), value_of(updated_at), value_of(dirty),
        value_of(std::string(id)) };
    auto done = db.execute(query, values);
    // Bound texts have to stay in place while the statement runs, so the move back comes after
    // `execute`. It happens on failure too, so the caller has its text again either way.
    description = std::move(std::get<std::string>(values.front()));
    return done;
}

Result<std::int64_t> task_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at) {
    return clean_update(db, "task_clean_update", "tasks", id, updated_at);
}

Result<std::int64_t> tasks_dirty_update(Connection& db) {
    return dirty_update(db, "tasks_dirty_update", "tasks");
}

// Entries

Result<std::vector<models::Entry>> dirty_entries_query(Connection& db) {
    static const Query query { "dirty_entries_query", select("entries", entry_columns, " WHERE (entries.dirty = ?)") };
    return load_all<models::Entry>(db, query, { value_of(true) });
}

Result<std::vector<models::Entry>> task_entries_query(Connection& db, std::string_view task_id) {
    static const Query query { "task_entries_query",
        select("entries", entry_columns, " WHERE ((entries.deleted = ?) AND (entries.task_id = ?))") };
    return load_all<models::Entry>(db, query, { value_of(false), value_of(std::string(task_id)) });
}

// An entry that starts exactly at `since` is included. The start alone decides: one that began
// earlier and reaches past `since` is not returned.
Result<std::vector<models::Entry>> entries_since_query(Connection& db, shared::Timestamp since) {
    static const Query query { "entries_since_query",
        select("entries", entry_columns,
            " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?)) ORDER BY entries.started_at") };
    return load_all<models::Entry>(db, query, { value_of(false), value_of(since) });
}

Result<std::optional<models::Entry>> running_entry_query(Connection& db) {
    // No LIMIT: when the latest running entry does not decode, the one before it runs. The later row wins on
    // equal starts. The entries_running index holds only the entries without an end, so finding that none runs
    // reads no other row.
    static const Query query { "running_entry_query",
        select("entries", entry_columns,
            " WHERE ((entries.deleted = ?) AND (entries.ended_at IS NULL))"
            " ORDER BY entries.started_at DESC, entries.rowid DESC") };
    // The newest start comes first, so `load_first` stops at the latest entry that decodes. An
    // empty result means that nothing readable is running.
    return load_first<models::Entry>(db, query, { value_of(false) });
}

Result<std::int64_t> entry_replace(Connection& db, const models::Entry& entry) {
    return replace(db, "entry_replace", "entries", values(entry));
}

// `ended_at` is listed for the same reason as the optional columns of a task: a newer entry
// without an end must not keep the stored end.
Result<std::int64_t> entry_upsert(Connection& db, const models::Entry& entry) {
    return upsert(
        db, "entry_upsert", "entries", values(entry), { "task_id", "started_at", "ended_at", "updated_at", "deleted" });
}

Result<std::int64_t> entry_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at) {
    return clean_update(db, "entry_clean_update", "entries", id, updated_at);
}

Result<std::int64_t> entries_dirty_update(Connection& db) {
    return dirty_update(db, "entries_dirty_update", "entries");
}

// Routines

Result<std::optional<models::Routine>> routine_query(Connection& db, std::string_view id) {
    return load_by_id<models::Routine>(db, id);
}

Result<std::vector<models::Routine>> routines_query(Connection& db) {
    static const Query query { "routines_query", select("routines", routine_columns, routines_tail) };
    return load_all<models::Routine>(db, query, { value_of(false) });
}

// As with the goals, the length's mark comes before the deleted flag. The title may be cut, so
// these routines are not fit to be written back whole.
Result<std::vector<models::Routine>> shown_routines_query(Connection& db, std::int64_t title_length) {
    static const Query query { "shown_routines_query",
        reading(
            select("routines", routine_columns, routines_tail), "routines.title", text_cut("routines.title", "?")) };
    return load_all<models::Routine>(db, query, { value_of(title_length), value_of(false) });
}

// Blanking the title adds no mark, unlike cutting it, so the deleted flag is the only parameter.
Result<std::vector<models::Routine>> routines_without_title_query(Connection& db) {
    static const Query query { "routines_without_title_query",
        reading(
            select("routines", routine_columns, routines_tail), "routines.title", text_left_out("routines.title")) };
    return load_all<models::Routine>(db, query, { value_of(false) });
}

Result<std::vector<models::Routine>> dirty_routines_query(Connection& db) {
    static const Query query { "dirty_routines_query",
        select("routines", routine_columns, " WHERE (routines.dirty = ?)") };
    return load_all<models::Routine>(db, query, { value_of(true) });
}

Result<std::int64_t> routine_replace(Connection& db, const models::Routine& routine) {
    return replace(db, "routine_replace", "routines", values(routine));
}

// The order of this list is free, since each column is assigned by name. `day` is the one that may
// be missing from the insert.
Result<std::int64_t> routine_upsert(Connection& db, const models::Routine& routine) {
    return upsert(db, "routine_upsert", "routines", values(routine),
        { "goal_id", "title", "weekday", "repeat", "weekdays", "day", "variants", "next_variant", "position",
            "updated_at", "deleted" });
}

Result<std::int64_t> routine_clean_update(Connection& db, std::string_view id, shared::Timestamp updated_at) {
    return clean_update(db, "routine_clean_update", "routines", id, updated_at);
}

Result<std::int64_t> routines_dirty_update(Connection& db) {
    return dirty_update(db, "routines_dirty_update", "routines");
}

} // namespace statements

} // namespace database
