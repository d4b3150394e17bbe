#pragma once

// A temporary folder for one benchmark run, removed with everything in it at the end, and copies of database
// files in it.

#include <filesystem>
#include <string_view>

namespace bench {

class Folder {
public:
    explicit Folder(std::string_view prefix);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Copies a closed database file over `to`, dropping the write-ahead log and index that a file there had: a log
// left beside the copy would be read as part of it.
void copy_database(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace bench
