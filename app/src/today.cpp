#include "app/src/today.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/models/routine.h"
#include "app/src/renumber.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

namespace today {

namespace {

using database::Result;

bool is_open(const models::Task& task) {
    return !task.deleted && !task.completed_at;
}

bool due_now(const models::Task& task, shared::Day today) {
    return !task.due_moved && task.due && effective_due(*task.due, task.due_early) <= today;
}

// The number of open tasks of each routine, read in one pass the first time a routine needs it: counting
// per routine would scan the tasks table once for every routine that falls on the day.
class OpenCounts {
public:
    Result<std::int64_t> of(database::Connection& db, const std::string& routine_id) {
        if (!counts) {
            static const database::Query query { "open_routine_tasks_counts_query",
                "SELECT tasks.routine_id, COUNT(*) FROM tasks WHERE ((tasks.deleted = ?) AND (tasks.completed_at IS "
                "NULL))"
                " AND (tasks.routine_id IS NOT NULL) GROUP BY tasks.routine_id" };
            std::unordered_map<std::string, std::int64_t> read;
            auto loaded = db.load(query, { database::value_of(false) }, [&](database::Row& row) -> Result<void> {
                auto id = row.text();
                if (!id)
                    return id.error();
                auto count = row.bigint();
                if (!count)
                    return count.error();
                read[*id] = *count;
                return {};
            });
            if (!loaded)
                return loaded.error();
            counts = std::move(read);
        }
        auto found = counts->find(routine_id);
        return found == counts->end() ? 0 : found->second;
    }

private:
    std::optional<std::unordered_map<std::string, std::int64_t>> counts;
};

// Today's task of a routine, or none when the routine makes none today.
Result<std::optional<models::Task>> routine_task(
    database::Connection& db, const models::Routine& routine, shared::Day today, OpenCounts& open_counts) {
    namespace statements = database::statements;
    // A routine whose stored id is no UUID has no task id; it is left alone rather than ending the program.
    const auto id = routine.task_id(today);
    if (!id || !routine.on(today))
        return std::optional<models::Task> {};
    auto exists = statements::task_exists_query(db, *id);
    if (!exists)
        return exists.error();
    if (*exists)
        return std::optional<models::Task> {};
    auto open_count = open_counts.of(db, routine.id);
    if (!open_count)
        return open_count.error();
    if (*open_count > 0)
        return std::optional<models::Task> {};
    auto goal = statements::goal_query(db, routine.goal_id);
    if (!goal)
        return goal.error();
    if (!*goal || (*goal)->archived || (*goal)->deleted)
        return std::optional<models::Task> {};
    // The routines are read without their titles; the one that makes a task is read whole.
    auto whole = statements::routine_query(db, routine.id);
    if (!whole)
        return whole.error();
    if (!*whole)
        return std::optional<models::Task> {};
    auto task = models::Task::make(routine.goal_id, (*whole)->task_title(), today);
    task.id = *id;
    task.routine_id = routine.id;
    return std::optional(std::move(task));
}

// Where a task that became due goes in B: below the leading routine tasks and behind the due tasks there whose
// due day is not later than its own.
std::size_t due_place(const std::vector<models::Task>& list, const models::Task& task, shared::Day today) {
    std::size_t at = 0;
    while (at < list.size() && list[at].routine_id)
        ++at;
    while (at < list.size()) {
        const auto& other = list[at];
        if (!other.due || *other.due > *task.due || effective_due(*other.due, other.due_early) > today)
            break;
        ++at;
    }
    return at;
}

// Saves a task read without its title and description (as `open` and the open-task queries read them) with the
// stored ones.
Result<void> save_whole(database::Connection& db, models::Task task) {
    auto texts = database::statements::task_texts_query(db, task.id);
    if (!texts)
        return texts.error();
    if (texts->title)
        task.title = std::move(*texts->title);
    if (texts->description)
        task.description = std::move(*texts->description);
    return database::manager::tasks::save(db, std::move(task));
}

} // namespace

shared::Day effective_due(shared::Day due, bool early) {
    if (!early || !due.ok())
        return due;
    const shared::Day before { date::sys_days(due) - date::days(1) };
    // The day before the earliest calendar day cannot be held: such a task counts as due on its own day.
    return before.ok() ? before : due;
}

Result<bool> Schedule::due(database::Connection& db, shared::Day today, const database::Written& written) {
    if (m_day != today)
        return true;
    if (m_written)
        return true;
    // Rows the log cannot name, and any routine or goal: their tasks of today may now be made.
    const auto* tasks = written.table("tasks");
    m_written = written.deleted || written.elsewhere || (tasks && tasks->full) || written.table("routines")
        || written.table("goals");
    if (m_written || !tasks)
        return m_written;
    // On a prepared day a written task gives the preparation work when it is open on an earlier day or due now
    // (carried, pulled or placed as due), or when it is a routine's task that no longer holds its routine back
    // from today's task. A row that no longer decodes is left to the preparation to judge.
    // A rowid that is gone was replaced by a row written later, which the log names too.
    static const database::Query query { "written_task_query",
        database::statements::task_select_without_text(" WHERE (tasks.rowid = ?)") };
    for (const auto rowid : tasks->rows) {
        auto read = db.load(query, { database::value_of(rowid) }, [&](database::Row& row) -> Result<void> {
            const auto task = database::readable<models::Task>(db, row);
            m_written = m_written || !task
                || (is_open(*task) ? task->day < today || due_now(*task, today) : task->routine_id.has_value());
            return {};
        });
        if (!read)
            return read.error();
        if (m_written)
            return true;
    }
    return false;
}

void Schedule::ran(shared::Day today) {
    m_day = today;
    m_written = false;
}

Result<std::vector<models::Task>> open(database::Connection& db, shared::Day day) {
    return database::statements::open_tasks_on_query(db, day);
}

namespace {

bool listed_before(const models::Task& a, const models::Task& b) {
    return std::tuple(!a.completed_at.has_value(), a.completed_at, a.position)
        < std::tuple(!b.completed_at.has_value(), b.completed_at, b.position);
}

} // namespace

void sort(std::vector<models::Task>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(), listed_before);
}

void sort(std::vector<const models::Task*>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto* a, const auto* b) { return listed_before(*a, *b); });
}

Result<void> renumber(database::Connection& db, std::vector<models::Task> tasks) {
    return app::renumber(std::move(tasks), [&](models::Task task) { return save_whole(db, std::move(task)); });
}

Result<void> prepare(database::Connection& db, shared::Day today) {
    namespace statements = database::statements;

    auto carried = statements::open_tasks_before_query(db, today);
    if (!carried)
        return carried.error();
    std::vector<models::Task> moved = std::move(*carried);

    auto later = statements::due_tasks_after_query(db, today);
    if (!later)
        return later.error();
    for (auto& task : *later) {
        if (due_now(task, today))
            moved.push_back(std::move(task));
    }
    for (auto& task : moved)
        task.day = today;

    auto routines = statements::routines_without_title_query(db);
    if (!routines)
        return routines.error();
    std::vector<models::Task> written;
    OpenCounts open_counts;
    for (const auto& routine : *routines) {
        auto task = routine_task(db, routine, today, open_counts);
        if (!task)
            return task.error();
        if (*task)
            written.push_back(std::move(**task));
    }
    // New routine tasks stand before the carried and pulled ones.
    written.insert(written.end(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));

    auto listed = open(db, today);
    if (!listed)
        return listed.error();

    std::vector<models::Task> due;
    std::vector<models::Task> rest;
    for (const auto& task : written) {
        if (auto saved = save_whole(db, task); !saved)
            return saved.error();
    }
    for (auto* list : { &written, &*listed }) {
        for (auto& task : *list)
            (due_now(task, today) ? due : rest).push_back(std::move(task));
    }
    if (due.empty() && written.empty())
        return {};

    std::stable_sort(
        due.begin(), due.end(), [](const models::Task& a, const models::Task& b) { return *a.due < *b.due; });
    for (auto& task : due) {
        task.due_moved = true;
        if (auto saved = save_whole(db, task); !saved)
            return saved.error();
        const auto at = due_place(rest, task, today);
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), std::move(task));
    }
    return renumber(db, std::move(rest));
}

} // namespace today
