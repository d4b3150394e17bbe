#pragma once

#include "app/src/database/file.h"
#include "app/src/database/removal.h"
#include "app/src/database/result.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace database {

// The path by which the system reaches the very file that `descriptor` stands for, whatever its name leads to by now:
// what a descriptor that opened nothing cannot do itself (read, change its mode) is done through it.
inline std::string through_descriptor_path(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// A folder held open from where a walk on a closed way reached it: what is made, linked, renamed or removed through
// it lands in that folder, wherever its name leads by then, so that nothing can be drawn into another folder put at
// its name meanwhile.
class Folder {
public:
    Folder() = default;
    Folder(int descriptor, std::string path);
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Read-only where the folder can be read (it can then be synced), else a mere place.
    int descriptor() const { return m_descriptor; }
    // As the walk found it: absolute, without links.
    const std::string& path() const { return m_path; }
    // `path` joined with `name`.
    std::string at(const std::string& name) const;
    // Another hold of the same folder (a descriptor of its own); an empty one where none can be had.
    Folder again() const;
    // Makes something new in the folder named `prefix` and six random letters or digits, with `make` (true where it
    // made it, else false with errno; EEXIST: the name is taken, and another is tried). Its name.
    Result<std::string> make_new(const std::string& prefix, const std::function<bool(const std::string&)>& make) const;
    // The rule of `closed_folder`, on the folder held as it is now.
    Result<void> closed() const;
    // The error where its path no longer leads to it: "its folder {folder} was moved away meanwhile".
    Result<void> at_path() const;
    // `database::remove_in` in this folder.
    Result<void> remove(const std::string& name, const Removal& which) const;

private:
    int m_descriptor = -1;
    std::string m_path;
};

// Where a file goes: the folder that holds it, held open, and its name there.
struct Spot {
    Folder folder;
    std::string name;

    std::string path() const { return folder.at(name); }
};

// The path of the database file: BRINDLOW_DATABASE when set and not empty (used unchanged, no directory made);
// else "brindlow.sqlite" in HOME's "Library/Application Support/Brindlow", created owner-only with its
// missing parents. The error is the fatal message ("HOME is not set", "Failed to create {}: {}").
Result<std::string> location();

// HOME's "Library/Application Support/Brindlow", not made; the error is "HOME is not set".
Result<std::string> default_folder();

// The error where a user other than this one may write into the folder that holds `file`: through the folder's
// write bit for others (sticky or not), its group's where the group holds another user, an entry of its access list,
// or as its owner. Such a user can put their own log or index beside the file, or a link to this user's own files,
// between any two looks at them. Root, who can anyway, counts as no other user. The error is "its folder {folder}
// can be written by other users"; none where the folder cannot be looked at (opening a file there fails anyway).
Result<void> closed_folder(const std::string& file);

// The path of `file` as the system resolves it (absolute, without links), where no other user can change what it
// leads to: each folder on the way, following links (also those of /proc to the process's own folders), and each one
// that a ".." steps out of, is closed to other users or sticky and of this user's or root's (as the temporary folder
// is), each link on the way is this user's or root's, and the folder that holds the file passes `closed_folder`. The
// file itself may be missing. The error names the folder or link ("the folder {folder} on its way can be written by
// other users", "the link {link} on its way belongs to another user"), or says as SQLite would why the file cannot be
// opened there.
Result<std::string> closed_way(const std::string& file);

// The folder that holds `file` (the name itself not followed where it is a link), held open once the way to it passes
// the rule of `closed_way` and it passes `closed_folder`: what is done there from then on is done in that folder. The
// error is theirs, or the system's text where the way cannot be followed (or `file` names no file in a folder).
Result<Spot> closed_spot(const std::string& file);

// Makes the folder and its missing parents, each new one owner-only (the file below holds the refresh token), on a
// way that passes the rule of `closed_way`. The error is the system's text, or names the folder or link.
Result<void> make_folders(const std::string& folder);

} // namespace database
