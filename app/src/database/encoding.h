#pragma once

// The text forms of the TIMESTAMP and DATE columns.

#include "app/src/database/result.h"
#include "shared/values.h"

#include <string>
#include <string_view>

namespace database {

// "YYYY-MM-DD HH:MM:SS" and the fewest of 3, 6 or 9 fraction digits that hold the sub-second part (none when
// zero). Fixed width up to the fraction, so text order is time order.
std::string timestamp_text(shared::Timestamp time);

// The lenient reading of a stored TIMESTAMP: the date, a space or "T", HH:MM or HH:MM:SS with an optional
// fraction, then nothing, "Z" or an offset (ignored: the clock time is kept); or a bare number as a Julian
// day. Anything else, or a time that is not representable (shared::representable), fails with
// "Invalid datetime {text}".
Result<shared::Timestamp> parse_timestamp(std::string_view text);

// "YYYY-MM-DD" of a representable date only; anything else fails with "Invalid date {text}".
Result<shared::Day> parse_date(std::string_view text);

} // namespace database
