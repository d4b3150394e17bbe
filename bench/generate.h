#pragma once

// A heavy, deterministic data set of ten years of use, written through the storage statements, for the
// benchmarks of the storage layer and of the application core.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/routine.h"
#include "app/src/models/task.h"
#include "shared/values.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// How much to make and around which day. The same shape always gives the same records.
struct Shape {
    std::uint64_t seed = 20261118;
    shared::Day today = shared::Day { date::year { 2027 }, date::month { 3 }, date::day { 15 } };
    int years = 10;
    int goals = 50;
    int routines = 200;
    int tasks = 30'000;
    int entries = 60'000;
};

// The records of a data set, in the order they are written.
struct Data {
    std::vector<models::Goal> goals;
    std::vector<models::Routine> routines;
    std::vector<models::Task> tasks; // by day; a small share is planned after `today`
    std::vector<models::Entry> entries; // by start; the last one is running
};

// Goals (some archived or deleted), routines of every repeat kind with and without variants, tasks over the
// years up to `today` with due days and completed, deleted and open ones, time entries on them with realistic
// starts and ends, and one running entry started an hour before noon of `today`.
Data make(const Shape& shape = {});

// Writes every record with the replace statements of its table, in one transaction.
database::Result<void> fill(database::Connection& db, const Data& data);

// Tasks as the sync server would send them: `replacing` copies of stored tasks with a later `updated_at`
// and changed values, or brand-new tasks; none dirty. Deterministic for a seed.
std::vector<models::Task> received_tasks(const Data& data, std::size_t count, bool replacing, std::uint64_t seed);

} // namespace bench
