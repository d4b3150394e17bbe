#pragma once

// Zip archives made in memory with libarchive, for the updater's tests and its fuzz target.

#include <string>
#include <vector>

namespace support {

// One entry of a zip archive.
struct Entry {
    enum class Kind { File, Folder, Link };
    Kind kind = Kind::File;
    std::string name;
    std::string content; // file content, or the target of a link
    int mode = 0644;
};

Entry file(std::string name, std::string content, int mode = 0644);
Entry directory(std::string name);
Entry symlink_to(std::string name, std::string target);

std::string zip(const std::vector<Entry>& entries);

// The archive with the Unix file type and mode of entry `name` in its central directory set to `mode`.
std::string with_mode(std::string archive, const std::string& name, unsigned mode);

} // namespace support
