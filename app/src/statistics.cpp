/*
 * Turns time entries into the hours shown for the current week and for one week, month and year
 * `offset` periods back. Entries first become day, goal and second records in one `compute`; the
 * other sorts these into tables of whole seconds, turns them into `Buckets` of hours and lets
 * `period` work out bars, scale and totals. A separate sum per day feeds `heatmap`, whose squares
 * end up in the year's period. Days travel as plain numbers since 1970-01-01, so that placing one
 * in a period is a subtraction. Nothing is kept between calls.
 */
#include "statistics.h"
#include "app/src/dates.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace statistics {

namespace {

using Days = date::sys_days;

std::int32_t day_number(shared::Day day) {
    return Days { day }.time_since_epoch().count();
}

shared::Day add_days(shared::Day day, std::int64_t count) {
    return shared::Day { Days { day } + date::days { static_cast<int>(count) } };
}

std::vector<std::int32_t> week_labels(shared::Day start) {
    std::vector<std::int32_t> labels;
    for (int i = 0; i < 7; ++i)
        labels.push_back(app::weekday(add_days(start, i)));
    return labels;
}

std::vector<std::int32_t> count_labels(std::int32_t first, std::int32_t count) {
    std::vector<std::int32_t> labels;
    for (std::int32_t label = first; label < first + count; ++label)
        labels.push_back(label);
    return labels;
}

// The first day of the month `offset` months from today's month.
shared::Day month_start(shared::Day today, std::int32_t offset) {
    // Months are counted from year 0 so that an offset can cross years: March 2024 with offset -3
    // gives 24288 + 2 - 3 = 24285 + 2, that is 24287, which splits into year 2023 and month 12.
    const std::int64_t months = 12 * std::int64_t { int(today.year()) } + (unsigned(today.month()) - 1) + offset;
    // Division in C++ rounds towards zero, so a negative count is rounded down by hand: -1 must
    // give year -1 and month 12, not year 0 and month 0.
    const std::int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const auto month = static_cast<unsigned>(months - 12 * year + 1);
    return date::year { static_cast<int>(year) } / date::month { month } / 1;
}

shared::Day next_month(shared::Day first) {
    // Adding to a year and month, without a day, carries December into January of the next year
    // and cannot land on a day the next month lacks.
    return shared::Day { (date::year_month { first.year(), first.month() } + date::months { 1 }) / 1 };
}

} // namespace

shared::Day week_start(shared::Day day, bool sunday) {
    const int w = app::weekday(day);
    // `w` is 0 on Monday and 6 on Sunday. A Wednesday (2) goes back 2 days to Monday, or (2 + 1) %
    // 7 = 3 days to Sunday; a Sunday goes back 6 days or none.
    return add_days(day, -(sunday ? (w + 1) % 7 : w));
}

std::int32_t min_offset(shared::Day today) {
    // One offset step moves the year period furthest, so the year alone sets the bound. The outer
    // `min` keeps the result at 0 or below, which `clamp_offset` needs for a valid range.
    return std::min(0, earliest_year - int(today.year()));
}

std::int32_t clamp_offset(shared::Day today, std::int32_t offset) {
    return std::clamp(offset, min_offset(today), 0);
}

shared::Day first_day(shared::Day today, bool sunday, std::int32_t offset) {
    offset = clamp_offset(today, offset);
    const auto current = week_start(today, sunday);
    const auto back = add_days(current, 7 * std::int64_t { offset });
    const auto month = month_start(today, offset);
    const shared::Day year = (today.year() + date::years { offset }) / 1 / 1;
    // None of the four is earliest in every case. On Wednesday 1 January 2025 with offset 0 and
    // Monday weeks, the week starts on 30 December 2024, before both month and year; the current
    // week counts too because it is shown at any offset.
    return std::min({ current, back, month, year });
}

// `rows` takes its size from the member `labels`, not from the parameter, which has been moved
// from by then. This relies on `labels` being declared before `rows`.
Buckets::Buckets(std::vector<std::int32_t> bucket_labels, std::size_t goal_count)
    : labels(std::move(bucket_labels))
    , rows(labels.size(), std::vector<float>(goal_count, 0.0f)) {
}

std::vector<float> Buckets::totals(std::size_t goal_count) const {
    std::vector<float> sums(goal_count, 0.0f);
    for (const auto& row : rows) {
        for (std::size_t g = 0; g < goal_count && g < row.size(); ++g)
            sums[g] += row[g];
    }
    return sums;
}

ui::Period Buckets::period(
    const std::vector<QColor>& colors, const std::vector<bool>& included, shared::Day first, shared::Day last) const {
    const std::size_t goal_count = std::min(colors.size(), included.size());
    ui::Period period;
    // These sums cover the goals that are filtered out as well; only the bars and `period.total`
    // below leave them out.
    const auto sums = totals(colors.size());
    period.totals = QList<float>(sums.begin(), sums.end());

    float max = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ui::Stat stat;
        stat.label = labels[i];
        for (std::size_t g = 0; g < goal_count && g < rows[i].size(); ++g) {
            if (!included[g])
                continue;
            const float hours = rows[i][g];
            stat.total += hours;
            // A goal without time in this bucket gets no segment, so the segments cannot be
            // matched to goals by position; each carries its own colour.
            if (hours > 0)
                stat.segments.push_back(ui::Segment { colors[g], hours });
        }
        max = std::max(max, stat.total);
        period.stats.push_back(std::move(stat));
    }

    static constexpr float steps[] = { 0.5f, 1, 2, 4, 5, 10, 20, 25, 40, 50, 100, 200, 250 };
    // Takes the smallest step that covers the tallest bar in at most 6 steps. For 13 hours, 2
    // would need 7 steps, so 4 is chosen, with 4 steps reaching 16. Above 1500 hours (6 times 250)
    // the 500 set here stays. With no hours the step is 0.5, and the lower bound of 1 on `steps`
    // still leaves a scale.
    period.step = 500;
    for (const float step : steps) {
        if (std::ceil(max / step) <= 6) {
            period.step = step;
            break;
        }
    }
    // Absurd totals (entries spanning centuries from the server) must not overflow the int.
    period.steps = std::max(1, static_cast<int>(std::min(std::ceil(max / period.step), 1e9f)));

    for (std::size_t g = 0; g < goal_count; ++g) {
        if (included[g])
            period.total += sums[g];
    }

    period.day = static_cast<int>(unsigned(first.day()));
    // Months are handed to the view counted from 0, days from 1.
    period.month = static_cast<int>(unsigned(first.month())) - 1;
    period.year = int(first.year());
    period.end_day = static_cast<int>(unsigned(last.day()));
    period.end_month = static_cast<int>(unsigned(last.month())) - 1;
    return period;
}

// Lays the year out with a column per week and a row per day of the week, counted from the start
// of the week holding 1 January. In 2024 with Sunday weeks the grid starts on 31 December 2023, so
// 1 January has n = 1: column 0, row 1. Days of the neighbouring years get no square.
Heatmap heatmap(date::year year, bool sunday, const DayHours& hours) {
    const shared::Day january = year / 1 / 1;
    const shared::Day december = year / 12 / 31;
    const auto grid = Days { week_start(january, sunday) };
    const auto first = day_number(january);
    const auto last = day_number(december);

    const auto hours_on = [&hours](std::int32_t day) {
        const auto found = hours.find(day);
        return found == hours.end() ? 0.0f : found->second;
    };
    float max = 0;
    for (auto day = first; day <= last; ++day)
        max = std::max(max, hours_on(day));

    Heatmap map;
    for (auto day = first; day <= last; ++day) {
        const shared::Day date { Days { date::days { day } } };
        const int n = (Days { date } - grid).count();
        ui::Square square;
        square.column = n / 7;
        square.row = n % 7;
        square.day = static_cast<int>(unsigned(date.day()));
        square.month = static_cast<int>(unsigned(date.month())) - 1;
        square.weekday = app::weekday(date);
        square.hours = hours_on(day);
        // NaN and infinities from absurd sums fall to level 0 or 4 rather than into an undefined cast.
        const float level = max > 0 ? std::ceil(square.hours / max * 4) : 0;
        // Any ordinary share of the busiest day rounds up, so a little work still shows: with a
        // maximum of 8 hours, 2 hours give level 1, 2.5 give level 2 and 8 give level 4.
        square.level = level > 0 ? static_cast<int>(std::min(level, 4.0f)) : 0;
        map.squares.push_back(square);
    }
    // Both dates are week starts, so the difference divides evenly by 7; the 1 counts the first
    // column itself.
    map.weeks = (Days { week_start(december, sunday) } - grid).count() / 7 + 1;
    return map;
}

// With duplicate ids the first goal in the list wins.
std::optional<std::size_t> goal_of(std::span<const Goal> goals, const std::string& goal_id) {
    for (std::size_t g = 0; g < goals.size(); ++g) {
        if (goals[g].id == goal_id)
            return g;
    }
    return std::nullopt;
}

std::int32_t local_day(shared::Timestamp time, const date::time_zone* zone) {
    // The shift to local time comes before the cut to a day: 23:30 UTC on 5 March is already 6
    // March in a zone one hour ahead. `floor` rounds down before 1970 too, where a cast would
    // round towards zero and give the next day.
    return day_number(shared::Day { date::floor<date::days>(zone->to_local(shared::floor_seconds(time))) });
}

std::int64_t tracked(shared::Timestamp start, std::optional<shared::Timestamp> end, shared::Timestamp now) {
    // An entry that ends before it starts, or a running one that starts after `now`, counts as 0
    // rather than taking time off others.
    return std::max<std::int64_t>(0, shared::seconds_between(start, end.value_or(now)));
}

Result compute(std::span<const Goal> goals, std::span<const models::Entry> entries,
    const std::unordered_map<std::string, std::string>& tasks, shared::Day today, bool sunday, shared::Timestamp now,
    std::int32_t offset, const date::time_zone* zone) {
    std::vector<Time> times;
    times.reserve(entries.size());
    for (const auto& entry : entries) {
        const auto task = tasks.find(entry.task_id);
        if (task == tasks.end())
            continue;
        const auto g = goal_of(goals, task->second);
        if (!g)
            continue;
        // The whole length goes to the starting day: work from 23:00 to 02:00 adds three hours to
        // the first day and nothing to the second.
        times.push_back(Time { local_day(entry.started_at, zone), *g, tracked(entry.started_at, entry.ended_at, now) });
    }
    return compute(goals, times, today, sunday, offset);
}

Result compute(std::span<const Goal> goals, std::span<const Time> times, shared::Day today, bool sunday,
    std::int32_t offset) {
    // The same offset counts weeks, months and years alike: -1 means last week, last month and
    // last year.
    offset = clamp_offset(today, offset);
    const std::size_t goal_count = goals.size();

    const auto current_start = week_start(today, sunday);
    const auto week_first = add_days(current_start, 7 * std::int64_t { offset });
    const auto month_first = month_start(today, offset);
    const auto month_last = add_days(next_month(month_first), -1);
    const auto year = today.year() + date::years { offset };
    const auto month_days = day_number(month_last) - day_number(month_first) + 1;

    // Whole seconds are summed, so the hours do not depend on the order of the entries.
    using Seconds = std::vector<std::vector<std::int64_t>>;
    const auto table = [goal_count](std::size_t buckets) { return Seconds(buckets, std::vector<std::int64_t>(goal_count)); };
    Seconds current = table(7);
    Seconds week = table(7);
    Seconds month = table(static_cast<std::size_t>(month_days));
    Seconds months = table(12);
    std::unordered_map<std::int32_t, std::int64_t> per_day;

    const auto current_number = day_number(current_start);
    const auto week_number = day_number(week_first);
    const auto month_number = day_number(month_first);
    const auto year_first = day_number(year / 1 / 1);
    const auto year_last = day_number(year / 12 / 31);
    for (const auto& time : times) {
        // `goal` is used as a column index below, so one outside the list has to be skipped here.
        if (time.goal >= goal_count)
            continue;
        const auto g = time.goal;
        const auto number = time.day;
        // The heat map has no goal columns to filter later, so the filter applies while summing.
        // The tables below keep every listed goal and leave the filter to `period`.
        if (goals[g].included)
            per_day[number] += time.seconds;
        // The tests are independent, since one day can lie in several periods. Widening to 64 bits
        // keeps the subtraction from overflowing for far-off days.
        if (const auto i = std::int64_t { number } - current_number; i >= 0 && i < 7)
            current[static_cast<std::size_t>(i)][g] += time.seconds;
        if (const auto i = std::int64_t { number } - week_number; i >= 0 && i < 7)
            week[static_cast<std::size_t>(i)][g] += time.seconds;
        if (const auto i = std::int64_t { number } - month_number; i >= 0 && i < month_days)
            month[static_cast<std::size_t>(i)][g] += time.seconds;
        if (number >= year_first && number <= year_last) {
            const shared::Day day { Days { date::days { number } } };
            months[unsigned(day.month()) - 1][g] += time.seconds;
        }
    }

    const auto hours = [](std::int64_t seconds) { return static_cast<float>(seconds) / 3600.0f; };
    const auto buckets = [&](std::vector<std::int32_t> labels, const Seconds& sums) {
        Buckets made(std::move(labels), goal_count);
        for (std::size_t i = 0; i < sums.size(); ++i)
            for (std::size_t g = 0; g < goal_count; ++g)
                made.rows[i][g] = hours(sums[i][g]);
        return made;
    };

    std::vector<QColor> colors;
    std::vector<bool> included;
    for (const auto& goal : goals) {
        colors.push_back(goal.color);
        included.push_back(goal.included);
    }

    Result result;
    // Uses `totals` rather than `period`, so the filter does not touch these hours.
    result.current_week = buckets(week_labels(current_start), current).totals(goal_count);
    result.week
        = buckets(week_labels(week_first), week).period(colors, included, week_first, add_days(week_first, 6));
    result.month = buckets(count_labels(1, month_days), month).period(colors, included, month_first, month_last);
    result.year = buckets(count_labels(0, 12), months).period(colors, included, year / 1 / 1, year / 12 / 31);
    DayHours day_hours;
    for (const auto& [day, seconds] : per_day)
        day_hours[day] = hours(seconds);
    // Gets the same clamped year as the year period, so squares and bars describe the same days.
    auto map = heatmap(year, sunday, day_hours);
    result.year.squares = std::move(map.squares);
    result.year.weeks = map.weeks;
    return result;
}

} // namespace statistics
