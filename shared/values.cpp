/*
 * Converts days, instants and UUIDs between their binary and written forms and keeps days and
 * instants within first_year..last_year. The text readers share one position: each small reader
 * takes its piece and moves the position on, and the calling parser then checks what is left.
 * Instants are split by `parts` for the range check, the differences and the writers, so these
 * agree on times before 1970. RFC 3339 text first becomes plain seconds and nanoseconds, and
 * `instant` alone decides whether they make a Timestamp.
 */
#include "shared/values.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace shared {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::int64_t nanos_per_second = 1'000'000'000;
constexpr std::int64_t seconds_per_day = 86'400;
// Days since 1970 at both ends of the range: 0000-01-01 is -719528 and 9999-12-31 is 2932896.
const std::int64_t first_day_number = date::sys_days { first_year / 1 / 1 }.time_since_epoch().count();
const std::int64_t last_day_number = date::sys_days { last_year / 12 / 31 }.time_since_epoch().count();

// Division rounded toward negative infinity.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    // C++ division truncates toward zero, so a negative remainder means the quotient is one too
    // high: -1 / 86400 gives 0 with remainder -1, hence day -1, while -86400 leaves no remainder
    // and stays -1. This holds for a positive divisor only.
    const std::int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads exactly `count` decimal digits at `pos`, advancing it.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    // Needs pos <= text.size(), or the unsigned subtraction wraps. On failure `pos` stays where it
    // was, but `value` may already hold the digits before the bad character.
    if (text.size() - pos < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (!is_digit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// The width is a minimum for the digits alone: -5 at width 4 becomes "-0005", and a longer number
// is written whole.
void append_padded(std::string& out, long long value, int width) {
    if (value < 0) {
        out += '-';
        value = -value;
    }
    std::array<char, 24> buffer {};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    auto length = static_cast<int>(end - buffer.data());
    for (int i = length; i < width; ++i)
        out += '0';
    out.append(buffer.data(), end);
}

void append_day(std::string& out, Day day) {
    append_padded(out, static_cast<int>(day.year()), 4);
    out += '-';
    append_padded(out, static_cast<unsigned>(day.month()), 2);
    out += '-';
    append_padded(out, static_cast<unsigned>(day.day()), 2);
}

// Reads "YYYY-MM-DD" at `pos` into a valid date.
std::optional<Day> read_day(std::string_view text, std::size_t& pos) {
    int year = 0, month = 0, day = 0;
    // The length test must come before text[pos++], which reads the separator and steps over it at
    // once. A failure can leave `pos` part-way through the date, so callers give up on the text
    // then.
    if (!read_digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-')
        return std::nullopt;
    if (!read_digits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-')
        return std::nullopt;
    if (!read_digits(text, pos, 2, day))
        return std::nullopt;
    Day result { date::year { year }, date::month { static_cast<unsigned>(month) },
        date::day { static_cast<unsigned>(day) } };
    // The digits alone allow dates such as 2023-02-29 or month 00; ok() refuses them before anyone
    // converts the date to days.
    if (!result.ok())
        return std::nullopt;
    return result;
}

// Only `text` is folded, and only its ASCII letters, so `upper` must be given in capitals.
bool equals_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

// Reads the offset at `pos` in seconds east of UTC: Z, z, UTC in any case, or ±HH[:| +|]MM.
std::optional<std::int64_t> read_offset(std::string_view text, std::size_t& pos) {
    if (pos >= text.size())
        return std::nullopt;
    char c = text[pos];
    if (c == 'Z' || c == 'z') {
        ++pos;
        return 0;
    }
    if (text.size() - pos >= 3 && equals_ignoring_case(text.substr(pos, 3), "UTC")) {
        pos += 3;
        return 0;
    }
    if (c != '+' && c != '-')
        return std::nullopt;
    ++pos;
    int hours = 0, minutes = 0;
    if (!read_digits(text, pos, 2, hours))
        return std::nullopt;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
    } else {
        // Without a colon any number of blanks may stand between hours and minutes, including
        // none. After a colon the minutes must follow directly.
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    }
    if (!read_digits(text, pos, 2, minutes) || hours >= 24 || minutes >= 60)
        return std::nullopt;
    // For "-05:30" this is 5 * 3600 + 30 * 60 = 19800, returned as -19800. The caller subtracts
    // the offset from the written time to reach UTC.
    std::int64_t seconds = hours * 3600 + minutes * 60;
    return c == '-' ? -seconds : seconds;
}

} // namespace

bool representable(Day day) {
    return day.ok() && day.year() >= first_year && day.year() <= last_year;
}

bool representable(Timestamp time) {
    const std::int64_t days = parts(time).days;
    return days >= first_day_number && days <= last_day_number;
}

std::optional<Timestamp> instant(std::int64_t seconds, std::int64_t nanos) {
    // The day first: within the range, seconds and nanoseconds cannot overflow.
    const std::int64_t days = floor_div(seconds, seconds_per_day);
    if (days < first_day_number || days > last_day_number || nanos < 0 || nanos >= nanos_per_second)
        return std::nullopt;
    // Widening `seconds` before the multiplication makes it a 128-bit one; the last second of 9999
    // is about 2.5e20 nanoseconds, far more than 64 bits hold.
    return Timestamp { Timestamp::duration { Nanoseconds { seconds } * nanos_per_second + nanos } };
}

Parts parts(Timestamp time) {
    const Nanoseconds count = time.time_since_epoch().count();
    // Whole seconds of any representable instant fit 64 bits. The instants of three centuries around 1970 fit
    // them as nanoseconds too and take the quicker division.
    const bool narrow
        = count >= std::numeric_limits<std::int64_t>::min() && count <= std::numeric_limits<std::int64_t>::max();
    auto seconds = narrow ? static_cast<std::int64_t>(count) / nanos_per_second
                          : static_cast<std::int64_t>(count / nanos_per_second);
    auto nanosecond = narrow ? static_cast<std::int64_t>(count) % nanos_per_second
                             : static_cast<std::int64_t>(count % nanos_per_second);
    // Division leaves a negative remainder before 1970, so a second is borrowed. One nanosecond
    // before 1970 starts as second 0 and nanosecond -1, becomes second -1 and nanosecond
    // 999,999,999, and ends as day -1, second 86399.
    if (nanosecond < 0) {
        nanosecond += nanos_per_second;
        --seconds;
    }
    const std::int64_t days = floor_div(seconds, seconds_per_day);
    return Parts { days, seconds - days * seconds_per_day, nanosecond };
}

date::sys_seconds floor_seconds(Timestamp time) {
    const Parts split = parts(time);
    return date::sys_seconds { std::chrono::seconds { split.days * seconds_per_day + split.second } };
}

std::int64_t seconds_between(Timestamp start, Timestamp end) {
    // Seconds and their fractions apart: the whole seconds of any two instants differ by less than 2^35.
    const std::int64_t seconds = (floor_seconds(end) - floor_seconds(start)).count();
    const std::int64_t fraction = parts(end).nanosecond - parts(start).nanosecond;
    // The floored seconds overshoot when the fraction points the other way. From 0.9 s to 2.1 s
    // they differ by 2 and the fractions by -0.8, so the answer is 1; from 2.1 s to 0.9 s it is -2
    // corrected to -1. With equal seconds the gap is below one second and 0 stands.
    if (seconds > 0 && fraction < 0)
        return seconds - 1;
    if (seconds < 0 && fraction > 0)
        return seconds + 1;
    return seconds;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_uuid(std::string_view text) {
    // One table look-up per character: the ids of every stored row are checked as it is read.
    static constexpr auto hex = [] {
        std::array<bool, 256> digits {};
        for (const char c : std::string_view("0123456789abcdefABCDEF"))
            digits[static_cast<unsigned char>(c)] = true;
        return digits;
    }();
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast keeps the index within 0..255 where char is signed; a byte above 127 would
        // otherwise index before the table.
        if (hyphen ? text[i] != '-' : !hex[static_cast<unsigned char>(text[i])])
            return false;
    }
    return true;
}

std::optional<QUuid> parse_uuid(std::string_view text) {
    if (!is_uuid(text))
        return std::nullopt;
    std::array<char, 16> bytes {};
    std::size_t byte = 0;
    // is_uuid has put every hyphen after a whole pair of digits, so text[i + 1] is always the
    // second digit of a byte, hex_value cannot give -1, and the 32 digits fill exactly 16 bytes.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        bytes[byte++] = static_cast<char>(hex_value(text[i]) << 4 | hex_value(text[i + 1]));
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string uuid_text(const QUuid& id) {
    QByteArray bytes = id.toRfc4122();
    std::string text;
    text.reserve(36);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A hyphen before bytes 4, 6, 8 and 10 yields the 8-4-4-4-12 grouping, two digits to a
        // byte.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        // Unsigned, so that the shift below gives an index of 0..15 for bytes from 0x80 up as
        // well.
        auto value = static_cast<unsigned char>(bytes[i]);
        text += hex_digits[value >> 4];
        text += hex_digits[value & 0xf];
    }
    return text;
}

std::string fraction_text(Timestamp time) {
    const std::int64_t nanos = parts(time).nanosecond;
    if (nanos == 0)
        return {};
    std::string text = ".";
    // The coarsest unit is tried first, since a multiple of a million is also one of a thousand.
    // 250,000,000 gives ".250", 5,000 gives ".000005" and 1,500 gives ".000001500".
    if (nanos % 1'000'000 == 0)
        append_padded(text, nanos / 1'000'000, 3);
    else if (nanos % 1'000 == 0)
        append_padded(text, nanos / 1'000, 6);
    else
        append_padded(text, nanos, 9);
    return text;
}

std::string day_text(Day day) {
    std::string text;
    append_day(text, day);
    return text;
}

std::optional<Day> parse_day(std::string_view text) {
    std::size_t pos = 0;
    auto day = read_day(text, pos);
    // Comparing `pos` with the size refuses anything after the date, even a blank.
    if (!day || pos != text.size() || !representable(*day))
        return std::nullopt;
    return day;
}

std::string rfc3339(Timestamp time) {
    // The time of day in whole seconds, as storage writes it: nothing here can overflow at the ends of the range.
    const Parts split = parts(time);
    std::string text;
    text.reserve(30);
    append_day(text, Day { date::sys_days { date::days { static_cast<int>(split.days) } } });
    text += 'T';
    append_padded(text, split.second / 3600, 2);
    text += ':';
    // Second 45296 of a day is 12:34:56: 45296 / 3600 = 12, 45296 / 60 = 754 and 754 % 60 = 34,
    // 45296 % 60 = 56.
    append_padded(text, split.second / 60 % 60, 2);
    text += ':';
    append_padded(text, split.second % 60, 2);
    text += fraction_text(time);
    text += 'Z';
    return text;
}

namespace {

struct Instant {
    std::int64_t seconds = 0; // since 1970 UTC
    std::int64_t nanos = 0;
};

// The RFC 3339 form, whatever its year.
std::optional<Instant> read_rfc3339(std::string_view text) {
    std::size_t pos = 0;
    auto day = read_day(text, pos);
    if (!day || pos >= text.size())
        return std::nullopt;
    char separator = text[pos++];
    if (separator != 'T' && separator != 't' && separator != ' ')
        return std::nullopt;

    int hours = 0, minutes = 0, seconds = 0;
    if (!read_digits(text, pos, 2, hours) || pos >= text.size() || text[pos++] != ':')
        return std::nullopt;
    if (!read_digits(text, pos, 2, minutes) || pos >= text.size() || text[pos++] != ':')
        return std::nullopt;
    // 60 is a leap second, which rolls over into the next minute.
    if (!read_digits(text, pos, 2, seconds) || hours > 23 || minutes > 59 || seconds > 60)
        return std::nullopt;

    std::int64_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        // Digits after the ninth are read but dropped, so a finer fraction is cut off, not
        // rounded.
        for (; pos < text.size() && is_digit(text[pos]); ++pos, ++digits) {
            if (digits < 9)
                nanos = nanos * 10 + (text[pos] - '0');
        }
        if (digits == 0)
            return std::nullopt;
        // Scales a short fraction up to nanoseconds: ".5" leaves 5 after one digit, and eight more
        // factors of ten make it 500,000,000.
        for (; digits < 9; ++digits)
            nanos *= 10;
    }

    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    // The offset is required: a time without one names no instant and is refused. After it only
    // white space may follow.
    auto offset = read_offset(text, pos);
    if (!offset)
        return std::nullopt;
    for (; pos < text.size(); ++pos) {
        if (!is_space(text[pos]))
            return std::nullopt;
    }

    // Four-digit years reach beyond what nanoseconds since 1970 hold in 64 bits; `instant` keeps to the range.
    const std::int64_t total_seconds = date::sys_days { *day }.time_since_epoch().count() * seconds_per_day
        + hours * 3600 + minutes * 60 + seconds - *offset;
    return Instant { total_seconds, nanos };
}

} // namespace

std::optional<Timestamp> parse_rfc3339(std::string_view text) {
    const auto read = read_rfc3339(text);
    if (!read)
        return std::nullopt;
    return instant(read->seconds, read->nanos);
}

bool beyond_representable_rfc3339(std::string_view text) {
    const auto read = read_rfc3339(text);
    // True only for well-formed text whose instant `instant` refuses. "9999-12-31T23:30:00-01:00"
    // is such a text, since its UTC time falls in the year 10000; malformed text answers false.
    return read && !instant(read->seconds, read->nanos);
}

bool beyond_representable_day(std::string_view text) {
    std::size_t pos = 0;
    const auto day = read_day(text, pos);
    return day && pos == text.size() && !representable(*day);
}

} // namespace shared
