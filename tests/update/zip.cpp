/*
 * Builds zip archives in memory and can alter the mode recorded for one entry afterwards. The
 * small makers fill an Entry, zip() passes each to libarchive, which hands the archive's bytes
 * back through a callback, and with_mode() patches such finished bytes in place. That second step
 * gives an entry a type and mode that its Kind would not produce.
 */
#include "zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <stdexcept>

namespace support {

Entry file(std::string name, std::string content, int mode) {
    return { Entry::Kind::File, std::move(name), std::move(content), mode };
}
Entry directory(std::string name) {
    return { Entry::Kind::Folder, std::move(name), {}, 0755 };
}
Entry symlink_to(std::string name, std::string target) {
    return { Entry::Kind::Link, std::move(name), std::move(target), 0777 };
}

std::string zip(const std::vector<Entry>& entries) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // The lambda captures nothing so that it converts to a C function pointer; `out` reaches it as
    // client data. Returning the full size reports every byte as taken.
    archive_write_open2(
        a, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
            static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr, nullptr);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        archive_entry_set_mtime(entry, 1'700'000'000, 0);
        switch (e.kind) {
        case Entry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            break;
        case Entry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Kind::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            break;
        }
        // A warning still lets the entry through; only the failed and fatal codes lie below
        // ARCHIVE_WARN.
        if (archive_write_header(a, entry) < ARCHIVE_WARN) {
            const char* reason = archive_error_string(a);
            // Copied before the archive is freed, since the reason belongs to it.
            const std::string message = std::string("zip: ") + (reason ? reason : "entry refused");
            archive_entry_free(entry);
            // Freed without a close, a writer that met a fatal error keeps its buffers.
            archive_write_close(a);
            archive_write_free(a);
            throw std::runtime_error(message);
        }
        if (e.kind == Entry::Kind::File && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the central directory through the callback, so `out` is complete only from
    // here.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

std::string with_mode(std::string archive, const std::string& name, unsigned mode) {
    const std::string central = "PK\x01\x02";
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(archive[at]))
            | static_cast<unsigned>(static_cast<unsigned char>(archive[at + 1])) << 8;
    };
    for (auto at = archive.find(central); at != std::string::npos; at = archive.find(central, at + 4)) {
        // In a central directory header the name's length is at offset 28 and the name itself at
        // 46.
        const auto length = u16(at + 28);
        if (archive.compare(at + 46, length, name) != 0)
            continue;
        archive[at + 5] = 3; // made by Unix
        // The Unix mode fills the upper half of the external attributes, stored low byte first at
        // offset 38: 0120777 is 0xA1FF, written as 00 00 FF A1.
        const std::uint32_t attributes = static_cast<std::uint32_t>(mode) << 16;
        for (int i = 0; i < 4; ++i)
            archive[at + 38 + static_cast<size_t>(i)] = static_cast<char>((attributes >> (8 * i)) & 0xFF);
        return archive;
    }
    throw std::runtime_error("with_mode: no entry " + name);
}

} // namespace support
