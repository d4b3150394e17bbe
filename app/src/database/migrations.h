#pragma once

// The embedded schema migrations and their runner.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"

#include <array>
#include <string>
#include <string_view>

namespace database::migrations {

// One named migration. The down script is kept with it but never run.
struct Migration {
    std::string_view name;
    std::string_view up;
    std::string_view down;
};

// The bookkeeping table that records applied versions.
inline constexpr std::string_view table = "__brindlow_migrations";

// The six migrations, oldest first.
const std::array<Migration, 8>& all();

// The version of a migration: its name before the first "_", without "-".
std::string version(std::string_view name);

// Applies every migration whose version is not recorded, in ascending order of version, each in a
// transaction of its own; the first failure rolls that one back, stops the run and is returned.
Result<void> run(Connection& connection);

} // namespace database::migrations
