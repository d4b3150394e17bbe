#include "tests/shots/fixture.h"

#include "app/src/database/manager.h"
#include "app/src/dates.h"
#include "bench/generate.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace shots {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

enum Goal { work, health, home, guitar, reading, old_website };

// Ids that are the same in every run, so rows that sort alike keep their order: one hex digit tells the
// table (8 goals, 9 routines, a tasks, b entries).
std::string id(char table, int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-%c000-%012d", table, n);
    return text;
}

// A stable scatter of two numbers, for choices that look random but never change.
std::uint32_t scatter(int a, int b) {
    auto x = static_cast<std::uint32_t>(a) * 2654435761u ^ static_cast<std::uint32_t>(b) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return x;
}

int between(int a, int b, int low, int high) {
    return low + static_cast<int>(scatter(a, b) % static_cast<std::uint32_t>(high - low + 1));
}

shared::Timestamp at(shared::Day day, int minute_of_day) {
    return app::local_time(day, minutes(minute_of_day)).value_or(app::day_start(day));
}

shared::Day on(int year, unsigned month, unsigned day) {
    return shared::Day { date::year { year } / date::month { month } / date::day { day } };
}

class Builder {
public:
    // Room for every routine up front: the fixture keeps references to some while it adds more.
    Builder() { data.routines.reserve(32); }

    bench::Data data;

    void goal(std::string name, std::string description, std::string color, bool archived = false) {
        models::Goal g;
        g.id = id('8', static_cast<int>(data.goals.size()));
        g.name = std::move(name);
        g.description = std::move(description);
        g.color = std::move(color);
        g.archived = archived;
        g.position = archived ? 0 : static_cast<std::int32_t>(data.goals.size());
        g.updated_at = at(on(2026, 1, 2), 9 * 60);
        data.goals.push_back(std::move(g));
    }

    // A routine on a set of weekdays (0 Monday), with an anchor day for the kinds that need one.
    const models::Routine& routine(Goal goal, std::string title, std::int16_t repeat, std::initializer_list<int> weekdays,
        std::string variants = {}, std::optional<shared::Day> anchor = {}) {
        models::Routine r;
        r.id = id('9', static_cast<int>(data.routines.size()));
        r.goal_id = data.goals[goal].id;
        r.title = std::move(title);
        r.repeat = repeat;
        for (const int w : weekdays)
            r.weekdays = static_cast<std::int16_t>(r.weekdays | models::weekday_bit(static_cast<std::int16_t>(w)));
        r.weekday = static_cast<std::int16_t>(weekdays.size() > 0 ? *weekdays.begin() : 0);
        r.variants = std::move(variants);
        r.day = anchor;
        r.position = static_cast<std::int32_t>(data.routines.size());
        r.updated_at = at(on(2026, 1, 2), 10 * 60);
        data.routines.push_back(std::move(r));
        return data.routines.back();
    }

    // A task at the end of its day's list; `routine` makes it that routine's task of the day.
    models::Task& task(Goal goal, std::string title, shared::Day day, const models::Routine* routine = nullptr) {
        models::Task t;
        t.id = routine ? *routine->task_id(day) : id('a', m_tasks++);
        t.goal_id = routine ? routine->goal_id : data.goals[goal].id;
        if (routine)
            t.routine_id = routine->id;
        t.title = std::move(title);
        t.day = day;
        t.position = day == m_day ? ++m_position : (m_position = 0);
        m_day = day;
        t.updated_at = at(day, 8 * 60);
        data.tasks.push_back(std::move(t));
        return data.tasks.back();
    }

    // Time worked on the last task, from a minute of its day.
    void worked(int from, int length) {
        const auto& t = data.tasks.back();
        models::Entry e;
        e.id = id('b', static_cast<int>(data.entries.size()));
        e.task_id = t.id;
        e.started_at = at(t.day, from);
        e.ended_at = at(t.day, from + length);
        e.updated_at = *e.ended_at;
        data.entries.push_back(std::move(e));
    }

    // The last task finished when its last entry ended.
    void finished() {
        auto& t = data.tasks.back();
        t.completed_at = data.entries.empty() ? at(t.day, 18 * 60) : *data.entries.back().ended_at;
        t.updated_at = *t.completed_at;
    }

    // A finished task with one entry.
    void done(Goal goal, std::string title, shared::Day day, int from, int length) {
        task(goal, std::move(title), day);
        worked(from, length);
        finished();
    }

private:
    int m_tasks = 0;
    shared::Day m_day {};
    std::int32_t m_position = 0;
};

constexpr std::array<std::string_view, 10> office { "Answer the client e-mails", "Review the pull requests",
    "Write the project update", "Prepare the sprint planning", "Draft the budget for next year",
    "Meet the design team", "Fix the login bug", "Update the roadmap", "Interview a new developer",
    "Tidy up the shared drive" };
constexpr std::array<std::string_view, 3> runs { "Run: 5 km easy", "Run: Intervals", "Run: Long run" };
constexpr std::array<std::string_view, 3> practice { "Guitar practice: Scales", "Guitar practice: Chords",
    "Guitar practice: New song" };
constexpr std::array<std::string_view, 4> chores { "Clean the flat", "Do the groceries", "Repair the bike",
    "Sort the paperwork" };

// Finished work on every day from the first of January up to the day before yesterday: office days, runs,
// guitar and reading, lighter weekends, a summer holiday; yesterday (a Sunday) stays empty.
void past(Builder& b) {
    const auto first = on(2026, 1, 5);
    const auto holiday_from = on(2026, 7, 27);
    const auto holiday_to = on(2026, 8, 9);
    const int days = app::days_between(first, today) - 1;
    for (int i = 0; i < days; ++i) {
        const auto day = app::add_days(first, i);
        const int weekday = app::weekday(day);
        const bool holiday = day >= holiday_from && day <= holiday_to;
        if (weekday == 6 && between(i, 1, 0, 2) != 0)
            continue;
        if (weekday == 0 || weekday == 2 || weekday == 4 || (holiday && weekday == 5))
            b.done(health, std::string(runs[static_cast<std::size_t>(i / 2 % 3)]), day, 7 * 60,
                between(i, 2, 30, 55));
        if (weekday < 5 && !holiday) {
            // The office day from nine, lunch after the first block of work.
            int minute = 9 * 60 + between(i, 3, 0, 20);
            const int count = between(i, 4, 2, 4);
            for (int k = 0; k < count && minute < 17 * 60 + 30; ++k) {
                const int length = between(i, 10 + k, 45, 150);
                b.done(work, std::string(office[scatter(i, 20 + k) % office.size()]), day, minute, length);
                minute += length + (k == 0 ? 45 : 10);
            }
        }
        if (weekday == 1 || weekday == 3)
            b.done(guitar, std::string(practice[static_cast<std::size_t>(i / 2 % 3)]), day, 19 * 60,
                between(i, 5, 25, 45));
        if (weekday == 5 && !holiday) {
            b.done(home, std::string(chores[scatter(i, 6) % chores.size()]), day, 10 * 60, between(i, 7, 60, 150));
            b.done(work, "Weekly review", day, 16 * 60, 30);
        }
        if (weekday == 6)
            b.done(home, "Meal prep", day, 17 * 60, 60);
        if (scatter(i, 8) % 4 != 0)
            b.done(reading, "Read 20 pages", day, holiday ? 10 * 60 : 21 * 60 + 30, between(i, 9, 20, 40));
    }
}

} // namespace

std::string write_fixture(const std::string& path) {
    Builder b;
    b.goal("Work", "Client projects, the team and the quarterly report", "#7d8b9c");
    b.goal("Health", "A half marathon in April", "#8c9a7c");
    b.goal("Home", "", "#b8876c");
    b.goal("Guitar", "Three songs by heart before summer", "#9a8a9c");
    b.goal("Reading", "", "#b9a27a");
    b.goal("Old website", "Moved to the new host in spring", "#7f9a96", true);

    using namespace models;
    const auto& run = b.routine(health, "Run", weekly, { 0, 2, 4 }, "5 km easy\nIntervals\nLong run");
    b.data.routines.back().next_variant = 1; // today's run is done
    const auto& plan = b.routine(work, "Plan the week", weekly, { 0 });
    b.routine(guitar, "Guitar practice", weekly, { 1, 3 }, "Scales\nChords\nNew song");
    const auto& read = b.routine(reading, "Read 20 pages", daily, {});
    b.routine(work, "Team retrospective", every_two_weeks, { 4 }, {}, on(2026, 12, 4));
    b.routine(work, "Weekly review", weekly, { 5 });
    b.routine(home, "Meal prep", weekly, { 6 }, "Soup\nCurry\nPasta bake");
    b.routine(home, "Pay the rent", monthly, {}, {}, on(2026, 11, 1));
    b.routine(work, "Check the bank statements", monthly, {}, {}, on(2026, 11, 15));
    b.routine(home, "Renew the car insurance", yearly, {}, {}, on(2026, 12, 18));
    b.routine(home, "Mum's birthday", yearly, {}, {}, on(2026, 3, 8));

    past(b);

    // Today: three tasks done this morning, the report worked on twice, the rest still open.
    b.task(health, "Run: 5 km easy", today, &run);
    b.worked(7 * 60, 38);
    b.finished();
    b.task(work, "Plan the week", today, &plan);
    b.worked(8 * 60 + 30, 25);
    b.finished();
    b.done(work, "Answer the client e-mails", today, 8 * 60 + 55, 45);
    auto& report = b.task(work, "Write the quarterly report", today);
    report.description = "- [x] Outline\n- [x] Collect the figures from finance\n- [ ] Charts for the sales "
                         "section\n- [ ] Send the draft to **Anna**\n\nThe template is on the shared drive.";
    report.due = app::add_days(today, 3);
    b.worked(9 * 60 + 45, 145);
    b.worked(13 * 60, 65);
    // Moved up as due this morning already, so the report stays first and the clock starts on it.
    auto& bank = b.task(home, "Call the bank about the mortgage", today);
    bank.due = today;
    bank.due_moved = true;
    b.task(reading, "Read 20 pages", today, &read);
    b.task(work, "Prepare the slides for Thursday's workshop with the design and marketing teams", today);
    b.task(home, "Fix the dripping kitchen tap", today);
    auto& train = b.task(home, "Book the train to Hamburg", today);
    train.due = app::add_days(today, 2);
    train.due_early = true;

    // The days ahead.
    b.task(health, "Dentist at 9:30", app::add_days(today, 1));
    b.task(work, "Send the invoice to Müller & Co.", app::add_days(today, 1)).due = app::add_days(today, 2);
    b.task(home, "Buy a birthday present for Tom", app::add_days(today, 2));
    b.task(home, "Order the Christmas tree", app::add_days(today, 4));

    auto db = database::manager::open(path);
    if (!db)
        return db.error().message;
    if (auto filled = bench::fill(*db, b.data); !filled)
        return filled.error().message;
    return {};
}

} // namespace shots
