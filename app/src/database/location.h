#pragma once

#include "app/src/database/result.h"

#include <string>

namespace database {

// The path of the database file: BRINDLOW_DATABASE when set and not empty (used unchanged, no directory made);
// else "brindlow.sqlite" in HOME's "Library/Application Support/Brindlow", created owner-only with its
// missing parents. The error is the fatal message ("HOME is not set", "Failed to create {}: {}").
Result<std::string> location();

// Creates the directory and its missing parents, each new one owner-only: the file below holds the refresh token.
// Never in or through what another user owns: a folder on the way, or a link, that belongs to neither this user nor
// root is an error that names it. Otherwise the error is the system's text.
Result<void> create_directories(const std::string& path);

} // namespace database
