#pragma once

// Value types shared by the stored records and the wire records.

#include <chrono>
#include <cstdint>
#include <date/date.h>
#include <optional>
#include <string>
#include <string_view>

#include <QUuid>

namespace shared {

// Nanoseconds since 1970 of any four-digit year take 69 bits.
__extension__ typedef __int128 Nanoseconds;

// An instant in UTC with nanosecond resolution.
using Timestamp = std::chrono::sys_time<std::chrono::duration<Nanoseconds, std::nano>>;

// A calendar date without time or zone.
using Day = date::year_month_day;

// The days and instants that every part of the program holds alike: the wire reader, storage and the views.
// Every day and time the four-digit written form can name in UTC, 0000-01-01 to 9999-12-31T23:59:59.999999999Z;
// a local midnight, a zone offset or a few weeks beside any of them is still an instant.
inline constexpr date::year first_year { 0 };
inline constexpr date::year last_year { 9999 };

// Whether a valid date lies within first_year..last_year.
bool representable(Day day);

// Whether an instant's date in UTC is representable.
bool representable(Timestamp time);

// The instant `seconds` and `nanos` (0..999,999,999) after 1970 UTC; none when it is not representable.
std::optional<Timestamp> instant(std::int64_t seconds, std::int64_t nanos);

// An instant taken apart by integer division alone, so that no step can overflow at either end of the range:
// days since 1970, the second of that day and the nanosecond of that second (both never negative).
struct Parts {
    std::int64_t days = 0;
    std::int64_t second = 0;
    std::int64_t nanosecond = 0;
};
Parts parts(Timestamp time);

// The instant rounded down to whole seconds.
date::sys_seconds floor_seconds(Timestamp time);

// Whole seconds from start to end, truncated toward zero; any two instants, without overflow.
std::int64_t seconds_between(Timestamp start, Timestamp end);

// The value of one hexadecimal digit of either case, or -1.
int hex_value(char c);

// Whether the text is a UUID as parse_uuid reads it; no value is made.
bool is_uuid(std::string_view text);

// Strict UUID reading: exactly 36 characters, 8-4-4-4-12 hexadecimal digits (either case) joined by "-".
std::optional<QUuid> parse_uuid(std::string_view text);

// The 36-character lower-case hyphenated form.
std::string uuid_text(const QUuid& id);

// The sub-second part as "", ".mmm", ".uuuuuu" or ".nnnnnnnnn": the fewest of 3, 6 or 9 digits that hold it exactly.
std::string fraction_text(Timestamp time);

// "YYYY-MM-DD"; reading accepts only that form of a representable date.
std::string day_text(Day day);
std::optional<Day> parse_day(std::string_view text);

// Whether a text that parse_day or parse_rfc3339 refuses has their form and names a valid day or instant that only
// lies beyond the representable years.
bool beyond_representable_day(std::string_view text);
bool beyond_representable_rfc3339(std::string_view text);

// RFC 3339 in UTC: "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z".
std::string rfc3339(Timestamp time);

// RFC 3339 with any offset (Z, z, UTC in any case, ±HH:MM, ±HH MM, ±HHMM, blanks before it), converted to UTC;
// none unless the instant is representable.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

} // namespace shared
