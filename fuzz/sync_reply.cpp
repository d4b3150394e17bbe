// The reply of POST "/sync" as the worker reads it: JSON to wire records, merged into a real database, read back,
// and pushed again. Every reply the reader accepts must be stored and read back unchanged.

#include "fuzz/fuzz.h"
#include "fuzz/memory_database.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/models/routine_sync.h"
#include "app/src/sync/cycle.h"
#include "shared/json.h"

#include <map>
#include <string>

namespace {

namespace statements = database::statements;

// What a table holds after a pull of `rows` in order, by stored id: a received row replaces a stored one only
// when it is newer. Each stored row with the wire row it came from.
template <class Stored, class Wire> struct Pulled {
    Stored stored;
    Wire wire;
};

template <class Stored, class Wire, class Convert>
std::map<std::string, Pulled<Stored, Wire>> pulled(const std::vector<Wire>& rows, Convert convert) {
    std::map<std::string, Pulled<Stored, Wire>> table;
    for (const auto& row : rows) {
        Pulled<Stored, Wire> received { convert(row), row };
        // Everything is marked dirty before it is read back.
        received.stored.dirty = true;
        auto [place, inserted] = table.try_emplace(received.stored.id, received);
        if (!inserted && place->second.stored.updated_at < received.stored.updated_at)
            place->second = received;
    }
    return table;
}

template <class Stored, class Wire>
void read_back(const std::map<std::string, Pulled<Stored, Wire>>& table,
    const database::Result<std::vector<Stored>>& rows, const char* property) {
    fuzz::require(rows && rows->size() == table.size(), property);
    for (const auto& row : *rows) {
        const auto found = table.find(row.id);
        fuzz::require(found != table.end() && found->second.stored == row, property);
    }
}

// Goals, tasks and entries are pushed again exactly as they were received.
template <class Stored, class Wire>
void pushed_as_received(
    const std::map<std::string, Pulled<Stored, Wire>>& table, const std::vector<Wire>& pushed, const char* property) {
    fuzz::require(pushed.size() == table.size(), property);
    for (const auto& row : pushed) {
        const auto found = table.find(shared::uuid_text(row.id));
        fuzz::require(found != table.end() && found->second.wire == row, property);
    }
}

void check(const shared::sync::SyncResponse& reply) {
    namespace preferences = database::manager::preferences;
    auto& db = fuzz::memory_database();
    const auto& changes = reply.changes;
    const auto goals = pulled<models::Goal>(changes.goals, models::Goal::from);
    const auto tasks = pulled<models::Task>(changes.tasks, models::Task::from);
    const auto entries = pulled<models::Entry>(changes.entries, models::Entry::from);
    const auto routines = pulled<models::Routine>(changes.routines, [](const auto& row) { return models::from(row); });

    const shared::Timestamp now { std::chrono::seconds(1'710'000'000) };
    auto merged = app::sync::merge(db, {}, reply, now);
    fuzz::require(bool(merged), "a reply that decodes is merged");

    auto cursor = preferences::get(db, "cursor");
    fuzz::require(cursor && *cursor && preferences::cursor(**cursor) && *preferences::cursor(**cursor) == reply.cursor,
        "the cursor reads back unchanged");
    auto synced = preferences::get(db, "synced_at");
    fuzz::require(synced && *synced && preferences::synced_at(**synced) && *preferences::synced_at(**synced) == now,
        "the time of the sync reads back unchanged");

    fuzz::require(statements::goals_dirty_update(db) && statements::tasks_dirty_update(db)
            && statements::entries_dirty_update(db) && database::manager::routines::mark_all_dirty(db),
        "every row is marked dirty");
    read_back(goals, statements::dirty_goals_query(db), "received goals read back unchanged");
    read_back(tasks, statements::dirty_tasks_query(db), "received tasks read back unchanged");
    read_back(entries, statements::dirty_entries_query(db), "received entries read back unchanged");
    read_back(routines, database::manager::routines::dirty(db), "received routines read back unchanged");

    // Every stored row can be pushed again, and the push reads as it was written.
    auto collected = app::sync::collect(db, reply.cursor);
    fuzz::require(bool(collected), "stored rows are collected for a push");
    const auto& request = collected->request;
    pushed_as_received(goals, request.changes.goals, "goals are pushed as received");
    pushed_as_received(tasks, request.changes.tasks, "tasks are pushed as received");
    pushed_as_received(entries, request.changes.entries, "entries are pushed as received");
    fuzz::require(request.changes.routines.size() == routines.size(), "every routine is pushed");
    auto again = shared::from_json<shared::sync::SyncRequest>(shared::to_json(request));
    fuzz::require(again && *again == request, "a push reads as it was written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reply = shared::from_json<shared::sync::SyncResponse>(fuzz::text(data, size));
    if (!reply)
        return 0;
    auto again = shared::from_json<shared::sync::SyncResponse>(shared::to_json(*reply));
    fuzz::require(again && *again == *reply, "a reply reads as it is written");

    auto& db = fuzz::memory_database();
    fuzz::require(bool(db.batch("BEGIN")), "a transaction begins");
    check(*reply);
    fuzz::require(bool(db.batch("ROLLBACK")), "the transaction rolls back");
    return 0;
}
