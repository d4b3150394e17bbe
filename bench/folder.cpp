/*
 * Ties a uniquely named temporary folder to an object's lifetime and replaces database files by
 * plain copies.
 */
#include "bench/folder.h"

#include <stdexcept>
#include <string>
#include <unistd.h>

namespace bench {

Folder::Folder(std::string_view prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so afterwards the pattern holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

Folder::~Folder() {
    // A failed removal is ignored, as a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void copy_database(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    for (const char* beside : { "-wal", "-shm" })
        std::filesystem::remove(std::filesystem::path(to.string() + beside));
}

} // namespace bench
