#pragma once

#include "shared/values.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace models {

// Weekdays are numbered 0 Monday to 6 Sunday; weeks run Monday to Sunday whatever the display's week start.
enum Repeat : std::int16_t {
    weekly = 0,
    daily = 1,
    every_two_weeks = 2,
    monthly = 3,
    yearly = 4,
};

// The bit of one weekday in a weekday set (1 << weekday); 0 for a weekday outside 0..6, so a bad value
// from the server or the database never becomes a shift amount.
std::int16_t weekday_bit(std::int16_t weekday);

// A task that repeats by a rule and rotates through its variants; one row of the routines table.
struct Routine {
    std::string id; // lower-case hyphenated UUID text
    std::string goal_id; // lower-case hyphenated UUID text
    std::string title;
    std::int16_t weekday = 0; // single weekday from before `weekdays` existed; not read by `on`
    std::string variants; // one per line, joined by "\n"; empty text means none
    std::int32_t next_variant = 0;
    std::int32_t position = 0;
    shared::Timestamp updated_at {};
    bool deleted = false;
    bool dirty = false;
    std::int16_t repeat = weekly;
    std::int16_t weekdays = 0; // bit w for weekday w
    std::optional<shared::Day> day; // anchor day of every_two_weeks, monthly and yearly

    bool operator==(const Routine&) const = default;

    // A new weekly routine on the given weekday with a random id, not yet stored.
    static Routine make(std::string goal_id, std::int16_t weekday, std::string_view title,
        const std::vector<std::string>& variants, std::int32_t position);

    // Sets the trimmed title and the trimmed, non-empty variants; nothing else changes.
    void set(std::string_view title, const std::vector<std::string>& variants);

    // Whether the routine falls on the date. A routine without the anchor day its kind needs falls on no date.
    bool on(shared::Day date) const;

    // The name-based (v5) id of the routine's task of the date: the routine id as namespace, "YYYY-MM-DD" as
    // name. None when the stored id is not a UUID.
    std::optional<std::string> task_id(shared::Day date) const;

    // "{title}: {variant}" for the next variant, or the bare title without variants.
    std::string task_title() const;

    // The variant at `offset` from `next_variant`, modulo the number of variants; none without variants.
    // Views into `variants`: copy what you keep.
    std::optional<std::string_view> variant(std::int32_t offset) const;

    // The variants text split into lines (a CR before LF dropped, no line after a final LF).
    // Views into `variants`: copy what you keep.
    std::vector<std::string_view> variant_lines() const;

    Routine clone() const { return *this; }
};

} // namespace models
