#pragma once

#include "app/src/database/result.h"

#include <string>

namespace database {

// The path of the database file: BRINDLOW_DATABASE when set and not empty (used unchanged, no directory made);
// else "brindlow.sqlite" in HOME's "Library/Application Support/Brindlow", created owner-only with its
// missing parents. The error is the fatal message ("HOME is not set", "Failed to create {}: {}").
Result<std::string> location();

// Whose folders and links a path may pass through.
enum class Owners {
    any,
    // This user's and root's alone: a folder on the way, or a link, of another user is an error that names it.
    own,
};

// Creates the directory and its missing parents, each new one owner-only: the file below holds the refresh token.
// The error is the system's text, or names what another user owns on the way.
Result<void> create_directories(const std::string& path, Owners owners = Owners::any);

// The error where a user other than this one may write into the folder that holds `file`: through the folder's
// write bit for others (sticky or not), its group's where the group holds another user, an entry of its access list,
// or as its owner. Such a user can put their own log or index beside the file, or a link to this user's own files,
// between any two looks at them. Root, who can anyway, counts as no other user. The error is "its folder {folder}
// can be written by other users"; none where the folder cannot be looked at (opening a file there fails anyway).
Result<void> closed_folder(const std::string& file);

} // namespace database
