/*
 * Turns a typed time into minutes, a colour into its palette row and a date into a month distance,
 * keeping no state between calls. `clock` trims the text, then `number` reads hours and minutes
 * through one shared position.
 */
#include "app/src/answers.h"

#include "app/src/refresh.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace answers {

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// One or two digits at `at`; the value, or -1.
int number(std::string_view text, std::size_t& at)
{
    if (at >= text.size() || !digit(text[at]))
        return -1;
    int value = text[at++] - '0';
    // A third digit stays unread, so "123:00" fails in `clock`, which finds '3' where the colon
    // must stand.
    if (at < text.size() && digit(text[at]))
        value = value * 10 + (text[at++] - '0');
    return value;
}

} // namespace

int clock(std::string_view text)
{
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::size_t at = 0;
    const int hours = number(text, at);
    if (hours < 0 || hours > 23 || at >= text.size() || text[at] != ':')
        return -1;
    ++at;
    while (at < text.size() && blank(text[at]))
        ++at;
    const int minutes = number(text, at);
    if (minutes < 0 || minutes > 59 || at != text.size())
        return -1;
    return hours * 60 + minutes;
}

int palette_index(const QColor& color)
{
    // Exactly '#', six digits and the terminating null; the digits are lower case, and the palette
    // must match them.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red(), color.green(), color.blue());
    for (std::size_t i = 0; i < std::size(refresh::palette_colors); ++i)
        if (refresh::palette_colors[i] == text)
            return static_cast<int>(i);
    return -1;
}

int month_offset(shared::Day today, shared::Day target)
{
    // Days don't count: December 2024 to January 2025 gives 12 * 1 + (1 - 12) = 1.
    return 12 * (int(target.year()) - int(today.year())) + (int(unsigned(target.month())) - int(unsigned(today.month())));
}

} // namespace answers
