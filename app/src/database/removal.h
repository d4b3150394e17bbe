#pragma once

// The one way the program removes, moves and places a name in a folder, whatever the name leads to: through the
// folder held open, never after a mere look at the name.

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

// The `make_new` of the folder whose path is `path`.
Result<std::string> made_new(
    const std::string& path, const std::string& prefix, const std::function<bool(const std::string&)>& make);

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

} // namespace database
