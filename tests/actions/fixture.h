#pragma once

// A temporary database with a fixed clock and the Berlin zone, and small builders for stored rows.

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/models/entry.h"
#include "app/src/models/goal.h"
#include "app/src/models/routine.h"
#include "app/src/models/task.h"
#include "tests/storage/storage.h"

#include <date/tz.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace actions_test {

shared::Day day(int y, unsigned m, unsigned d);
const date::time_zone* berlin();
// A Berlin wall-clock time (unique in the zone) as UTC.
shared::Timestamp local(shared::Day day, int hour, int minute);
// The n-th fixed UUID text, so that routine ids can name their tasks.
std::string uuid(int n);
using storage_test::uuid_of;

template <class T> T ok(database::Result<T> result) {
    if (!result) {
        ADD_FAILURE() << result.error().message;
        throw std::runtime_error(result.error().message);
    }
    return std::move(*result);
}
inline void ok(database::Result<void> result) {
    if (!result) {
        ADD_FAILURE() << result.error().message;
        throw std::runtime_error(result.error().message);
    }
}

class Database : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one action as the App does: in one transaction.
    template <class F> auto run(F&& work) {
        return ok(database::transaction(*db, [&](database::Connection& c) { return work(c); }));
    }

    // Rows whose ids are uuid_of their names; tasks and routines belong to the goal "g".
    models::Goal goal(std::string name, std::int32_t position = 0, bool archived = false);
    models::Task task(std::string name, shared::Day day, std::int32_t position = 0);
    models::Routine routine(std::string name, std::int16_t repeat, std::int16_t weekdays, std::int32_t position = 0);
    void put(const models::Goal& goal);
    void put(const models::Task& task);
    void put(const models::Routine& routine);
    void put(const models::Entry& entry);

    // By name or id.
    models::Task get_task(const std::string& name);
    models::Routine get_routine(const std::string& name);
    std::vector<models::Task> all_tasks();
    std::vector<models::Entry> entries(const std::string& task_name);
    // Titles of a day's tasks in listed order, and their positions.
    std::vector<std::string> listed(shared::Day day);
    std::vector<std::int32_t> positions(shared::Day day);
    // Routine titles standing on a plan row in listed order.
    std::vector<std::string> plan_row(int row);
    std::vector<std::string> goal_names();

    std::optional<database::Connection> db;
    std::filesystem::path folder;
    shared::Timestamp now {};
};

} // namespace actions_test
