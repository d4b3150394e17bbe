#pragma once

#include "app/src/database/file.h"
#include "app/src/database/result.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace database {

// Which file a removal takes away.
struct Removal {
    // That very file; where none, any file of `kind` of this user's own (a regular file that SQLite names itself
    // beside a copy of this program's, and that nothing else names; a socket left by a program that ended; a folder
    // of the updater's own making).
    std::optional<Identity> file;
    // Only as one of its names: a name that could be its last stays.
    bool not_last = false;
    // S_IFREG, S_IFSOCK or S_IFDIR: what `file`'s absence lets go. A folder goes with all it holds.
    mode_t kind = S_IFREG;
    // Where given, a folder goes only where its top level holds none but these names (or nothing): what the program
    // itself writes there, and nothing of another that put a folder of theirs at its name.
    std::optional<std::vector<std::string>> holding_only;
};

// A descriptor, closed with it.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor) { }
    Descriptor(Descriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1)) { }
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    int get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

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

// Every removal and move of a name that the program makes goes through here, and never acts on a name after a look at
// it: a name is first moved into a folder of this program's own, made beside it for the moment ("{name}-XXXXXX",
// owner-only), where nothing else can take its place; what is looked at there is what is then removed there, or put
// back. A file moved onto the name in between stays as it is.
class Aside {
public:
    // Moves `name` out of the folder open at `folder` (whose path is `path`) aside. The error has `system` ENOENT where
    // nothing stands there.
    static Result<Aside> take(int folder, const std::string& path, const std::string& name);

    Aside(Aside&& other) noexcept;
    Aside& operator=(Aside&&) = delete;
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    // Puts it back where it was neither removed nor put back, and lets go of the folder made for it.
    ~Aside();

    // What was moved aside, as it stands there.
    const struct stat& status() const { return m_status; }
    // Whether it is the file that `which` names.
    bool is(const Removal& which) const;
    // The first name at the top level of the folder moved aside that is not one of `names`; none where it holds no
    // other. The error where it cannot be listed.
    Result<std::optional<std::string>> other_than(const std::vector<std::string>& names) const;
    // Removes it, there; a folder with all it holds, never through a link.
    Result<void> remove();
    // Moves it back to its name where nothing stands there by now; else it stays aside, and the error says where.
    Result<void> put_back();

private:
    Aside(int folder, std::string path, std::string name, std::string aside, int held);

    int m_folder;
    std::string m_path;
    std::string m_name;
    std::string m_aside;
    int m_held = -1;
    struct stat m_status { };
    bool m_done = false;
};

// The names that the folder `name` in the folder open at `folder` holds ("." for that folder itself), opened without
// following a link; the system's error where it cannot be listed.
Result<std::vector<std::string>> names_in(int folder, const std::string& name);

// Removes `name` from the folder open at `folder` (whose path is `path`) where the file that stands there is the one
// `which` names, through `Aside`; another file that stands there stays. The error where nothing was removed:
// `system` ENOENT where nothing stands there; EEXIST where another file stands there (also the file itself where that
// name could be its last and `which` keeps it, or a folder that holds a name beyond `which`'s), which then stands at
// its name again or at the place the error names; "{another file, a named pipe, a folder …} stands there", or "a folder
// that holds {name} stands there", where it stands at its name again.
Result<void> remove_in(int folder, const std::string& path, const std::string& name, const Removal& which);

// As `remove_in`, in the folder that holds `file` (opened by its path, the name itself not followed).
Result<void> remove_at(const std::string& file, const Removal& which);

// As `remove_at`, where nothing standing there counts as removed: also where the folder cannot take a folder aside.
Result<void> remove_if_there(const std::string& file, const Removal& which);

// Puts the file `from` in the folder open at `folder` also at `to` there, where nothing stands at `to`, never over
// another file: as a second link, else where the file system keeps none, by a rename that replaces nothing (`from` then
// goes). The error has `system` EEXIST where something stands at `to`; other values where the file system takes
// neither (EPERM, EINVAL, EOPNOTSUPP, ENOSYS) or where it cannot be done.
Result<void> put_in(int folder, const std::string& from, const std::string& to);

// As `put_in`, from `from` in `from_folder` to `to` in `to_folder`, where `from` is let go of: a rename that replaces
// nothing, else a second link and `from` removed; a folder, which takes no link, by a plain rename there (which
// replaces no more than an empty folder).
Result<void> move_in(int from_folder, const std::string& from, int to_folder, const std::string& to);

// Puts `from` in the folder open at `folder` at `to` there in the place of whatever stands at `to`: only for a file
// that the program writes for others anew each time (the widget file), never for the database. The error is the
// system's.
Result<void> replace_in(int folder, const std::string& from, const std::string& to);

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
