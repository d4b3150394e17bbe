#pragma once

// Answers of Store callbacks that need nothing but their arguments.

#include "shared/values.h"

#include <QColor>
#include <string_view>

namespace answers {

// Minutes after midnight of an "H:MM" text (hours 0-23 and minutes 0-59 of one or two digits, white space
// around the text and after the colon); -1 for anything else.
int clock(std::string_view text);

// The palette row of a colour by its red, green and blue ("#rrggbb"), or -1.
int palette_index(const QColor& color);

// Months from the current month to the month of `target`.
int month_offset(shared::Day today, shared::Day target);

} // namespace answers
