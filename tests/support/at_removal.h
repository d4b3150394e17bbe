#pragma once

// The moments of the program's removals, for a test to act at: included by one file of a test program, which it gives
// the program's hook.

#include "app/src/database/file.h"

#include <functional>
#include <string>

namespace test_support {

// What another program does at a moment of a removal, given the name removed.
inline std::function<void(database::testing::Removing, const std::string&)> at_removal;

} // namespace test_support

namespace database::testing {

void removing(Removing moment, const std::string& name) {
    if (test_support::at_removal)
        test_support::at_removal(moment, name);
}

} // namespace database::testing
