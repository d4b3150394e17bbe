#pragma once

// The synchronised rows and the sync exchange as they travel to and from the sync server.

#include "shared/values.h"

#include <QUuid>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared::sync {

// A goal row without its dirty flag.
struct Goal {
    QUuid id;
    std::string name;
    std::string description;
    std::string color;
    std::int32_t position = 0;
    bool archived = false;
    Timestamp updated_at {};
    bool deleted = false;

    bool operator==(const Goal&) const = default;
};

// A task row without its dirty flag.
struct Task {
    QUuid id;
    QUuid goal_id;
    std::optional<QUuid> routine_id;
    std::string title;
    std::string description;
    Day day {};
    std::optional<Day> due;
    bool due_early = false;
    bool due_moved = false;
    std::int32_t position = 0;
    std::optional<Timestamp> completed_at;
    Timestamp updated_at {};
    bool deleted = false;

    bool operator==(const Task&) const = default;
};

// A time entry row without its dirty flag; `ended_at` is none while it runs.
struct Entry {
    QUuid id;
    QUuid task_id;
    Timestamp started_at {};
    std::optional<Timestamp> ended_at;
    Timestamp updated_at {};
    bool deleted = false;

    bool operator==(const Entry&) const = default;
};

// A routine row without its dirty flag; `variants` holds one element per stored line. Any int16 `weekday` and
// `repeat` is read and kept as it came: a weekday outside 0..6 stands for no day, an unknown rule falls on none.
struct Routine {
    QUuid id;
    QUuid goal_id;
    std::string title;
    std::int16_t weekday = 0;
    std::int16_t repeat = 0;
    std::int16_t weekdays = 0;
    std::optional<Day> day;
    std::vector<std::string> variants;
    std::int32_t next_variant = 0;
    std::int32_t position = 0;
    Timestamp updated_at {};
    bool deleted = false;

    bool operator==(const Routine&) const = default;
};

// The rows of one exchange, per table.
struct Changes {
    std::vector<Goal> goals;
    std::vector<Task> tasks;
    std::vector<Entry> entries;
    std::vector<Routine> routines;

    bool operator==(const Changes&) const = default;
};

// Body of POST "/sync": the local dirty rows and the cursor of the last successful sync.
struct SyncRequest {
    std::int64_t cursor = 0;
    Changes changes;

    bool operator==(const SyncRequest&) const = default;
};

// Reply of POST "/sync": rows to merge and the cursor for the next sync.
struct SyncResponse {
    std::int64_t cursor = 0;
    Changes changes;

    bool operator==(const SyncResponse&) const = default;
};

} // namespace shared::sync
