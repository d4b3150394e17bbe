#pragma once

// A temporary folder for one benchmark run, removed with everything in it at the end.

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

} // namespace bench
