/*
 * Gives the time from one shared function that `set_clock` replaces; while it is empty, `now`
 * reads the system clock.
 */
#include "shared/clock.h"

namespace shared {

namespace {

std::function<Timestamp()>& installed()
{
    // Built on first use, so even static initializers may ask for the time.
    static std::function<Timestamp()> clock;
    return clock;
}

} // namespace

Timestamp now()
{
    if (auto& clock = installed())
        return clock();
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

void set_clock(std::function<Timestamp()> clock) { installed() = std::move(clock); }

} // namespace shared
