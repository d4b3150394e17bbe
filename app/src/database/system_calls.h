#pragma once

// SQLite's unix file systems with some of their system calls replaced: the watch, which looks at the file that SQLite
// opens by a name before SQLite reads a byte of it, and the pin, which keeps a copy's files to the folder held that it
// is written in. Only the database layer's own files (the connection and the copies) include this.

#include "app/src/database/file.h"
#include "app/src/database/location.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace database::manager {

class Holding;

// SQLite's unix file systems open every file through one system call that can be replaced: while a thread watches a
// name, the file SQLite opens by that name is looked at through its descriptor before SQLite reads a byte, so that
// what stands at the path a moment later cannot pass for it.
struct Watch {
    // As SQLite names the file (`full_name`).
    std::string name;
    // The file expected; another one is refused, and none is made where it went.
    std::optional<Identity> expected;
    // Handed to SQLite (a copy) in place of what stands at the name.
    int held = -1;
    // Whether a descriptor of the file opened is kept for the caller, in `kept`.
    bool keep = false;
    int kept = -1;
    bool seen = false;
    bool refused = false;
};

// The watch of this thread, while `watched` runs.
extern thread_local Watch* watching;

// What stood at the name of a log, index or journal beside a held file or pinned copy that this thread's SQLite last
// tried to open and was refused (a link, another user's file, anything but a file of its own), as a line names it;
// empty where none was. Taken once: cleared as it is read.
std::string take_beside_refused();

// While a copy is written into a folder held open, SQLite's unix file systems reach each file of the copy (the copy
// and its journal, log and index beside it) and the folder through the folder's descriptor and not by name, and see
// the way to the folder as plain folders: a folder moved away meanwhile, and another (or a link) put at its name, draws
// nothing of the copy into what stands there now. A copy made in parts stays pinned between the parts too, where a
// commit through the connection it copies from writes into it.
struct Pin {
    int folder;
    // The folder's path, and the path of the copy, which begins the name of each of its files.
    std::string path;
    std::string copy;
    // The folder held for a database file, where this is its pin (`Holding`).
    const Holding* holding = nullptr;
};

// The copies pinned on this thread (`Pinning`).
extern thread_local std::vector<const Pin*> pins;

// The folder of a database file held for the whole life of the connections on it (`Connection::held`), pinned as a
// copy is, on every thread: the connection is readied on another thread than the one it runs on. The file, its rollback
// journal, log and index are made, opened and removed in the folder that was looked at, whatever its name leads to by
// then; a folder that another user put at that name after the look gets nothing.
class Holding {
public:
    // `name`: the file's name in `folder`; `made`: the file there, where a start made it.
    Holding(Folder folder, const std::string& name, std::optional<Identity> made = {});
    ~Holding();
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

    const Folder& folder() const { return m_folder; }
    // The file's name in the folder, and its path as SQLite names it.
    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_pin.copy; }

    // The file that a start made at the name. SQLite makes a journal, log or index beside it only while that very file
    // stands at its name, looked at before and after it makes one (one made as another file took its place goes again
    // at once): nothing of this program's comes to stand beside another file moved there.
    const std::optional<Identity>& made() const { return m_made; }
    // Whether the file made stands at the name; the line that says what took its place where it does not.
    Result<void> made_stands() const;
    // The names in the folder, and the files, that SQLite made beside the file made, for a start that fails to remove
    // again: those alone, never what another hand put at their names.
    std::vector<std::pair<std::string, Identity>> made_beside() const;
    void note_made_beside(const std::string& name, Identity file) const;

private:
    Folder m_folder;
    std::string m_name;
    Pin m_pin;
    std::optional<Identity> m_made;
    mutable std::mutex m_made_lock;
    mutable std::vector<std::pair<std::string, Identity>> m_made_beside;
};

// Holds `folder` for the file `name` in it (which a start `made`, where it did); none where SQLite's file systems
// cannot be pinned.
std::shared_ptr<const Holding> hold(Folder folder, const std::string& name, std::optional<Identity> made = {});

// The name that SQLite's unix file systems open for `file`: absolute, links on the way followed.
std::string full_name(const std::string& file);

// Puts `watched_open` in the place of the system call, once for the process; false where it cannot.
bool install_watch();

// The same for the watch and every call of the pin.
bool install_pin();

// Runs `open` (which opens one connection) with `watch` on this thread.
template <class F> auto watched(Watch& watch, F&& open) {
    watching = install_watch() ? &watch : nullptr;
    auto result = open();
    watching = nullptr;
    return result;
}

} // namespace database::manager
