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

int archive_read_free(archive* a) {
    static auto* const call = real<decltype(archive_read_free)>("archive_read_free");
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

int archive_entry_mtime_is_set(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_mtime_is_set)>("archive_entry_mtime_is_set");
    return call ? call(entry) : 0;
}

time_t archive_entry_mtime(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_mtime)>("archive_entry_mtime");
    return call ? call(entry) : 0;
}

long archive_entry_mtime_nsec(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_mtime_nsec)>("archive_entry_mtime_nsec");
    return call ? call(entry) : 0;
}

int archive_entry_atime_is_set(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_atime_is_set)>("archive_entry_atime_is_set");
    return call ? call(entry) : 0;
}

time_t archive_entry_atime(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_atime)>("archive_entry_atime");
    return call ? call(entry) : 0;
}

long archive_entry_atime_nsec(archive_entry* entry) {
    static auto* const call = real<decltype(archive_entry_atime_nsec)>("archive_entry_atime_nsec");
    return call ? call(entry) : 0;
}

} // extern "C"
