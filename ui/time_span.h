#pragma once

#include <QString>
#include <cstdint>

namespace ui {

// A stored length of time cut into the fields the views show. Every clock, tool tip and duration that is worked
// out from timestamps goes through it, so none wraps at 32 bits or stops at a cap it does not show.
struct TimeSpan {
    // The longest span shown as it is: 99,999,999 hours 59 minutes 59 seconds, more than the years 0000 to 9999
    // hold between them. Only a sum of such spans gets beyond it.
    static constexpr std::int64_t cap = 100'000'000LL * 3600 - 1;

    std::int64_t hours = 0;
    int minutes = 0;
    int seconds = 0;
    // The span was longer than `cap` and is shown as the cap, marked.
    bool over = false;

    // A negative span is none at all: time worked never runs backwards.
    static TimeSpan of(std::int64_t seconds);
    // The same from a script's number, which may be fractional, not a number or infinite.
    static TimeSpan of_number(double seconds);
};

// The clock text: hours, minutes and, with `with_seconds`, seconds, each of two digits at least, joined by colons;
// a span over the cap reads as the cap with ">" in front.
QString clock_text(const TimeSpan& span, bool with_seconds);

// Adds two lengths of time without wrapping: a sum beyond the 64-bit range stays at its end.
std::int64_t add_spans(std::int64_t a, std::int64_t b);

} // namespace ui
