/*
 * Gives each test a database file in a temporary folder and a clock that it controls, and turns
 * short names into stored rows and back. A test builds rows with `goal`, `task` or `routine`,
 * stores them with `put`, runs an action and reads the result by the same names, because ids are
 * derived from them. The clock callback reads the member `now`, so assigning to it moves the time.
 * Database errors go through `ok`, which records a failure and throws.
 */
#include "fixture.h"

#include "app/src/actions.h"
#include "app/src/today.h"
#include "shared/clock.h"

#include <cstdlib>
#include <string>

namespace actions_test {

shared::Day day(int y, unsigned m, unsigned d) {
    return date::year(y) / date::month(m) / date::day(d);
}

const date::time_zone* berlin() {
    return date::locate_zone("Europe/Berlin");
}

shared::Timestamp local(shared::Day day, int hour, int minute) {
    // The day and time are taken as Berlin wall time, so 2024-03-13 12:00 becomes 11:00 UTC.
    // to_sys throws for a wall time that a clock change skips or repeats.
    const date::local_seconds wall { date::local_days(day).time_since_epoch() + std::chrono::hours(hour)
        + std::chrono::minutes(minute) };
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(berlin()->to_sys(wall));
}

std::string uuid(int n) {
    char text[40];
    // The 24 fixed characters and a number padded to 12 digits make the 36 of a UUID; uuid(1) ends
    // in 000000000001.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

void Database::SetUp() {
    // A new folder of its own: a name made up here could be one a crashed run left behind.
    std::string pattern = (std::filesystem::temp_directory_path() / "brindlow-actions-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    db.emplace(ok(database::manager::open((folder / "brindlow.sqlite").string())));
    now = local(day(2024, 3, 13), 12, 0);
    shared::set_clock([this] { return now; });
}

void Database::TearDown() {
    // The callback points at this fixture, so it is replaced before the fixture goes away. The
    // database is closed before its folder is deleted.
    shared::set_clock({});
    db.reset();
    std::filesystem::remove_all(folder);
}

models::Goal Database::goal(std::string name, std::int32_t position, bool archived) {
    return { .id = uuid_of(name), .name = name, .color = "#8c9a7c", .position = position, .archived = archived };
}

models::Task Database::task(std::string name, shared::Day day, std::int32_t position) {
    // The goal "g" is only named here; a test that needs its row must put it.
    return { .id = uuid_of(name), .goal_id = uuid_of("g"), .title = name, .day = day, .position = position };
}

models::Routine Database::routine(std::string name, std::int16_t repeat, std::int16_t weekdays, std::int32_t position) {
    return { .id = uuid_of(name),
        .goal_id = uuid_of("g"),
        .title = name,
        .position = position,
        .repeat = repeat,
        .weekdays = weekdays };
}

void Database::put(const models::Goal& goal) {
    ok(database::statements::goal_replace(*db, goal));
}
void Database::put(const models::Task& task) {
    ok(database::statements::task_replace(*db, task));
}
void Database::put(const models::Routine& routine) {
    ok(database::statements::routine_replace(*db, routine));
}
void Database::put(const models::Entry& entry) {
    ok(database::statements::entry_replace(*db, entry));
}

models::Task Database::get_task(const std::string& name) {
    return ok(database::required(database::statements::task_query(*db, uuid_of(name))));
}

models::Routine Database::get_routine(const std::string& name) {
    return ok(database::required(database::statements::routine_query(*db, uuid_of(name))));
}

std::vector<models::Task> Database::all_tasks() {
    return ok(database::statements::all_tasks_query(*db));
}

std::vector<models::Entry> Database::entries(const std::string& task_name) {
    return ok(database::statements::task_entries_query(*db, uuid_of(task_name)));
}

std::vector<std::string> Database::listed(shared::Day day) {
    auto tasks = ok(database::statements::tasks_between_query(*db, day, day));
    // `positions` sorts the same way, so the same index in both results means the same task.
    today::sort(tasks);
    std::vector<std::string> titles;
    for (const auto& task : tasks)
        titles.push_back(task.title);
    return titles;
}

std::vector<std::int32_t> Database::positions(shared::Day day) {
    auto tasks = ok(database::statements::tasks_between_query(*db, day, day));
    today::sort(tasks);
    std::vector<std::int32_t> result;
    for (const auto& task : tasks)
        result.push_back(task.position);
    return result;
}

std::vector<std::string> Database::plan_row(int row) {
    std::vector<std::string> titles;
    for (const auto& routine : ok(database::statements::routines_query(*db))) {
        // A routine that stands on several rows is listed on each of them, in the order of the
        // query.
        if (actions::stands_on(routine, row))
            titles.push_back(routine.title);
    }
    return titles;
}

std::vector<std::string> Database::goal_names() {
    std::vector<std::string> names;
    for (const auto& goal : ok(database::statements::goals_query(*db)))
        names.push_back(goal.name);
    return names;
}

} // namespace actions_test
