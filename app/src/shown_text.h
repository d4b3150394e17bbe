#pragma once

// Stored titles and names as the views draw them: a title of any length lays out at the speed of a short one.

#include <QString>
#include <cstddef>
#include <string_view>

namespace app {

// The characters (UTF-16 code units) a view draws at most of one title or name: far more than a row, a chip or
// the wrapped focus title shows in a window, far fewer than a laying out of megabytes would cost.
inline constexpr qsizetype shown_length = 1000;

// The text as the views take it (a stored text that is not UTF-8 shows U+FFFD for each broken sequence): whole
// up to `shown_length` characters; a longer one cut at a character boundary at or before it and ended with
// "…". Only the first few kilobytes of a long text are read.
QString shown_text(std::string_view utf8);

} // namespace app
