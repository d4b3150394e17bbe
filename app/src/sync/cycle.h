#pragma once

// The storage side of a sync cycle: collecting the dirty rows for the push, and the merge of the answer.
// Both run inside the caller's transaction and return storage errors as values.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/routine.h"
#include "app/src/models/task.h"
#include "app/src/sync/client.h"
#include "shared/sync.h"

#include <cstdint>
#include <vector>

namespace app::sync {

// The pushed rows as they were stored when collected: the merge marks them clean by id and updated_at.
struct Pushed {
    std::vector<models::Goal> goals;
    std::vector<models::Task> tasks;
    std::vector<models::Entry> entries;
    std::vector<models::Routine> routines;
};

// What one cycle sends and what it keeps for the merge.
struct Collected {
    shared::sync::SyncRequest request;
    Pushed pushed;
};

// Every dirty goal, task, entry and routine (deleted ones included) as wire records with the cursor. A row
// that does not decode, its ids included, cannot travel: it is left out and stays dirty.
database::Result<Collected> collect(database::Connection& db, std::int64_t cursor);

// POST "/sync" through the authorized call.
Outcome<shared::sync::SyncResponse> exchange(Client& client, const shared::sync::SyncRequest& request);

// Marks the pushed rows clean where they did not change meanwhile, stores the received rows where they are
// newer, then the cursor and the time of the sync. A received row never replaces a stored one that does not
// decode: that row stays as it is in the file.
database::Result<void> merge(
    database::Connection& db, const Pushed& pushed, const shared::sync::SyncResponse& response, shared::Timestamp now);

} // namespace app::sync
