#pragma once

#include "shared/sync.h"
#include "shared/values.h"

#include <cstdint>
#include <optional>
#include <string>

namespace models {

// A goal as stored: groups tasks and routines and gives them their colour; one row of the goals table.
struct Goal {
    std::string id; // lower-case hyphenated UUID text
    std::string name;
    std::string description;
    std::string color; // "#" and six hex digits
    std::int32_t position = 0; // within its group, active or archived
    bool archived = false;
    shared::Timestamp updated_at {};
    bool deleted = false;
    bool dirty = false;

    bool operator==(const Goal&) const = default;

    // A new, not yet stored goal with a random id, an empty description, stamped now and dirty.
    static Goal make(std::string name, std::string color, std::int32_t position);

    // The stored form of a goal received from the sync server; not dirty.
    static Goal from(const shared::sync::Goal& goal);
};

} // namespace models

namespace shared::sync {

// The wire form of a stored goal for a push; none when its stored id is not a UUID.
std::optional<Goal> from(const models::Goal& goal);

} // namespace shared::sync
