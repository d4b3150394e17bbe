#pragma once

#include "shared/sync.h"
#include "shared/values.h"

#include <optional>
#include <string>

namespace models {

// A span of time spent on one task; running while `ended_at` is none. One row of the entries table.
struct Entry {
    std::string id; // lower-case hyphenated UUID text
    std::string task_id;
    shared::Timestamp started_at {};
    std::optional<shared::Timestamp> ended_at;
    shared::Timestamp updated_at {};
    bool deleted = false;
    bool dirty = false;

    bool operator==(const Entry&) const = default;

    // A new running entry for the task, started now; not yet stored.
    static Entry start(std::string task_id);

    // The stored form of an entry received from the sync server; not dirty.
    static Entry from(const shared::sync::Entry& entry);
};

} // namespace models

namespace shared::sync {

// The wire form of a stored entry for a push; none when a stored id is not a UUID.
std::optional<Entry> from(const models::Entry& entry);

} // namespace shared::sync
