/*
 * Cuts a count of seconds into hours, minutes and seconds, writes them as clock text, and adds
 * lengths without overflow.
 */
#include "ui/time_span.h"

#include <cmath>
#include <limits>

namespace ui {

TimeSpan TimeSpan::of(std::int64_t seconds) {
    TimeSpan span;
    if (seconds <= 0)
        return span;
    if (seconds > cap) {
        seconds = cap;
        span.over = true;
    }
    span.hours = seconds / 3600;
    span.minutes = static_cast<int>(seconds / 60 % 60);
    span.seconds = static_cast<int>(seconds % 60);
    return span;
}

TimeSpan TimeSpan::of_number(double seconds) {
    if (std::isnan(seconds) || seconds <= 0)
        return of(0);
    // Infinity and other numbers past the cap stop here, since casting a double outside the 64-bit
    // range is undefined; cap + 1 makes `of` set the mark.
    if (seconds > double(cap))
        return of(cap + 1);
    return of(static_cast<std::int64_t>(std::floor(seconds)));
}

QString clock_text(const TimeSpan& span, bool with_seconds) {
    const auto field = [](std::int64_t n) { return QString::number(n).rightJustified(2, u'0'); };
    QString text = field(span.hours) + u':' + field(span.minutes);
    if (with_seconds)
        text += u':' + field(span.seconds);
    return span.over ? u'>' + text : text;
}

std::int64_t add_spans(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Overflow needs two operands of the same sign, so the sign of b alone tells which end was
    // passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace ui
