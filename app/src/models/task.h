#pragma once

#include "shared/sync.h"
#include "shared/values.h"

#include <cstdint>
#include <optional>
#include <string>

namespace models {

// A task as stored: one item of a day's list; open while `completed_at` is none. One row of the tasks table.
struct Task {
    std::string id; // lower-case hyphenated UUID text
    std::string goal_id;
    std::optional<std::string> routine_id; // the routine whose occurrence this is
    std::string title;
    std::string description;
    shared::Day day {}; // local day whose list holds the task
    std::optional<shared::Day> due;
    bool due_early = false; // due one day before `due`
    bool due_moved = false; // already moved up once as due
    std::int32_t position = 0;
    std::optional<shared::Timestamp> completed_at;
    shared::Timestamp updated_at {};
    bool deleted = false;
    bool dirty = false;

    bool operator==(const Task&) const = default;

    // A new, not yet stored plain task at the top of the day, with a random id, stamped now and dirty.
    static Task make(std::string goal_id, std::string title, shared::Day day);

    // The stored form of a task received from the sync server; not dirty.
    static Task from(const shared::sync::Task& task);

    Task clone() const { return *this; }
};

} // namespace models

namespace shared::sync {

// The wire form of a stored task for a push; none when a stored id is not a UUID.
std::optional<Task> from(const models::Task& task);

} // namespace shared::sync
