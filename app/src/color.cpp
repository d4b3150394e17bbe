/*
 * Reads a colour text digit by digit into one number and splits its low 24 bits into red, green
 * and blue.
 */
#include "color.h"

#include "shared/values.h"

#include <cstdint>

namespace app {

QColor color(std::string_view text) {
    const auto fallback = QColor::fromRgba(fallback_color);
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return fallback;

    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = shared::hex_value(c);
        if (digit < 0)
            return fallback;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so no length of text can overflow the 64 bits.
        if (value > 0xFFFFFFFFu)
            return fallback;
    }
    // "#fff" is no shorthand here: 0x000FFF gives red 0, green 15, blue 255.
    return QColor::fromRgb(
        static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

} // namespace app
