#pragma once

#include <string>

namespace app {

// Ends the process for an ordinary condition it cannot work around (no HOME, a file that cannot be opened or
// written, a lock held too long): the message on standard error and exit status 1, no core dump.
[[noreturn]] void fatal(const std::string& message);

// Ends the process for a broken invariant of the program itself: the message on standard error, then abort().
[[noreturn]] void broken(const std::string& message);

} // namespace app
