#include "app/src/sync/cycle.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/models/routine_sync.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

// One table's share of the merge: the clean updates of its pushed rows, then its received rows where they are
// newer. A pushed row that comes back is cleaned only when its received row does not replace it: a replace writes
// every column and a clean dirty flag, so the row ends as it would after a clean update first. After a sign-in every
// row goes up and comes back, one statement fewer for each.
template <class Stored, class Wire, class Convert, class Clean, class Pull>
Result<void> merge_table(database::Connection& db, const std::vector<Stored>& pushed, const std::vector<Wire>& received,
    Convert convert, Clean clean, Pull pull) {
    std::vector<Stored> records;
    records.reserve(received.size());
    for (const auto& row : received)
        records.push_back(convert(row));

    // The clean updates held back, by id, with the updated_at each row was pushed with.
    std::unordered_map<std::string_view, shared::Timestamp> held_back;
    {
        std::unordered_set<std::string_view> back;
        for (const auto& record : records)
            back.insert(record.id);
        for (const auto& row : pushed) {
            if (back.contains(row.id)) {
                held_back.emplace(row.id, row.updated_at);
                continue;
            }
            if (auto done = clean(db, row.id, row.updated_at); !done)
                return done.error();
        }
    }
    auto clean_now = [&](std::string_view id) -> Result<void> {
        auto found = held_back.find(id);
        if (found == held_back.end())
            return {};
        auto done = clean(db, found->first, found->second);
        held_back.erase(found);
        if (!done)
            return done.error();
        return {};
    };

    // A received row never replaces a stored one that does not decode: that row stays in the file as it is. A clean
    // update can make a row decode (when its dirty flag was what did not), so a held-back one runs first there.
    std::vector<Stored> kept;
    kept.reserve(records.size());
    for (auto& record : records) {
        const bool waiting = held_back.contains(record.id);
        auto unreadable = database::unreadable<Stored>(db, record.id, !waiting);
        if (unreadable && *unreadable && waiting) {
            if (auto done = clean_now(record.id); !done)
                return done;
            unreadable = database::unreadable<Stored>(db, record.id);
        }
        if (!unreadable)
            return unreadable.error();
        if (!*unreadable)
            kept.push_back(std::move(record));
    }

    if (auto done = pull(db, std::move(kept), [&](const Stored& row) { held_back.erase(row.id); }); !done)
        return done;
    // The rows whose received rows did not replace them, as they were.
    for (const auto& row : pushed)
        if (auto done = clean_now(row.id); !done)
            return done;
    return {};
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
    // tables. In the usual cache it spilled dirty pages to the log and read evicted ones again: twice as slow for
    // 10,000 tasks of ten years. The cache grows only by the pages the merge reads, and is set back at the end, so
    // that the commit frees the pages beyond the usual size.
    manager::ScopedCache cache(db, merge_cache_kib);

    const auto& changes = response.changes;
    if (auto done = merge_table(
            db, pushed.goals, changes.goals, models::Goal::from, statements::goal_clean_update, manager::goals::pull);
        !done)
        return done;
    if (auto done = merge_table(
            db, pushed.tasks, changes.tasks, models::Task::from, statements::task_clean_update, manager::tasks::pull);
        !done)
        return done;
    if (auto done = merge_table(db, pushed.entries, changes.entries, models::Entry::from,
            statements::entry_clean_update, manager::entries::pull);
        !done)
        return done;
    auto routine = [](const shared::sync::Routine& row) { return models::from(row); };
    if (auto done = merge_table(
            db, pushed.routines, changes.routines, routine, statements::routine_clean_update, manager::routines::pull);
        !done)
        return done;

    if (auto done = statements::preference_replace(db, "cursor", std::to_string(response.cursor)); !done)
        return done.error();
    auto synced_at = manager::preferences::synced_at_text(now);
    if (auto done = statements::preference_replace(db, "synced_at", synced_at); !done)
        return done.error();
    return {};
}

} // namespace app::sync
