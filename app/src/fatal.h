#pragma once

#include <string>

namespace app {

// Ends the process with the message on standard error: for broken invariants that leave no sound state.
[[noreturn]] void fatal(const std::string& message);

} // namespace app
