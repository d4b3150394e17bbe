#pragma once

// Value types shared by the stored records and the wire records.

#include <chrono>
#include <date/date.h>
#include <optional>
#include <string>
#include <string_view>

#include <QUuid>

namespace shared {

// An instant in UTC with nanosecond resolution.
using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

// A calendar date without time or zone.
using Day = date::year_month_day;

// The value of one hexadecimal digit of either case, or -1.
int hex_value(char c);

// Strict UUID reading: exactly 36 characters, 8-4-4-4-12 hexadecimal digits (either case) joined by "-".
std::optional<QUuid> parse_uuid(std::string_view text);

// The 36-character lower-case hyphenated form.
std::string uuid_text(const QUuid& id);

// The sub-second part as "", ".mmm", ".uuuuuu" or ".nnnnnnnnn": the fewest of 3, 6 or 9 digits that hold it exactly.
std::string fraction_text(Timestamp time);

// "YYYY-MM-DD"; reading accepts only that form (and a valid date).
std::string day_text(Day day);
std::optional<Day> parse_day(std::string_view text);

// RFC 3339 in UTC: "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z".
std::string rfc3339(Timestamp time);

// RFC 3339 with any offset (Z, z, UTC in any case, ±HH:MM, ±HH MM, ±HHMM, blanks before it), converted to UTC.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

} // namespace shared
