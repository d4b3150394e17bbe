/*
 * Creates tasks and converts them between the stored form, with text ids and a dirty flag, and the
 * wire form, with parsed UUIDs. New tasks are dirty, while those built from a wire record are not.
 * The conversion to the wire form is all or nothing: one id that does not parse yields no record.
 */
#include "app/src/models/task.h"

#include "shared/clock.h"

#include <QUuid>

namespace models {

Task Task::make(std::string goal_id, std::string title, shared::Day day) {
    // What is not assigned below keeps its default: no routine, no due day, not completed, and
    // position 0.
    Task task;
    task.id = shared::uuid_text(QUuid::createUuid());
    task.goal_id = std::move(goal_id);
    task.title = std::move(title);
    task.day = day;
    task.updated_at = shared::now();
    task.dirty = true;
    return task;
}

Task Task::from(const shared::sync::Task& task) {
    return Task {
        .id = shared::uuid_text(task.id),
        .goal_id = shared::uuid_text(task.goal_id),
        .routine_id = task.routine_id ? std::optional(shared::uuid_text(*task.routine_id)) : std::nullopt,
        .title = task.title,
        .description = task.description,
        .day = task.day,
        .due = task.due,
        .due_early = task.due_early,
        .due_moved = task.due_moved,
        .position = task.position,
        .completed_at = task.completed_at,
        .updated_at = task.updated_at,
        .deleted = task.deleted,
        .dirty = false,
    };
}

} // namespace models

namespace shared::sync {

std::optional<Task> from(const models::Task& task) {
    const auto id = parse_uuid(task.id);
    const auto goal_id = parse_uuid(task.goal_id);
    if (!id || !goal_id)
        return std::nullopt;
    // A task without a routine is valid and goes out with none. A routine id that is present but
    // does not parse refuses the whole task, as otherwise it would go out looking like a plain
    // one.
    std::optional<QUuid> routine_id;
    if (task.routine_id) {
        routine_id = parse_uuid(*task.routine_id);
        if (!routine_id)
            return std::nullopt;
    }
    return Task {
        .id = *id,
        .goal_id = *goal_id,
        .routine_id = routine_id,
        .title = task.title,
        .description = task.description,
        .day = task.day,
        .due = task.due,
        .due_early = task.due_early,
        .due_moved = task.due_moved,
        .position = task.position,
        .completed_at = task.completed_at,
        .updated_at = task.updated_at,
        .deleted = task.deleted,
    };
}

} // namespace shared::sync
