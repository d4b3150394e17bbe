// The libarchive functions the installer calls, standing in for libarchive itself: the library and the
// compression and XML libraries it needs are opened on the first call (an update's unpacking) rather than loaded
// and relocated at every start. Where libarchive cannot be opened no reader is made, and the unpacking fails.

#include "app/src/shared_library.h"

#include <archive.h>
#include <archive_entry.h>
#include <type_traits>

namespace {

// Calls libarchive's own function of the stand-in `Stand`, found by `name` on the first call, or gives `otherwise`
// where libarchive cannot be opened.
template <auto Stand, class... Arguments>
std::invoke_result_t<decltype(Stand), Arguments...> call(
    const char* name, std::invoke_result_t<decltype(Stand), Arguments...> otherwise, Arguments... arguments) {
    static auto* const real
        = app::library_function<std::remove_pointer_t<decltype(Stand)>>(BRINDLOW_ARCHIVE_LIBRARY, name);
    return real ? real(arguments...) : otherwise;
}

} // namespace

extern "C" {

archive* archive_read_new() {
    return call<archive_read_new>("archive_read_new", nullptr);
}

int archive_read_free(archive* a) {
    return call<archive_read_free>("archive_read_free", ARCHIVE_FATAL, a);
}

const char* archive_error_string(archive* a) {
    return call<archive_error_string>("archive_error_string", "libarchive cannot be opened", a);
}

int archive_read_support_format_zip_seekable(archive* a) {
    return call<archive_read_support_format_zip_seekable>("archive_read_support_format_zip_seekable", ARCHIVE_FATAL, a);
}

int archive_read_open_memory(archive* a, const void* bytes, size_t size) {
    return call<archive_read_open_memory>("archive_read_open_memory", ARCHIVE_FATAL, a, bytes, size);
}

int archive_read_next_header(archive* a, archive_entry** entry) {
    return call<archive_read_next_header>("archive_read_next_header", ARCHIVE_FATAL, a, entry);
}

int archive_read_data_block(archive* a, const void** block, size_t* size, la_int64_t* offset) {
    return call<archive_read_data_block>("archive_read_data_block", ARCHIVE_FATAL, a, block, size, offset);
}

const char* archive_entry_pathname(archive_entry* entry) {
    return call<archive_entry_pathname>("archive_entry_pathname", nullptr, entry);
}

const char* archive_entry_hardlink(archive_entry* entry) {
    return call<archive_entry_hardlink>("archive_entry_hardlink", nullptr, entry);
}

const char* archive_entry_symlink(archive_entry* entry) {
    return call<archive_entry_symlink>("archive_entry_symlink", nullptr, entry);
}

__LA_MODE_T archive_entry_filetype(archive_entry* entry) {
    return call<archive_entry_filetype>("archive_entry_filetype", 0, entry);
}

__LA_MODE_T archive_entry_perm(archive_entry* entry) {
    return call<archive_entry_perm>("archive_entry_perm", 0, entry);
}

int archive_entry_mtime_is_set(archive_entry* entry) {
    return call<archive_entry_mtime_is_set>("archive_entry_mtime_is_set", 0, entry);
}

time_t archive_entry_mtime(archive_entry* entry) {
    return call<archive_entry_mtime>("archive_entry_mtime", 0, entry);
}

long archive_entry_mtime_nsec(archive_entry* entry) {
    return call<archive_entry_mtime_nsec>("archive_entry_mtime_nsec", 0, entry);
}

int archive_entry_atime_is_set(archive_entry* entry) {
    return call<archive_entry_atime_is_set>("archive_entry_atime_is_set", 0, entry);
}

time_t archive_entry_atime(archive_entry* entry) {
    return call<archive_entry_atime>("archive_entry_atime", 0, entry);
}

long archive_entry_atime_nsec(archive_entry* entry) {
    return call<archive_entry_atime_nsec>("archive_entry_atime_nsec", 0, entry);
}

} // extern "C"
