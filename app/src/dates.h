#pragma once

// "Now", "today" and the local zone for the whole core; tests replace the clock.

#include "shared/clock.h"
#include "shared/values.h"

#include <date/tz.h>
#include <functional>
#include <optional>
#include <string>

namespace app {

// The current UTC time (shared::now, which tests replace).
shared::Timestamp now();

// The program's local zone: TZ when set (a leading ':' dropped) and known, else the system zone (where
// /etc/localtime leads). Read once and kept until `zone_changed` finds it changed.
const date::time_zone* zone();

// Drops the cached zone so the next call reads it afresh.
void reset_zone();

// Looks whether TZ, the target of /etc/localtime or the modification time of either changed since the zone was
// read, and reads it again when they did (a few system calls: run at each refresh and tick). True when the
// zone is now another one.
bool zone_changed();

// Reads the system zone from another file than /etc/localtime (tests).
void set_localtime_path(std::string path);

// Local calendar date of an instant.
shared::Day local_day(shared::Timestamp time, const date::time_zone* tz = zone());

// Today's local date.
shared::Day today();

// Hours of the local time of day of an instant (hour + minute / 60 + second / 3600).
float local_hours(shared::Timestamp time, const date::time_zone* tz = zone());

// The first instant of a local day: local midnight, the earlier instant when it occurs twice, and the
// moment the day begins when midnight does not exist (a DST change at midnight).
shared::Timestamp day_start(shared::Day day, const date::time_zone* tz = zone());

// A local time of day (seconds after midnight) on a date as UTC: the earlier instant when it occurs
// twice, none when it does not exist.
std::optional<shared::Timestamp> local_time(shared::Day day, std::chrono::seconds since_midnight,
                                            const date::time_zone* tz = zone());

// Days between two dates (b - a).
int days_between(shared::Day a, shared::Day b);

// A date moved by whole days.
shared::Day add_days(shared::Day day, int days);

// 0 Monday .. 6 Sunday.
int weekday(shared::Day day);

} // namespace app
