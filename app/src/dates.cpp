/*
 * Converts between UTC instants and local calendar dates and times of day through one zone that is
 * looked up on first use and then kept. The lookup takes a fingerprint of the environment and the
 * localtime file, picks a zone from it and stores both, so that a later check can compare a fresh
 * fingerprint and search again only on a difference. These statics have no lock, so calls that
 * touch them must not overlap.
 */
#include "app/src/dates.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

std::string& localtime_path()
{
    static std::string path = "/etc/localtime";
    return path;
}

// Null means not read yet. The date library owns the zone, so nothing here frees it.
const date::time_zone*& cached_zone()
{
    static const date::time_zone* cached = nullptr;
    return cached;
}

// What tells the zone apart cheaply: TZ, and where the localtime file leads and when it (or the file it leads
// to) last changed.
struct Fingerprint {
    // Unset and empty compare as different, though both lead to the system zone.
    std::optional<std::string> tz;
    std::string target;
    timespec link_time {};
    timespec file_time {};
    ino_t file = 0;

    bool operator==(const Fingerprint& other) const
    {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return tz == other.tz && target == other.target && same(link_time, other.link_time)
            && same(file_time, other.file_time) && file == other.file;
    }
};

// Describes the cached zone, so it counts only while that is not null; `reset_zone` can leave it
// stale.
Fingerprint& seen()
{
    static Fingerprint fingerprint;
    return fingerprint;
}

// A call that fails leaves its field at the default, so a file that stays missing is no change.
Fingerprint fingerprint()
{
    Fingerprint now;
    if (const char* tz = std::getenv("TZ"))
        now.tz = tz;
    const auto& path = localtime_path();
    struct stat status { };
    if (::lstat(path.c_str(), &status) == 0)
        now.link_time = status.st_mtim;
    if (::stat(path.c_str(), &status) == 0) {
        now.file_time = status.st_mtim;
        now.file = status.st_ino;
    }
    char target[4096];
    // `readlink` writes no terminating null, hence the length; on a plain file it fails and the
    // target stays empty.
    if (const auto length = ::readlink(path.c_str(), target, sizeof target); length > 0)
        now.target.assign(target, static_cast<std::size_t>(length));
    return now;
}

const date::time_zone* locate(const std::string& name)
{
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The system zone: the name after "zoneinfo/" where the localtime file leads, else what the date library
// finds for /etc/localtime, else UTC.
const date::time_zone* system_zone(const std::string& target)
{
    if (const auto at = target.rfind("zoneinfo/"); at != std::string::npos)
        if (const auto* zone = locate(target.substr(at + 9)))
            return zone;
    // `current_zone` looks at the real system files, so with a replaced path it would answer for
    // the wrong one.
    if (localtime_path() == "/etc/localtime") {
        try {
            return date::current_zone();
        } catch (const std::exception&) {
        }
    }
    return date::locate_zone("UTC");
}

const date::time_zone* find_zone(const Fingerprint& fingerprint)
{
    // An unknown TZ falls back to the system zone.
    if (fingerprint.tz && !fingerprint.tz->empty())
        if (const auto* zone = locate((*fingerprint.tz)[0] == ':' ? fingerprint.tz->substr(1) : *fingerprint.tz))
            return zone;
    return system_zone(fingerprint.target);
}

} // namespace

shared::Timestamp now() { return shared::now(); }

const date::time_zone* zone()
{
    auto& cached = cached_zone();
    if (!cached) {
        seen() = fingerprint();
        cached = find_zone(seen());
    }
    return cached;
}

void reset_zone() { cached_zone() = nullptr; }

bool zone_changed()
{
    // With nothing cached there is no zone to compare with; the next `zone` call reads afresh.
    if (!cached_zone())
        return false;
    auto now = fingerprint();
    if (now == seen())
        return false;
    const auto* before = cached_zone();
    seen() = std::move(now);
    cached_zone() = find_zone(seen());
    // A touched file alters the fingerprint but can lead to the same zone object, which is no
    // change to the caller.
    return cached_zone() != before;
}

void set_localtime_path(std::string path)
{
    localtime_path() = std::move(path);
    reset_zone();
}

shared::Day local_day(shared::Timestamp time, const date::time_zone* tz)
{
    auto local = tz->to_local(time);
    // `floor` rounds down before 1970 too: one second before the epoch is 31 December 1969 in UTC.
    return shared::Day { date::floor<date::days>(local) };
}

shared::Day today() { return local_day(now()); }

float local_hours(shared::Timestamp time, const date::time_zone* tz)
{
    auto local = tz->to_local(time);
    auto since = local - date::floor<date::days>(local);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // 13:30:36 is 48636 seconds: 13 + 30 / 60 + 36 / 3600 = 13.51.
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
    return instant;
}

std::optional<shared::Timestamp> local_time(shared::Day day, std::chrono::seconds since_midnight,
                                            const date::time_zone* tz)
{
    date::local_seconds local { date::local_days(day).time_since_epoch() + since_midnight };
    auto info = tz->get_info(local);
    // With clocks going from 02:00 to 03:00, 02:30 gives none.
    if (info.result == date::local_info::nonexistent)
        return std::nullopt;
    return shared::Timestamp { local.time_since_epoch() - info.first.offset };
}

int days_between(shared::Day a, shared::Day b)
{
    return static_cast<int>((date::sys_days(b) - date::sys_days(a)).count());
}

// Counting in serial days carries over month ends: 31 January plus 1 is 1 February.
shared::Day add_days(shared::Day day, int days) { return shared::Day { date::sys_days(day) + date::days(days) }; }

int weekday(shared::Day day)
{
    // The ISO encoding runs from 1 for Monday to 7 for Sunday.
    return static_cast<int>(date::weekday(date::sys_days(day)).iso_encoding()) - 1;
}

} // namespace app
