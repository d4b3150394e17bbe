#include "app/src/refresh_queries.h"

#include "app/src/database/statements.h"
#include "app/src/shown_text.h"
#include "shared/json_codec.h"

#include <algorithm>
#include <string>

namespace refresh::queries {

namespace {

using database::Query;
using database::Result;
using database::value_of;

// The task columns in record order, then the rowid. With `text`, the title's first `app::read_length` characters,
// which show as the whole title does (a title of megabytes is not copied whole), and the description, except that
// the first parameters (`skipping`) name the rows whose description is read as "" all the same: their texts are
// kept, and their rows were not written since (a kept row's description is a text, so it decodes alike). Without
// `text`, a text title and description are read as "".
std::string select(std::string_view tail, bool text = true) {
    std::string sql = "SELECT tasks.id, tasks.goal_id, tasks.routine_id, ";
    using database::statements::text_left_out;
    if (text)
        sql.append(database::statements::text_cut("tasks.title", std::to_string(app::read_length)))
            .append(", iif(tasks.rowid BETWEEN ? AND ? AND tasks.rowid IN (SELECT value FROM json_each(?)), '',"
                    " tasks.description) AS description");
    else
        sql.append(text_left_out("tasks.title")).append(", ").append(text_left_out("tasks.description"));
    sql.append(", tasks.day, tasks.due, tasks.due_early, tasks.due_moved, tasks.position, tasks.completed_at,"
               " tasks.updated_at, tasks.deleted, tasks.dirty, tasks.rowid FROM tasks");
    sql.append(tail);
    return sql;
}

// The values of `select`'s first parameters for the rows in `skipped`: their bounds, a test that passes over
// nearly every row at once, then their list.
std::vector<database::Value> skipping(const std::vector<std::int64_t>& skipped) {
    std::string list = "[";
    for (const auto rowid : skipped) {
        if (list.size() > 1)
            list += ',';
        list += std::to_string(rowid);
    }
    list += ']';
    // No row lies between 1 and 0.
    std::int64_t low = 1;
    std::int64_t high = 0;
    if (!skipped.empty()) {
        const auto [least, most] = std::minmax_element(skipped.begin(), skipped.end());
        low = *least;
        high = *most;
    }
    return { value_of(low), value_of(high), value_of(std::move(list)) };
}

Result<std::vector<Row>> rows(
    database::Connection& db, const Query& query, const std::vector<database::Value>& values) {
    std::vector<Row> found;
    auto loaded = db.load(query, values, [&](database::Row& row) -> Result<void> {
        auto task = database::readable<models::Task>(db, row);
        if (!task)
            return {};
        auto rowid = row.bigint();
        if (!rowid)
            return rowid.error();
        found.emplace_back(*rowid, std::move(*task));
        return {};
    });
    if (!loaded)
        return loaded.error();
    return found;
}

} // namespace

Result<std::vector<Row>> tasks_between(
    database::Connection& db, shared::Day first, shared::Day last, const std::vector<std::int64_t>& skipped) {
    static const Query query { "refresh_tasks_between_query",
        select(" WHERE ((tasks.deleted = ?) AND (tasks.day BETWEEN ? AND ?))") };
    auto values = skipping(skipped);
    values.insert(values.end(), { value_of(false), value_of(first), value_of(last) });
    return rows(db, query, values);
}

Result<std::vector<Row>> tasks_between_without_text(database::Connection& db, shared::Day first, shared::Day last) {
    static const Query query { "refresh_tasks_between_without_text_query",
        select(" WHERE ((tasks.deleted = ?) AND (tasks.day BETWEEN ? AND ?))", false) };
    return rows(db, query, { value_of(false), value_of(first), value_of(last) });
}

Result<std::vector<Row>> tasks_after(
    database::Connection& db, shared::Day day, const std::vector<std::int64_t>& skipped) {
    static const Query query { "refresh_tasks_after_query",
        select(" WHERE ((tasks.deleted = ?) AND (tasks.day > ?))") };
    auto values = skipping(skipped);
    values.insert(values.end(), { value_of(false), value_of(day) });
    return rows(db, query, values);
}

Result<std::vector<Row>> open_routine_tasks(database::Connection& db) {
    static const Query query { "refresh_open_routine_tasks_query",
        select(" WHERE (((tasks.routine_id IS NOT NULL) AND (tasks.completed_at IS NULL)) AND (tasks.deleted = ?))",
            false) };
    return rows(db, query, { value_of(false) });
}

Result<std::vector<models::Entry>> entries_between(
    database::Connection& db, shared::Timestamp from, shared::Timestamp to) {
    static const Query query { "refresh_entries_between_query",
        "SELECT entries.id, entries.task_id, entries.started_at, entries.ended_at, entries.updated_at,"
        " entries.deleted, entries.dirty FROM entries"
        " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?) AND (entries.started_at < ?))"
        " ORDER BY entries.started_at" };
    std::vector<models::Entry> found;
    auto loaded
        = db.load(query, { value_of(false), value_of(from), value_of(to) }, [&](database::Row& row) -> Result<void> {
              if (auto entry = database::readable<models::Entry>(db, row))
                  found.push_back(std::move(*entry));
              return {};
          });
    if (!loaded)
        return loaded.error();
    return found;
}

Result<std::vector<Row>> tasks(
    database::Connection& db, const std::vector<std::string>& ids, const std::vector<std::int64_t>& skipped) {
    // One statement over a JSON array of the ids: hundreds of single lookups cost more in their binding and
    // stepping than in the search by the key.
    static const Query query { "refresh_tasks_query", select(" WHERE (tasks.id IN (SELECT value FROM json_each(?)))") };
    std::string list = "[";
    for (const auto& id : ids) {
        if (list.size() > 1)
            list += ',';
        shared::json_codec::write_string(list, id);
    }
    list += ']';
    auto values = skipping(skipped);
    values.push_back(value_of(std::move(list)));
    return rows(db, query, values);
}

} // namespace refresh::queries
