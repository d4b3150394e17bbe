#pragma once

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace program {

// The cases of a test that this machine cannot make, each with why: the test is reported as skipped with them once
// the cases it can make have run.
struct LeftOut {
    std::vector<std::string> cases;

    // Where the step that makes `name` failed just now, with the system's reason.
    void add(const std::string& name) { add(name, std::strerror(errno)); }
    void add(const std::string& name, const std::string& why) { cases.push_back(name + " (" + why + ")"); }
    void report() const {
        if (cases.empty())
            return;
        std::string names;
        for (const auto& each : cases)
            names += (names.empty() ? "" : "; ") + each;
        GTEST_SKIP() << "Left out here, as this machine cannot make them: " << names;
    }
};

} // namespace program
