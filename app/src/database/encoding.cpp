/*
 * Turns stored TIMESTAMP and DATE text into the shared time types, and a timestamp back into text.
 * Reading a timestamp tries the calendar form first and then a bare Julian day number; the two
 * helpers report a misfit as an empty optional, and only the public functions turn that into an
 * error quoting the text. The calendar reader walks the text with one cursor, which `digits` and
 * `take` move on success alone. Both forms end in `shared::instant`, given whole seconds since
 * 1970 and nanoseconds.
 */
#include "app/src/database/encoding.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>

namespace database {

namespace {

// Reads exactly `count` decimal digits at `at`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Moved only once every digit has passed, so a failed read leaves the cursor where it was.
    at += count;
    return value;
}

bool take(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

std::optional<shared::Timestamp> from_parts(
    date::year_month_day day, int hours, int minutes, int secs, std::int64_t nanos) {
    // The day is checked before `sys_days` converts it, which turns away 30 February. Lower bounds
    // need no test, as `digits` yields no negative number; a leap second written as 60 is refused.
    if (!day.ok() || hours > 23 || minutes > 59 || secs > 59)
        return std::nullopt;
    // 1970-01-02 00:01:05 gives 1 * 86,400 + 65 = 86,465. Before 1970 the day count is negative
    // while the clock time still adds forward.
    const std::int64_t total = static_cast<std::int64_t>(date::sys_days(day).time_since_epoch().count()) * 86'400
        + hours * 3'600 + minutes * 60 + secs;
    return shared::instant(total, nanos);
}

std::optional<shared::Timestamp> calendar_form(std::string_view text) {
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !take(text, at, '-'))
        return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !take(text, at, '-'))
        return std::nullopt;
    const auto day = digits(text, at, 2);
    // A failed `take` does not move the cursor, so the second one tests the same character.
    if (!day || !(take(text, at, ' ') || take(text, at, 'T')))
        return std::nullopt;
    const auto hours = digits(text, at, 2);
    if (!hours || !take(text, at, ':'))
        return std::nullopt;
    const auto minutes = digits(text, at, 2);
    if (!minutes)
        return std::nullopt;
    int secs = 0;
    std::int64_t nanos = 0;
    if (take(text, at, ':')) {
        const auto whole = digits(text, at, 2);
        if (!whole)
            return std::nullopt;
        secs = *whole;
        if (take(text, at, '.')) {
            // Digits beyond nanoseconds are read and dropped.
            std::size_t count = 0;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                if (count < 9)
                    nanos = nanos * 10 + (text[at] - '0');
                ++count;
                ++at;
            }
            if (count == 0)
                return std::nullopt;
            // Scales a short fraction to nanoseconds: ".5" leaves 5 with a count of 1, and eight
            // more tenfolds make 500,000,000.
            for (; count < 9; ++count)
                nanos *= 10;
        }
    }
    // What follows the clock time is checked for its form and otherwise ignored.
    const std::string_view rest = text.substr(at);
    // Five characters is the shortest offset, "+0530"; the colon of "+05:30" is optional, and
    // "+05" alone is refused below.
    const bool offset = rest.size() >= 5 && (rest[0] == '+' || rest[0] == '-');
    if (offset) {
        std::size_t o = 1;
        const bool hh = digits(rest, o, 2).has_value();
        take(rest, o, ':');
        if (!hh || !digits(rest, o, 2) || o != rest.size())
            return std::nullopt;
    } else if (!rest.empty() && rest != "Z") {
        return std::nullopt;
    }
    const date::year_month_day ymd { date::year(*year), date::month(static_cast<unsigned>(*month)),
        date::day(static_cast<unsigned>(*day)) };
    return from_parts(ymd, *hours, *minutes, secs, nanos);
}

std::optional<shared::Timestamp> julian_form(std::string_view text) {
    // `std::from_chars` takes a leading minus but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    // The number must fill the whole text, and `from_chars` also accepts "inf" and "nan", hence
    // the finite check.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(days))
        return std::nullopt;
    constexpr double unix_epoch = 2'440'587.5;
    const double since = (days - unix_epoch) * 86'400.0;
    // Far beyond the range: the casts below would be undefined; `instant` decides at the range's edge.
    if (!(std::fabs(since) < 1e12))
        return std::nullopt;
    // Rounds down, not towards zero, so that the nanoseconds count forward before 1970 too: -0.25
    // becomes second -1 and 750,000,000.
    const double whole = std::floor(since);
    // The cap keeps a product rounded up to 1e9 from becoming a full second.
    const auto nanos = std::min<std::int64_t>(static_cast<std::int64_t>((since - whole) * 1e9), 999'999'999);
    return shared::instant(static_cast<std::int64_t>(whole), nanos);
}

} // namespace

std::string timestamp_text(shared::Timestamp time) {
    // The RFC 3339 form with a blank for its "T" and without its "Z": every year of the range has four digits. Built
    // without printf, which took a tenth of a large sync merge.
    std::string text = shared::rfc3339(time);
    // The date fills positions 0 to 9.
    text[10] = ' ';
    text.pop_back();
    return text;
}

Result<shared::Timestamp> parse_timestamp(std::string_view text) {
    if (auto time = calendar_form(text))
        return *time;
    // No text fits both forms: the number reader stops at the dash after a calendar year and so
    // fails.
    if (auto time = julian_form(text))
        return *time;
    return Error { "Invalid datetime " + std::string(text) };
}

Result<shared::Day> parse_date(std::string_view text) {
    if (auto day = shared::parse_day(text))
        return *day;
    return Error { "Invalid date " + std::string(text) };
}

} // namespace database
