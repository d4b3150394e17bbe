/*
 * Creates time entries and converts them between the stored form, whose ids are text, and the wire
 * form, whose ids are parsed UUIDs. A new entry starts out dirty, while one built from a wire
 * record does not. The conversion back to the wire form drops the dirty flag.
 */
#include "app/src/models/entry.h"

#include "shared/clock.h"

#include <QUuid>

namespace models {

Entry Entry::start(std::string task_id) {
    // One reading of the clock serves both fields, so a new entry's `started_at` equals its
    // `updated_at`.
    const auto now = shared::now();
    return Entry {
        .id = shared::uuid_text(QUuid::createUuid()),
        .task_id = std::move(task_id),
        .started_at = now,
        .ended_at = std::nullopt,
        .updated_at = now,
        .deleted = false,
        .dirty = true,
    };
}

Entry Entry::from(const shared::sync::Entry& entry) {
    return Entry {
        .id = shared::uuid_text(entry.id),
        .task_id = shared::uuid_text(entry.task_id),
        .started_at = entry.started_at,
        .ended_at = entry.ended_at,
        .updated_at = entry.updated_at,
        .deleted = entry.deleted,
        .dirty = false,
    };
}

} // namespace models

namespace shared::sync {

std::optional<Entry> from(const models::Entry& entry) {
    const auto id = parse_uuid(entry.id);
    const auto task_id = parse_uuid(entry.task_id);
    if (!id || !task_id)
        return std::nullopt;
    return Entry {
        .id = *id,
        .task_id = *task_id,
        .started_at = entry.started_at,
        .ended_at = entry.ended_at,
        .updated_at = entry.updated_at,
        .deleted = entry.deleted,
    };
}

} // namespace shared::sync
