/*
 * Gives each sync record one ordered list of keys and fields that serves both directions. Writing
 * walks the list and emits the keys in that order; reading walks it again to find the field for an
 * incoming key, and once more at the object's end to find missing ones. Incoming keys may
 * therefore come in any order.
 */
#include "shared/sync.h"

#include "shared/json.h"
#include "shared/json_codec.h"

namespace shared::sync {

using json_codec::is;
using json_codec::Need;

void describe(is<Goal> auto& goal, auto& visit) {
    visit("id", goal.id);
    visit("name", goal.name);
    // An absent key keeps the empty default instead of failing the whole text; writing still emits
    // it.
    visit("description", goal.description, Need::defaulted);
    visit("color", goal.color);
    visit("position", goal.position);
    visit("archived", goal.archived);
    visit("updated_at", goal.updated_at);
    visit("deleted", goal.deleted);
}

void describe(is<Task> auto& task, auto& visit) {
    visit("id", task.id);
    visit("goal_id", task.goal_id);
    visit("routine_id", task.routine_id);
    visit("title", task.title);
    visit("description", task.description, Need::defaulted);
    visit("day", task.day);
    // None is written as null; null and an absent key both read as none.
    visit("due", task.due);
    visit("due_early", task.due_early, Need::defaulted);
    visit("due_moved", task.due_moved, Need::defaulted);
    visit("position", task.position);
    visit("completed_at", task.completed_at);
    visit("updated_at", task.updated_at);
    visit("deleted", task.deleted);
}

void describe(is<Entry> auto& entry, auto& visit) {
    visit("id", entry.id);
    visit("task_id", entry.task_id);
    visit("started_at", entry.started_at);
    visit("ended_at", entry.ended_at);
    visit("updated_at", entry.updated_at);
    visit("deleted", entry.deleted);
}

void describe(is<Routine> auto& routine, auto& visit) {
    visit("id", routine.id);
    visit("goal_id", routine.goal_id);
    visit("title", routine.title);
    // Must fit 16 bits: 9 is kept, 40000 fails the whole text.
    visit("weekday", routine.weekday);
    visit("repeat", routine.repeat, Need::defaulted);
    visit("weekdays", routine.weekdays, Need::defaulted);
    visit("day", routine.day);
    visit("variants", routine.variants);
    visit("next_variant", routine.next_variant);
    visit("position", routine.position);
    visit("updated_at", routine.updated_at);
    visit("deleted", routine.deleted);
}

void describe(is<Changes> auto& changes, auto& visit) {
    // Each list is required, so a table without rows must come as [].
    visit("goals", changes.goals);
    visit("tasks", changes.tasks);
    visit("entries", changes.entries);
    visit("routines", changes.routines);
}

void describe(is<SyncRequest> auto& request, auto& visit) {
    visit("cursor", request.cursor);
    visit("changes", request.changes);
}

void describe(is<SyncResponse> auto& response, auto& visit) {
    visit("cursor", response.cursor);
    visit("changes", response.changes);
}

} // namespace shared::sync

namespace shared {


// Other sources see only the declaration of from_json, so a type without its line here fails to
// link.
BRINDLOW_JSON_RECORD(sync::Goal)
BRINDLOW_JSON_RECORD(sync::Task)
BRINDLOW_JSON_RECORD(sync::Entry)
BRINDLOW_JSON_RECORD(sync::Routine)
BRINDLOW_JSON_RECORD(sync::Changes)
BRINDLOW_JSON_RECORD(sync::SyncRequest)
BRINDLOW_JSON_RECORD(sync::SyncResponse)


} // namespace shared
