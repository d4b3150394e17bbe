#pragma once

// Stored colour texts as UI colours.

#include <QColor>
#include <string_view>

namespace app {

// Shown for a colour text that does not parse; such texts can arrive from the sync server.
inline constexpr QRgb fallback_color = 0xFF8E8E93;

// "#rrggbb" (any number of leading "#", an optional "+", up to 32 bits of hexadecimal digits, higher
// bits than 24 ignored) as an opaque colour; anything else gives the fallback colour.
QColor color(std::string_view text);

} // namespace app
