#pragma once

// The narrow task reads of the fast refresh load. Each hands its rows with their rowid, so the load can put them
// back into storage order and drop the rows that several reads return.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/task.h"
#include "shared/values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace refresh::queries {

// A task row with its rowid.
using Row = std::pair<std::int64_t, models::Task>;

// Tasks not deleted whose day lies in [first, last]; by the tasks_day index. Their titles are cut to
// `app::read_length` characters, which show as the whole; without the descriptions of the rows in `skipped`
// (`Cache::kept_rows`).
database::Result<std::vector<Row>> tasks_between(
    database::Connection& db, shared::Day first, shared::Day last, const std::vector<std::int64_t>& skipped);

// The same without their titles and descriptions (read as ""), for the reads that only count or mark days.
database::Result<std::vector<Row>> tasks_between_without_text(
    database::Connection& db, shared::Day first, shared::Day last);

// Tasks not deleted whose day is after `day`; by the tasks_day index. As `tasks_between` for `skipped`.
database::Result<std::vector<Row>> tasks_after(
    database::Connection& db, shared::Day day, const std::vector<std::int64_t>& skipped);

// Open tasks of routines (not deleted, not completed, with a routine id), without their titles and descriptions.
database::Result<std::vector<Row>> open_routine_tasks(database::Connection& db);

// The entries not deleted that started at or after `from` and before `to`, by start.
database::Result<std::vector<models::Entry>> entries_between(
    database::Connection& db, shared::Timestamp from, shared::Timestamp to);

// The tasks with these ids, deleted or not; an id without a row gives none. As `tasks_between` for `skipped`.
database::Result<std::vector<Row>> tasks(
    database::Connection& db, const std::vector<std::string>& ids, const std::vector<std::int64_t>& skipped);

} // namespace refresh::queries
