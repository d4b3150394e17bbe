#include "app/src/sync/cycle.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/models/routine_sync.h"

#include <string>

namespace app::sync {

namespace {

// The page cache of a merge: enough for every page of the synced tables of ten years.
constexpr int merge_cache_kib = 64 * 1024;

using database::Error;
using database::Result;

// Keeps the rows that convert to wire records, with their wire form, in order.
template <class Stored, class Wire>
void take(std::vector<Stored>&& rows, std::vector<Stored>& kept, std::vector<Wire>& wire) {
    for (auto& row : rows) {
        auto converted = shared::sync::from(row);
        if (!converted)
            continue;
        wire.push_back(std::move(*converted));
        kept.push_back(std::move(row));
    }
}

template <class Stored, class Clean>
Result<void> clean(database::Connection& db, const std::vector<Stored>& rows, Clean update) {
    for (const auto& row : rows)
        if (auto done = update(db, row.id, row.updated_at); !done)
            return done.error();
    return {};
}

// The received rows as stored records, without those whose id a stored row holds that does not decode: that
// row stays in the file as it is.
template <class Stored, class Wire, class Convert>
Result<std::vector<Stored>> stored(database::Connection& db, const std::vector<Wire>& rows, Convert convert) {
    std::vector<Stored> result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        auto record = convert(row);
        auto held = database::unreadable<Stored>(db, record.id);
        if (!held)
            return held.error();
        if (!*held)
            result.push_back(std::move(record));
    }
    return result;
}

template <class Stored, class Wire, class Convert, class Pull>
Result<void> pull(database::Connection& db, const std::vector<Wire>& rows, Convert convert, Pull store) {
    auto records = stored<Stored>(db, rows, convert);
    if (!records)
        return records.error();
    return store(db, std::move(*records));
}

} // namespace

Result<Collected> collect(database::Connection& db, std::int64_t cursor) {
    namespace statements = database::statements;
    Collected collected;
    collected.request.cursor = cursor;
    auto& changes = collected.request.changes;
    auto& pushed = collected.pushed;

    auto goals = statements::dirty_goals_query(db);
    if (!goals)
        return goals.error();
    auto tasks = statements::dirty_tasks_query(db);
    if (!tasks)
        return tasks.error();
    auto entries = statements::dirty_entries_query(db);
    if (!entries)
        return entries.error();
    auto routines = database::manager::routines::dirty(db);
    if (!routines)
        return routines.error();

    take(std::move(*goals), pushed.goals, changes.goals);
    take(std::move(*tasks), pushed.tasks, changes.tasks);
    take(std::move(*entries), pushed.entries, changes.entries);
    take(std::move(*routines), pushed.routines, changes.routines);
    return collected;
}

Outcome<shared::sync::SyncResponse> exchange(Client& client, const shared::sync::SyncRequest& request) {
    return client.call<shared::sync::SyncResponse>("POST", "/sync", &request);
}

Result<void> merge(
    database::Connection& db, const Pushed& pushed, const shared::sync::SyncResponse& response, shared::Timestamp now) {
    namespace statements = database::statements;
    namespace manager = database::manager;

    // A large merge (the first after a sign-in pushes and receives every row) writes pages all over the synced
    // tables, twice for a pushed row that comes back. In the usual cache it spilled dirty pages to the log and read
    // evicted ones again: twice as slow for 10,000 tasks of ten years. The cache grows only by the pages the merge
    // reads, and is set back at the end, so that the commit frees the pages beyond the usual size.
    manager::LargerCache cache(db, merge_cache_kib);

    if (auto done = clean(db, pushed.goals, statements::goal_clean_update); !done)
        return done;
    if (auto done = clean(db, pushed.tasks, statements::task_clean_update); !done)
        return done;
    if (auto done = clean(db, pushed.entries, statements::entry_clean_update); !done)
        return done;
    if (auto done = clean(db, pushed.routines, statements::routine_clean_update); !done)
        return done;

    const auto& changes = response.changes;
    if (auto done = pull<models::Goal>(db, changes.goals, models::Goal::from, manager::goals::pull); !done)
        return done;
    if (auto done = pull<models::Task>(db, changes.tasks, models::Task::from, manager::tasks::pull); !done)
        return done;
    if (auto done = pull<models::Entry>(db, changes.entries, models::Entry::from, manager::entries::pull); !done)
        return done;
    auto routine = [](const shared::sync::Routine& row) { return models::from(row); };
    if (auto done = pull<models::Routine>(db, changes.routines, routine, manager::routines::pull); !done)
        return done;

    if (auto done = statements::preference_replace(db, "cursor", std::to_string(response.cursor)); !done)
        return done.error();
    auto synced_at = manager::preferences::synced_at_text(now);
    if (auto done = statements::preference_replace(db, "synced_at", synced_at); !done)
        return done.error();
    return {};
}

} // namespace app::sync
