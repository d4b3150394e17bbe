#pragma once

// The database file that the connection has open, held by a descriptor of its own so that whatever later stands at
// its path can be told apart from it: the file removed (with its folder, or renamed away) or another file put in
// its place. Commits into a file that no longer stands at its path are lost when the program ends. So are those in
// a write-ahead log removed from beside it, which also leaves every reader elsewhere failing; and a log left at
// the path of a replaced file is folded into the new one by whoever opens it next.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace database {

namespace manager {
class Holding;
}

class Folder;

// A file as the system tells files apart, whatever its names.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const Identity&) const = default;
};

// The file open at `descriptor`; none where it cannot be looked at.
std::optional<Identity> identity_of(int descriptor);

class File {
public:
    enum class Standing {
        same, // the file at the path is the open one
        gone, // nothing stands at the path
        replaced, // another file stands at the path
        unlogged, // the file is the open one, but the log or index beside it no longer is
    };

    // The file that `connection` has open; none for a temporary or in-memory database. The error when the path
    // no longer leads to the file SQLite opened.
    static Result<std::optional<File>> of(Connection& connection);
    // The file that `connection` has open, through `descriptor`, a descriptor of that very file which the File takes
    // over (`manager::open_watched` gives one). Its log and index are noted by `note_journal`.
    static File held(const Connection& connection, int descriptor);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The absolute path SQLite opened.
    const std::string& path() const { return m_path; }
    Identity identity() const { return { m_device, m_inode }; }
    int descriptor() const { return m_descriptor; }

    // Whether the open file (same device and inode, still linked) is the one at the path: one fstat and one stat,
    // and while the file stands one stat each for the log and the index. A path that cannot be looked at (a folder
    // closed meanwhile) counts as the same while the open file has links.
    Standing standing() const;

    // Takes the write-ahead log and index that `connection` (on this file) has open as the ones beside the file;
    // none when it keeps no log. The connection opens them first where it has not yet.
    Result<void> note_journal(Connection& connection);

    // Whether a log or index is noted.
    bool logged() const { return !m_journal.empty(); }

    // Removes the log and index at the path where they are the ones noted (same device and inode), and leaves
    // anything else that stands there alone; in `held`, the folder held for the file, where given.
    void remove_journal(const manager::Holding* held = nullptr) const;

    // Removes the file itself, its log and index, and those readied for it, where they stand in the folder held for
    // `connection` (on this file), and only where the path still leads to that folder: a folder that another user put
    // at its name holds nothing of this file's, and gets nothing made or removed in it. That folder; none where it is
    // not held there.
    const Folder* remove_held(const Connection& connection);

    // Readies the paths of the log and index for a connection that opens the file again after its own log or index
    // (or the file itself) was removed: the noted ones that still stand stay, missing ones are made empty and
    // owner-only, never through a link. The paths of other files where any stand at either, or at the rollback
    // journal's, all of them: SQLite would take them for the file's own and empty them, or play them into the file.
    // The error names a folder or link on the way that other users may change (`closed_way`) or why a path cannot be
    // made. All of it is looked at and made in `held`, the folder that the file is opened again in (where none, the
    // folder of the path, held from the look on: `prepared_in`).
    Result<std::vector<std::string>> prepare_journal(std::shared_ptr<const manager::Holding> held = {});
    // The folder held that `prepare_journal` readied the paths in, for the connection that opens the file again there.
    const std::shared_ptr<const manager::Holding>& prepared_in() const { return m_prepared_in; }
    // The paths of the noted log and index where they no longer stand: removed, or another file in their place.
    std::vector<std::string> gone_journal() const;
    // Notes the log and index that `connection` opened after `prepare_journal`: the path of another file that SQLite
    // opened in the place of a readied one, which another hand put there meanwhile; none where they are the readied
    // ones.
    Result<std::optional<std::string>> take_journal(Connection& connection);
    // Removes the log and index that `prepare_journal` made and that still stand: the file it readied them for is not
    // opened there after all.
    void drop_prepared();

private:
    // A file beside the database file that the connection has open.
    struct Beside {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;

        // Whether the file at `path` is this one (false where none stands there); none when the path cannot be
        // looked at.
        std::optional<bool> stands() const;
        bool operator==(const Beside&) const = default;
    };

    File(std::string path, int descriptor, dev_t device, ino_t inode);

    std::string m_path;
    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // The log and index.
    std::vector<Beside> m_journal;
    // Those that `prepare_journal` left at the paths, and those of them it made.
    std::vector<Beside> m_prepared;
    std::vector<Beside> m_made;
    std::shared_ptr<const manager::Holding> m_prepared_in;
};

// Removes `path` where the file that stands there (not followed through a link) is `file`: never another file that
// took its place meanwhile.
void remove_if(const std::string& path, Identity file);

// A database file that a start made where none stood.
struct Made {
    std::string path;
    Identity file;
    // The folder held that it was made in (`Holding::made`): looked at and removed there, wherever its name leads by
    // then; SQLite notes there what it makes beside it.
    std::shared_ptr<const manager::Holding> held;
};

// Removes what a start that fails made: the file, where it still stands at its path, and the log, index and rollback
// journal that SQLite made beside it. Anything else stays as it is, not even moved aside: what stood there before, and
// what another program put in their place.
void remove_made(const Made& made);

// What took the place of a file of this program's at a path, as the user calls it, for the line that says so:
// "another file" (a regular one), "a named pipe", "a folder", "a symbolic link", "a socket" or "a device". Something
// stood there when the program looked; where it is gone again by the time of the line, it was a file all the same.
std::string what_took_its_place(const std::string& path);
// As `what_took_its_place`, of `name` in the folder open at `folder`.
std::string what_took_its_place_in(int folder, const std::string& name);
// As `what_took_its_place`, of what `status` describes; "another folder" where a folder took the place of one.
std::string what_stands_as(const struct stat& status, mode_t in_place_of = S_IFREG);

// The error where the database file, its log, index or rollback journal at `file` is anything but a regular file of
// this user's own, looked at without following a link, or where one of the last three has another name as well:
// SQLite would read another user's as this database's and write into it what the next commits hold, wait for ever on
// a named pipe, empty a file linked at the log, and end with its generic texts on the rest. The error names the file
// and what stands there.
Result<void> owned(const std::string& file);
// The same of one file, `name`, as `status` gives it; `beside`: a log, index or journal, which has no other name.
Result<void> owned_as(const std::string& name, const struct stat& status, bool beside);

namespace testing {

// Runs between the looks of `File::standing` at the log and at the file. Nothing in the program; a test defines
// its own to change the files at that moment.
void between_looks();

// The moments of a removal (`remove_in`): the name about to be moved aside after the caller looked at it, and the file
// looked at aside and about to be removed there.
enum class Removing { looked, aside };
// Runs at each of them with the name. Nothing in the program; a test defines its own.
void removing(Removing moment, const std::string& name);

// Runs once the folder `folder` that a database file is opened or made in (also its log and index) was looked at and
// held, before anything is made or opened there. Nothing in the program; a test defines its own to put another folder
// at its name at that moment.
void holding(const std::string& folder);

} // namespace testing

} // namespace database
