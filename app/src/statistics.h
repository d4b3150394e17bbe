#pragma once

// Time worked per week, month and year, from the stored time entries. Pure computation: no database, no UI reads.

#include "app/src/models/entry.h"
#include "shared/values.h"
#include "ui/statistics_records.h"

#include <QColor>
#include <cstddef>
#include <cstdint>
#include <date/date.h>
#include <date/tz.h>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace statistics {

// One row of the goal list, in the order the goals are shown.
struct Goal {
    std::string id;
    QColor color;
    // False when the goal is left out of the statistics by the filter.
    bool included = true;
};

// Hours per local date (days since 1970-01-01) of the included goals.
using DayHours = std::unordered_map<std::int32_t, float>;

// The working table of one period: one row per bucket, one column per goal.
struct Buckets {
    std::vector<std::int32_t> labels;
    std::vector<std::vector<float>> rows;

    Buckets(std::vector<std::int32_t> bucket_labels, std::size_t goal_count);

    // Per goal index, the sum of that goal's hours over all buckets.
    std::vector<float> totals(std::size_t goal_count) const;
    // The period as the view shows it; colours and flags are the goal list's columns.
    ui::Period period(const std::vector<QColor>& colors, const std::vector<bool>& included, shared::Day first,
        shared::Day last) const;
};

// What one refresh shows.
struct Result {
    // Hours of the current calendar week per goal, whatever the offset and the filter.
    std::vector<float> current_week;
    ui::Period week;
    ui::Period month;
    ui::Period year;
};

// The heat map of one year.
struct Heatmap {
    QList<ui::Square> squares;
    int weeks = 0;
};

// Earliest year the periods reach back to: the first representable year.
inline constexpr int earliest_year = int(shared::first_year);

// First day of the week holding the day; Sunday weeks start on Sunday.
shared::Day week_start(shared::Day day, bool sunday);
// The lowest offset whose periods all stay at or after 1 January of earliest_year (0 at most).
std::int32_t min_offset(shared::Day today);
// The offset clamped to [min_offset(today), 0].
std::int32_t clamp_offset(shared::Day today, std::int32_t offset);

// The earliest local date whose entries compute needs.
shared::Day first_day(shared::Day today, bool sunday, std::int32_t offset);


// Squares and column count of the year's heat map from the hours per day.
Heatmap heatmap(date::year year, bool sunday, const DayHours& hours);

// Time worked on one local date for one goal of the goal list.
struct Time {
    std::int32_t day = 0; // days since 1970-01-01
    std::size_t goal = 0; // index into the goal list
    std::int64_t seconds = 0;
};

// The index of a goal id in the goal list; none when it is not listed.
std::optional<std::size_t> goal_of(std::span<const Goal> goals, const std::string& goal_id);
// The local date of an instant, as days since 1970-01-01.
std::int32_t local_day(shared::Timestamp time, const date::time_zone* zone);
// Whole seconds from the start to the end (to `now` while running), at least 0.
std::int64_t tracked(shared::Timestamp start, std::optional<shared::Timestamp> end, shared::Timestamp now);

// The hours of the current week per goal and the week, month and year periods `offset` periods back (0 or less;
// clamped to min_offset), from the time worked per day and goal.
Result compute(std::span<const Goal> goals, std::span<const Time> times, shared::Day today, bool sunday,
    std::int32_t offset);

// The same from the entries: each counts on the local date it started, for the goal of its task. Entries of
// unknown tasks or goals are left out.
Result compute(std::span<const Goal> goals, std::span<const models::Entry> entries,
    const std::unordered_map<std::string, std::string>& tasks, shared::Day today, bool sunday, shared::Timestamp now,
    std::int32_t offset, const date::time_zone* zone);

} // namespace statistics
