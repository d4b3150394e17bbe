// The libarchive functions the installer calls, standing in for libarchive itself: the library and the
// compression and XML libraries it needs are opened on the first call (an update's unpacking) rather than loaded
// and relocated at every start. Where libarchive cannot be opened no reader is made, and the unpacking fails.

#include "app/src/shared_library.h"

#include <archive.h>
#include <archive_entry.h>

namespace {

template <class F> F* real(const char* name) {
    return app::library_function<F>(BRINDLOW_ARCHIVE_LIBRARY, name);
}

} // namespace

extern "C" {

archive* archive_read_new() {
    static auto* const call = real<decltype(archive_read_new)>("archive_read_new");
    return call ? call() : nullptr;
}

archive* archive_write_disk_new() {
    static auto* const call = real<decltype(archive_write_disk_new)>("archive_write_disk_new");
    return call ? call() : nullptr;
}

int archive_read_free(archive* a) {
    static auto* const call = real<decltype(archive_read_free)>("archive_read_free");
    return call ? call(a) : ARCHIVE_FATAL;
}

int archive_write_free(archive* a) {
    static auto* const call = real<decltype(archive_write_free)>("archive_write_free");
    return call ? call(a) : ARCHIVE_FATAL;
}

const char* archive_error_string(archive* a) {
    static auto* const call = real<decltype(archive_error_string)>("archive_error_string");
    return call ? call(a) : "libarchive cannot be opened";
}

int archive_read_support_format_zip_seekable(archive* a) {
    static auto* const call = real<decltype(archive_read_support_format_zip_seekable)>("archive_read_support_format_zip_seekable");
    return call ? call(a) : ARCHIVE_FATAL;
}

int archive_read_open_memory(archive* a, const void* bytes, size_t size) {
    static auto* const call = real<decltype(archive_read_open_memory)>("archive_read_open_memory");
    return call ? call(a, bytes, size) : ARCHIVE_FATAL;
}

int archive_read_next_header(archive* a, archive_entry** entry) {
    static auto* const call = real<decltype(archive_read_next_header)>("archive_read_next_header");
    return call ? call(a, entry) : ARCHIVE_FATAL;
}

int archive_read_data_block(archive* a, const void** block, size_t* size, la_int64_t* offset) {
    static auto* const call = real<decltype(archive_read_data_block)>("archive_read_data_block");
    return call ? call(a, block, size, offset) : ARCHIVE_FATAL;
}

int archive_write_disk_set_options(archive* a, int flags) {
    static auto* const call = real<decltype(archive_write_disk_set_options)>("archive_write_disk_set_options");
    return call ? call(a, flags) : ARCHIVE_FATAL;
}

int archive_write_header(archive* a, archive_entry* entry) {
    static auto* const call = real<decltype(archive_write_header)>("archive_write_header");
    return call ? call(a, entry) : ARCHIVE_FATAL;
}

la_ssize_t archive_write_data_block(archive* a, const void* block, size_t size, la_int64_t offset) {
    static auto* const call = real<decltype(archive_write_data_block)>("archive_write_data_block");
    return call ? call(a, block, size, offset) : ARCHIVE_FATAL;
}

int archive_write_finish_entry(archive* a) {
    static auto* const call = real<decltype(archive_write_finish_entry)>("archive_write_finish_entry");
    return call ? call(a) : ARCHIVE_FATAL;
}

int archive_write_close(archive* a) {
    static auto* const call = real<decltype(archive_write_close)>("archive_write_close");
    return call ? call(a) : ARCHIVE_FATAL;
}

const char* archive_entry_pathname(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_pathname)>("archive_entry_pathname");
    return call ? call(entry) : nullptr;
}

const char* archive_entry_hardlink(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_hardlink)>("archive_entry_hardlink");
    return call ? call(entry) : nullptr;
}

const char* archive_entry_symlink(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_symlink)>("archive_entry_symlink");
    return call ? call(entry) : nullptr;
}

__LA_MODE_T archive_entry_filetype(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_filetype)>("archive_entry_filetype");
    return call ? call(entry) : 0;
}

__LA_MODE_T archive_entry_perm(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_perm)>("archive_entry_perm");
    return call ? call(entry) : 0;
}

void archive_entry_set_pathname(archive_entry* entry, const char* path) {
    static auto* const call = real<decltype(archive_entry_set_pathname)>("archive_entry_set_pathname");
    if (call)
        call(entry, path);
}

void archive_entry_set_hardlink(archive_entry* entry, const char* path) {
    static auto* const call = real<decltype(archive_entry_set_hardlink)>("archive_entry_set_hardlink");
    if (call)
        call(entry, path);
}

void archive_entry_set_perm(archive_entry* entry, __LA_MODE_T perm) {
    static auto* const call = real<decltype(archive_entry_set_perm)>("archive_entry_set_perm");
    if (call)
        call(entry, perm);
}

} // extern "C"
