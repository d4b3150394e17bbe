#pragma once

// Stored titles and names as the views draw them: a title of any length lays out at the speed of a short one.

#include <QString>
#include <cstddef>
#include <string_view>

namespace app {

// The characters (UTF-16 code units) a view draws at most of one title or name: far more than a row, a chip or
// the wrapped focus title shows in a window, far fewer than a laying out of megabytes would cost.
inline constexpr qsizetype shown_length = 1000;

// Characters read past the cut to tell whether it splits a character made of several code points.
inline constexpr qsizetype shown_lookahead = 32;

// The bytes of a long text `shown_text` reads: three at most per code unit hold the cut and the characters after
// it.
inline constexpr std::size_t shown_bytes = 3 * (shown_length + shown_lookahead);

// The characters of a stored title a reader for the views needs (each at least a byte): any text and its prefix
// this long show alike, since the byte past `shown_bytes` tells only that the text goes on.
inline constexpr std::size_t read_length = shown_bytes + 1;

// The text as the views take it (a stored text that is not UTF-8 shows U+FFFD for each broken sequence): whole
// up to `shown_length` characters; a longer one cut at a character boundary at or before it and ended with
// "…". Only the first few kilobytes of a long text are read.
QString shown_text(std::string_view utf8);

} // namespace app
