#include "app/src/dates.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace app {

namespace {

const date::time_zone*& cached_zone()
{
    static const date::time_zone* cached = nullptr;
    return cached;
}

const date::time_zone* find_zone()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        try {
            return date::locate_zone(name);
        } catch (const std::exception&) {
            // An unknown TZ falls back to the system zone.
        }
    }
    try {
        return date::current_zone();
    } catch (const std::exception&) {
        return date::locate_zone("UTC");
    }
}

} // namespace

shared::Timestamp now() { return shared::now(); }

const date::time_zone* zone()
{
    auto& cached = cached_zone();
    if (!cached)
        cached = find_zone();
    return cached;
}

void reset_zone() { cached_zone() = nullptr; }

shared::Day local_day(shared::Timestamp time, const date::time_zone* tz)
{
    auto local = tz->to_local(time);
    return shared::Day { date::floor<date::days>(local) };
}

shared::Day today() { return local_day(now()); }

float local_hours(shared::Timestamp time, const date::time_zone* tz)
{
    auto local = tz->to_local(time);
    auto since = local - date::floor<date::days>(local);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return static_cast<float>(seconds / 3600) + static_cast<float>(seconds / 60 % 60) / 60.0f
        + static_cast<float>(seconds % 60) / 3600.0f;
}

shared::Timestamp day_start(shared::Day day, const date::time_zone* tz)
{
    const auto local = date::local_days { day };
    const auto info = tz->get_info(local);
    // A skipped midnight begins the day at the transition; a repeated one at its first occurrence.
    const auto instant = info.result == date::local_info::nonexistent
        ? info.first.end
        : date::sys_seconds { local.time_since_epoch() } - info.first.offset;
    const auto lowest = std::chrono::ceil<std::chrono::seconds>(shared::Timestamp::min());
    const auto highest = std::chrono::floor<std::chrono::seconds>(shared::Timestamp::max());
    return std::chrono::time_point_cast<shared::Timestamp::duration>(std::clamp(instant, lowest, highest));
}

std::optional<shared::Timestamp> local_time(shared::Day day, std::chrono::seconds since_midnight,
                                            const date::time_zone* tz)
{
    date::local_seconds local { date::local_days(day).time_since_epoch() + since_midnight };
    auto info = tz->get_info(local);
    if (info.result == date::local_info::nonexistent)
        return std::nullopt;
    return shared::Timestamp { local.time_since_epoch() - info.first.offset };
}

int days_between(shared::Day a, shared::Day b)
{
    return static_cast<int>((date::sys_days(b) - date::sys_days(a)).count());
}

shared::Day add_days(shared::Day day, int days) { return shared::Day { date::sys_days(day) + date::days(days) }; }

int weekday(shared::Day day)
{
    return static_cast<int>(date::weekday(date::sys_days(day)).iso_encoding()) - 1;
}

} // namespace app
