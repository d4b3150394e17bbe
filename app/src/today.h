#pragma once

// The day's working list: carried, pulled and due tasks and today's routine tasks, and the order of a day.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/task.h"
#include "shared/values.h"

#include <optional>
#include <vector>

namespace today {

// Brings today's list up to date inside the caller's transaction: carries open tasks of earlier days over,
// pulls later tasks whose due day has come, creates the task of each routine that falls on today, lifts
// tasks that became due and renumbers today's open tasks. A second run over unchanged rows writes nothing.
database::Result<void> prepare(database::Connection& db, shared::Day today);

// When a preparation can have work: on a new day, or once a row was written that a preparation of today would
// act on (by an action, a merge or another connection). Skipping it otherwise gives the same rows, since a run
// over rows that a run has already prepared writes nothing.
class Schedule {
public:
    // Takes note of what was written; true when preparing `today` could change a row. Reads the written tasks.
    database::Result<bool> due(database::Connection& db, shared::Day today, const database::Written& written);
    // The preparation of `today` has run; its own writes need no other.
    void ran(shared::Day today);

private:
    std::optional<shared::Day> m_day;
    bool m_written = false;
};

// The open tasks of one day in position order, without their titles and descriptions (read as "").
database::Result<std::vector<models::Task>> open(database::Connection& db, shared::Day day);

// The listed order of one day's tasks (stable): completed ones first by completion time and position, then
// the open ones by position.
void sort(std::vector<models::Task>& tasks);
void sort(std::vector<const models::Task*>& tasks);

// Gives each task its index as position, saving only the tasks whose position changes, each with its stored title
// and description (the tasks may come from `open`).
database::Result<void> renumber(database::Connection& db, std::vector<models::Task> tasks);

// `due` one day earlier when `early`; the day itself when it is the earliest one the calendar holds.
shared::Day effective_due(shared::Day due, bool early);

} // namespace today
