/*
 * Builds a synthetic planner history in memory and writes it to a database. make draws goals
 * first, then routines, tasks and entries, because each kind picks its references from those
 * already made; fill stores them in the same order. received_tasks derives a batch of further task
 * rows from such a data set. The random choices of a call come from one seeded engine in sequence,
 * so adding, removing or moving a draw changes the values drawn after it.
 */
#include "bench/generate.h"

#include "app/src/database/statements.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>

namespace bench {

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr std::array<std::string_view, 12> colors { "#e5484d", "#f76b15", "#ffc53d", "#46a758", "#12a594", "#0090ff",
    "#3e63dd", "#6e56cf", "#ab4aba", "#d6409f", "#8d8d8d", "#a18072" };

constexpr std::array<std::string_view, 40> words { "write", "review", "call", "plan", "read", "fix", "draft", "send",
    "prepare", "check", "update", "clean", "order", "book", "pay", "study", "report", "invoice", "garden", "kitchen",
    "chapter", "slides", "budget", "meeting", "notes", "letter", "tax", "backup", "release", "design", "school",
    "doctor", "train", "guitar", "run", "swim", "groceries", "bike", "paper", "proposal" };

constexpr std::string_view description
    = "Some context for later:\n\n- [ ] first step\n- [x] ask about the details\n\nSee **notes** and "
      "https://example.org/notes for the rest.";

// The random choices of one data set, all from one seeded engine.
class Dice {
public:
    // The same seed repeats a data set only with the same standard library, as the C++ standard
    // fixes the engine's numbers but not the algorithms of the distributions.
    explicit Dice(std::uint64_t seed)
        : engine(seed) { }

    // Both ends are included and low must not exceed high, so a shape with routines needs at least
    // one goal, and one with tasks needs a goal and a routine.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
    bool chance(double p) { return std::bernoulli_distribution(p)(engine); }
    std::int64_t nanos() { return std::uniform_int_distribution<std::int64_t>(0, 999'999'999)(engine); }

    // A version 4 UUID text made from the engine, so ids repeat with the seed.
    std::string uuid() {
        // The masks set the fixed UUID bits: the third group starts with 4 (the version), and the
        // top bits 10 of the second half make the fourth group start with 8, 9, a or b.
        const std::uint64_t high = (engine() & ~0xF000ull) | 0x4000ull;
        const std::uint64_t low = (engine() & ~(3ull << 62)) | (2ull << 62);
        // 32 hex digits, 4 hyphens and the closing null.
        char text[37];
        std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
            static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
            static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
            static_cast<unsigned long long>(low & 0xFFFF'FFFF'FFFFull));
        return text;
    }

    // The count must be at least 1, since the first letter is made a capital at the end; that
    // arithmetic relies on the words being lowercase ASCII.
    std::string title(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            text += words[static_cast<std::size_t>(between(0, words.size() - 1))];
        }
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    }

    std::mt19937_64 engine;
};

shared::Day plus(shared::Day day, int days) {
    return shared::Day { date::sys_days(day) + date::days(days) };
}

// The hour and minute are UTC, as the day counts from midnight in sys_days.
shared::Timestamp at(shared::Day day, int hour, int minute, std::int64_t nanos = 0) {
    return shared::Timestamp(date::sys_days(day)) + hours(hour) + minutes(minute) + nanoseconds(nanos);
}

// Needs data.goals filled, as the routine takes its goal from there. The index, not the dice,
// settles the repeat kind and the position: the kinds take turns in fives, and seven routines in a
// row share a position (0 to 6 get 0, 7 to 13 get 1).
models::Routine routine(Dice& dice, const Data& data, shared::Day first, int index) {
    models::Routine r;
    r.id = dice.uuid();
    r.goal_id = data.goals[static_cast<std::size_t>(dice.between(0, static_cast<int>(data.goals.size()) - 1))].id;
    r.title = dice.title(dice.between(1, 3));
    r.weekday = static_cast<std::int16_t>(dice.between(0, 6));
    r.repeat = static_cast<std::int16_t>(index % 5);
    r.weekdays = models::weekday_bit(r.weekday);
    // Some weekly routines get a second weekday two days on, wrapping at the week's end: weekday 6
    // adds (6 + 2) % 7 = 1.
    if (r.repeat == models::weekly && dice.chance(0.4))
        r.weekdays = static_cast<std::int16_t>(
            r.weekdays | models::weekday_bit(static_cast<std::int16_t>((r.weekday + 2) % 7)));
    if (r.repeat != models::weekly && r.repeat != models::daily)
        r.day = plus(first, dice.between(0, 3000));
    const int variants = dice.between(0, 4);
    for (int v = 0; v < variants; ++v) {
        if (v > 0)
            r.variants += '\n';
        r.variants += dice.title(2);
    }
    // Stays a valid index into the variant lines, or 0 when there are none.
    r.next_variant = variants > 0 ? dice.between(0, variants - 1) : 0;
    r.position = index / 7;
    r.updated_at = at(plus(first, dice.between(0, 3600)), dice.between(6, 21), dice.between(0, 59), dice.nanos());
    r.deleted = dice.chance(0.05);
    return r;
}

} // namespace

Data make(const Shape& shape) {
    Dice dice(shape.seed);
    Data data;
    // Counts about one leap day in four years: 10 years give 3650 + 2 = 3652 days.
    const int span = shape.years * 365 + shape.years / 4;
    const shared::Day first = plus(shape.today, -span);

    data.goals.reserve(static_cast<std::size_t>(shape.goals));
    int active = 0;
    int archived = 0;
    for (int i = 0; i < shape.goals; ++i) {
        models::Goal goal;
        goal.id = dice.uuid();
        goal.name = dice.title(dice.between(1, 2));
        if (dice.chance(0.3))
            goal.description = std::string(description);
        goal.color = std::string(colors[static_cast<std::size_t>(i) % colors.size()]);
        // Goals 5, 11, 17 and so on are archived. Active and archived goals are numbered
        // separately, so each group's positions run from 0 without gaps.
        goal.archived = i % 6 == 5;
        goal.position = goal.archived ? archived++ : active++;
        goal.updated_at
            = at(plus(first, dice.between(0, span)), dice.between(6, 21), dice.between(0, 59), dice.nanos());
        goal.deleted = i % 25 == 24;
        data.goals.push_back(std::move(goal));
    }

    data.routines.reserve(static_cast<std::size_t>(shape.routines));
    for (int i = 0; i < shape.routines; ++i)
        data.routines.push_back(routine(dice, data, first, i));

    // Most tasks lie in the past; a few are planned in the coming month.
    std::vector<int> offsets(static_cast<std::size_t>(shape.tasks));
    // About one offset in fifty lies 1 to 30 days ahead; the others reach from today (0) back to
    // the first day.
    for (auto& offset : offsets)
        offset = dice.chance(0.02) ? dice.between(1, 30) : -dice.between(0, span);
    // The sorting brings tasks of one day together, which the position count below needs, and
    // leaves data.tasks in day order, which the choice of the running entry's task needs.
    std::sort(offsets.begin(), offsets.end());

    std::unordered_set<std::string> ids;
    data.tasks.reserve(offsets.size());
    int position = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Counts up within a day and restarts on the next: offsets -3, -3, -1 give positions 0, 1,
        // 0.
        position = i > 0 && offsets[i] == offsets[i - 1] ? position + 1 : 0;
        const shared::Day day = plus(shape.today, offsets[i]);
        models::Task task;
        const auto& goal = data.goals[static_cast<std::size_t>(dice.between(0, shape.goals - 1))];
        task.goal_id = goal.id;
        if (dice.chance(0.25)) {
            const auto& r = data.routines[static_cast<std::size_t>(dice.between(0, shape.routines - 1))];
            // The routine may give no id for this day, or one that an earlier task already has.
            // The task then stays without an id and becomes an ordinary one below, so no routine
            // task appears twice.
            if (auto id = r.task_id(day); id && !ids.contains(*id)) {
                task.id = *id;
                task.routine_id = r.id;
                task.goal_id = r.goal_id;
                task.title = r.task_title();
            }
        }
        if (task.id.empty()) {
            task.id = dice.uuid();
            task.title = dice.title(dice.between(2, 6));
        }
        ids.insert(task.id);
        if (dice.chance(0.2))
            task.description = std::string(description);
        task.day = day;
        if (dice.chance(0.15)) {
            task.due = plus(day, dice.between(0, 14));
            task.due_early = dice.chance(0.3);
            task.due_moved = dice.chance(0.2);
        }
        task.position = position;
        const bool past = offsets[i] < 0;
        task.updated_at = at(day, dice.between(6, 12), dice.between(0, 59), dice.nanos());
        // Daily use carries open tasks onto each new day, so a past day keeps open tasks only for the last week
        // (days the planner was not opened); older ones were done or deleted long ago.
        if (past && (offsets[i] < -7 || dice.chance(0.85))) {
            // Completion falls at noon or later and the last update up to an hour after it, so
            // updated_at is never before completed_at.
            task.completed_at = at(day, dice.between(12, 22), dice.between(0, 59), dice.nanos());
            task.updated_at = *task.completed_at + seconds(dice.between(0, 3600));
        }
        task.deleted = dice.chance(0.05);
        // Only tasks from two days ago onward can be dirty, future ones included.
        task.dirty = offsets[i] > -3 && dice.chance(0.5);
        data.tasks.push_back(std::move(task));
    }

    // Entries on tasks up to today, mostly completed ones, within their day.
    std::vector<std::size_t> worked;
    for (std::size_t i = 0; i < data.tasks.size(); ++i)
        if (date::sys_days(data.tasks[i].day) <= date::sys_days(shape.today))
            worked.push_back(i);
    data.entries.reserve(static_cast<std::size_t>(shape.entries));
    // Stops one short of shape.entries to leave room for the running entry: 100 asked for gives 99
    // here and one below. Without a task up to today there are no entries at all.
    for (int i = 0; i + 1 < shape.entries && !worked.empty(); ++i) {
        const auto& task
            = data.tasks[worked[static_cast<std::size_t>(dice.between(0, static_cast<int>(worked.size()) - 1))]];
        models::Entry entry;
        entry.id = dice.uuid();
        entry.task_id = task.id;
        // Today's entries all end before the running one started at 11:00.
        const bool today = task.day == shape.today;
        // A past day's latest start, 19:59, plus 180 minutes ends just after 22:59, so the entry
        // does not cross midnight UTC.
        entry.started_at = at(task.day, dice.between(6, today ? 8 : 19), dice.between(0, 59), dice.nanos());
        entry.ended_at = entry.started_at + minutes(dice.between(5, today ? 60 : 180)) + nanoseconds(dice.nanos());
        entry.updated_at = *entry.ended_at + nanoseconds(dice.nanos());
        entry.deleted = dice.chance(0.03);
        entry.dirty = date::sys_days(task.day) + date::days(3) > date::sys_days(shape.today) && dice.chance(0.5);
        data.entries.push_back(std::move(entry));
    }
    // Entries were drawn for random tasks, so they are put in order of start here. The running one
    // is appended afterwards and keeps that order, as it starts later than all of them.
    std::sort(data.entries.begin(), data.entries.end(),
        [](const models::Entry& a, const models::Entry& b) { return a.started_at < b.started_at; });
    if (shape.entries > 0 && !worked.empty()) {
        models::Entry running;
        running.id = dice.uuid();
        // The last of the worked tasks is on the latest day that is not after today, because the
        // tasks are in day order.
        running.task_id = data.tasks[worked.back()].id;
        running.started_at = at(shape.today, 11, 0, dice.nanos());
        running.updated_at = running.started_at;
        running.dirty = true;
        data.entries.push_back(std::move(running));
    }
    return data;
}

database::Result<void> fill(database::Connection& db, const Data& data) {
    using database::Result;
    // Rows go in after the rows they refer to: goals, routines, tasks, entries. The first failed
    // write stops the fill and its error is returned.
    return database::transaction(db, [&](database::Connection& c) -> Result<void> {
        for (const auto& goal : data.goals)
            if (auto done = database::statements::goal_replace(c, goal); !done)
                return done.error();
        for (const auto& r : data.routines)
            if (auto done = database::statements::routine_replace(c, r); !done)
                return done.error();
        for (const auto& task : data.tasks)
            if (auto done = database::statements::task_replace(c, task); !done)
                return done.error();
        for (const auto& entry : data.entries)
            if (auto done = database::statements::entry_replace(c, entry); !done)
                return done.error();
        return {};
    });
}

std::vector<models::Task> received_tasks(const Data& data, std::size_t count, bool replacing, std::uint64_t seed) {
    Dice dice(seed);
    std::vector<models::Task> tasks;
    tasks.reserve(count);
    // Becomes -1 for a data set without tasks; the loop then does not run and the result is empty.
    const int last = static_cast<int>(data.tasks.size()) - 1;
    for (std::size_t i = 0; i < count && last >= 0; ++i) {
        // Replaced rows are distinct stored ones (7919 is prime to any likely task count); new rows copy
        // the values of a random stored one under a fresh id.
        models::Task task = replacing ? data.tasks[(i * 7919) % data.tasks.size()]
                                      : data.tasks[static_cast<std::size_t>(dice.between(0, last))];
        if (replacing) {
            task.title += " (edited)";
            // 400 days on, the copy is newer than the stored row with the same id.
            task.updated_at += hours(24 * 400);
        } else {
            task.id = dice.uuid();
            // The fresh id is not one made by the routine for that day, so the copy drops its link
            // to the routine.
            task.routine_id.reset();
            task.updated_at += seconds(dice.between(1, 3600));
        }
        task.dirty = false;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

} // namespace bench
