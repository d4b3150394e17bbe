/*
 * Holds the rules of repeating tasks: on which dates a routine falls, which id its task of a date
 * gets, and which variant stands in the title. Variants live in one text with a line each: `set`
 * trims and joins them, and `variant_lines` splits them again for `variant`, which `task_title`
 * asks for the next one. The helpers above the methods decode UTF-8 for the trimming and do the
 * weekday and month arithmetic for `on`. Nothing here advances `next_variant`; the methods only
 * read it.
 */
#include "app/src/models/routine.h"

#include <QByteArray>
#include <QUuid>
#include <algorithm>
#include <chrono>

namespace models {

namespace {

// Unicode White_Space code points.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one UTF-8 sequence at `at`; malformed bytes decode as U+FFFD of length 1 (never white space).
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The malformed cases below return with the length still 1, so a caller steps over one byte
    // and tries again at the next.
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        value = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    // The last continuation byte sits at `at + count`, so this catches a sequence cut off by the
    // end of the text and keeps the loop below within bounds. Two bytes E2 80 at 0 give 0 + 2 >= 2
    // and are malformed.
    if (at + count >= text.size())
        return 0xFFFD;
    for (std::size_t i = 1; i <= count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0xFFFD;
        // Each continuation byte adds six bits: E3 80 80 starts with 3, becomes 192 and then
        // 12288, which is U+3000, a white space.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms and values beyond Unicode are malformed, so an encoded space hidden in them is kept.
    static constexpr char32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
    if (value < minimum[count] || value > 0x10FFFF)
        return 0xFFFD;
    length = count + 1;
    return value;
}

// The text without white space at either end; bytes in between are kept exactly.
std::string_view trim(std::string_view text) {
    // These start crossed over, so a text that is empty or all white space leaves `begin` at or
    // past `end` and yields an empty view. Otherwise `begin` stays at the first character kept and
    // `end` moves behind the latest one.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        if (!is_white_space(decode(text, at, length))) {
            begin = std::min(begin, at);
            end = at + length;
        }
        at += length;
    }
    if (begin >= end)
        return {};
    return text.substr(begin, end - begin);
}

unsigned weekday_number(date::sys_days day) {
    // The ISO encoding runs from 1 for Monday to 7 for Sunday; subtracting 1 gives the 0 to 6 used
    // by the weekday sets.
    return date::weekday(day).iso_encoding() - 1;
}

bool in_set(std::int16_t weekdays, unsigned weekday) {
    // A set of 5 is binary 101, so it holds Monday (bit 0) and Wednesday (bit 2).
    return ((static_cast<std::uint16_t>(weekdays) >> weekday) & 1U) != 0;
}

// The day of the month that a monthly or yearly anchor stands for in the date's month.
bool same_day_of_month(shared::Day date, shared::Day anchor) {
    const date::day last = date::year_month_day_last(date.year(), date::month_day_last(date.month())).day();
    // An anchor day that the month lacks moves to the month's last day: an anchor on the 31st
    // falls on 30 April and on 28 or 29 February.
    return date.day() == std::min(anchor.day(), last);
}

} // namespace

std::int16_t weekday_bit(std::int16_t weekday) {
    if (weekday < 0 || weekday > 6)
        return 0;
    return static_cast<std::int16_t>(1 << weekday);
}

Routine Routine::make(std::string goal_id, std::int16_t weekday, std::string_view title,
    const std::vector<std::string>& variants, std::int32_t position) {
    Routine routine;
    routine.id = shared::uuid_text(QUuid::createUuid());
    routine.goal_id = std::move(goal_id);
    routine.updated_at = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    routine.next_variant = 0;
    routine.position = position;
    routine.weekday = weekday;
    routine.repeat = weekly;
    // Weekday 2 gives the set 4. A weekday outside 0..6 gives an empty set, and a weekly routine
    // with that falls on no date.
    routine.weekdays = weekday_bit(weekday);
    routine.deleted = false;
    routine.dirty = true;
    routine.set(title, variants);
    return routine;
}

void Routine::set(std::string_view new_title, const std::vector<std::string>& new_variants) {
    title = std::string(trim(new_title));
    std::string joined;
    for (const std::string& variant : new_variants) {
        const std::string_view trimmed = trim(variant);
        // Blank variants are dropped before joining, since an empty line in the stored text would
        // take a turn in the rotation.
        if (trimmed.empty())
            continue;
        if (!joined.empty())
            joined += '\n';
        joined += trimmed;
    }
    variants = std::move(joined);
}

bool Routine::on(shared::Day date) const {
    // A date such as 31 February names no day, so it is turned away before the conversion to a day
    // count.
    if (!date.ok())
        return false;
    const date::sys_days days(date);
    const unsigned w = weekday_number(days);
    switch (repeat) {
    case weekly:
        return in_set(weekdays, w);
    case daily:
        return true;
    case every_two_weeks: {
        // Rows from the server may lack the anchor: such a routine simply has no occurrence.
        if (!in_set(weekdays, w) || !day)
            return false;
        const date::sys_days anchor(*day);
        // Both days go back to their Mondays, so the difference is a whole number of weeks. With
        // an anchor on a Wednesday, the Monday 12 days later has Mondays 14 days apart: 2 weeks,
        // even, so the routine runs. Dates before the anchor work too, as an odd negative count
        // leaves -1, not 0.
        const date::sys_days monday = days - date::days(w);
        const date::sys_days anchor_monday = anchor - date::days(weekday_number(anchor));
        const auto weeks = (monday - anchor_monday).count() / 7;
        return weeks % 2 == 0;
    }
    case monthly:
        return day && same_day_of_month(date, *day);
    case yearly:
        return day && date.month() == day->month() && same_day_of_month(date, *day);
    default:
        return false;
    }
}

std::optional<std::string> Routine::task_id(shared::Day date) const {
    const std::optional<QUuid> ns = shared::parse_uuid(id);
    if (!ns)
        return std::nullopt;
    const std::string name = shared::day_text(date);
    // The same routine and date give the same id each time, so a task can be looked up by id
    // before it is stored.
    return shared::uuid_text(QUuid::createUuidV5(*ns, QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
}

std::string Routine::task_title() const {
    const std::optional<std::string_view> next = variant(0);
    if (!next)
        return title;
    std::string text = title;
    text += ": ";
    text += *next;
    return text;
}

std::optional<std::string_view> Routine::variant(std::int32_t offset) const {
    const std::vector<std::string_view> lines = variant_lines();
    if (lines.empty())
        return std::nullopt;
    // 32-bit wrap-around as the stored counter grows without bound.
    const auto sum
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_variant) + static_cast<std::uint32_t>(offset));
    const auto n = static_cast<std::int64_t>(lines.size());
    // The remainder takes the sign of the dividend, so adding `n` brings it back into range: with
    // 3 lines a sum of -1 gives index 2, and a sum of 4 gives 1.
    const std::int64_t index = ((static_cast<std::int64_t>(sum) % n) + n) % n;
    return lines[static_cast<std::size_t>(index)];
}

std::vector<std::string_view> Routine::variant_lines() const {
    std::vector<std::string_view> lines;
    std::string_view rest = variants;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            // The last line has no LF after it, so a CR at its end is kept.
            lines.push_back(rest);
            break;
        }
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // An empty line between two LFs is kept and counts as a variant.
        lines.push_back(line);
        rest.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace models
