#pragma once

#include "shared/values.h"

#include <chrono>

namespace shared::test {

inline Timestamp at(int year, unsigned month, unsigned day, int hour, int minute, int second, long long nanos = 0) {
    using namespace std::chrono;
    // Summed as a Timestamp: the nanoseconds of far years overflow 64 bits.
    return Timestamp { date::sys_days { date::year { year } / date::month { month } / date::day { day } } }
    + hours { hour } + minutes { minute } + seconds { second } + nanoseconds { nanos };
}

inline Day on(int year, unsigned month, unsigned day) {
    return Day { date::year { year }, date::month { month }, date::day { day } };
}

} // namespace shared::test
