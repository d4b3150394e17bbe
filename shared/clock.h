#pragma once

// The one source of "now" for every layer; tests install a fixed clock.

#include <functional>

#include "shared/values.h"

namespace shared {

// The current UTC time from the installed clock (the system clock unless a test set one).
Timestamp now();

// Replaces the clock; an empty function restores the system clock.
void set_clock(std::function<Timestamp()> clock);

} // namespace shared
