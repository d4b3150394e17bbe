#pragma once

// A real database in memory, opened and migrated once, for the targets that store what a reader accepts.

#include "app/src/database/manager.h"
#include "fuzz/fuzz.h"

namespace fuzz {

inline database::Connection& memory_database() {
    static auto db = [] {
        auto opened = database::manager::open(":memory:");
        require(bool(opened), "an in-memory database opens");
        return std::move(*opened);
    }();
    return db;
}

} // namespace fuzz
