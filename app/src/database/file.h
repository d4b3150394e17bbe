#pragma once

// The database file that the connection has open, held by a descriptor of its own so that whatever later stands at
// its path can be told apart from it: the file removed (with its folder, or renamed away) or another file put in
// its place. Commits into a file that no longer stands at its path are lost when the program ends.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace database {

class File {
public:
    enum class Standing {
        same, // the file at the path is the open one
        gone, // nothing stands at the path
        replaced, // another file stands at the path
    };

    // The file that `connection` has open; none for a temporary or in-memory database. The error when the path
    // no longer leads to the file SQLite opened.
    static Result<std::optional<File>> of(Connection& connection);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The absolute path SQLite opened.
    const std::string& path() const { return m_path; }

    // Whether the open file (same device and inode, still linked) is the one at the path: one fstat and one stat.
    // A path that cannot be looked at (a folder closed meanwhile) counts as the same while the open file has links.
    Standing standing() const;

private:
    File(std::string path, int descriptor, dev_t device, ino_t inode);

    std::string m_path;
    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace database
