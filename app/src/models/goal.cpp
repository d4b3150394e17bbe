/*
 * Creates goals and converts them between the stored form, with a text id and a dirty flag, and
 * the wire form, with a parsed UUID and no flag set. Turning a wire record into a stored goal
 * cannot fail on the id, but the way back can.
 */
#include "app/src/models/goal.h"

#include "shared/clock.h"

#include <QUuid>

namespace models {

Goal Goal::make(std::string name, std::string color, std::int32_t position) {
    // Fields not assigned below keep the struct's defaults, so the goal is neither archived nor
    // deleted.
    Goal goal;
    goal.id = shared::uuid_text(QUuid::createUuid());
    goal.name = std::move(name);
    goal.color = std::move(color);
    goal.position = position;
    goal.updated_at = shared::now();
    goal.dirty = true;
    return goal;
}

Goal Goal::from(const shared::sync::Goal& goal) {
    return Goal {
        .id = shared::uuid_text(goal.id),
        .name = goal.name,
        .description = goal.description,
        .color = goal.color,
        .position = goal.position,
        .archived = goal.archived,
        .updated_at = goal.updated_at,
        .deleted = goal.deleted,
        .dirty = false,
    };
}

} // namespace models

namespace shared::sync {

std::optional<Goal> from(const models::Goal& goal) {
    const auto id = parse_uuid(goal.id);
    if (!id)
        return std::nullopt;
    return Goal {
        .id = *id,
        .name = goal.name,
        .description = goal.description,
        .color = goal.color,
        .position = goal.position,
        .archived = goal.archived,
        .updated_at = goal.updated_at,
        .deleted = goal.deleted,
    };
}

} // namespace shared::sync
