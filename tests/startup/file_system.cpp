// Preloaded into the program, it stands in for a file system that cannot do what the environment names:
// BRINDLOW_REFUSE_CHMOD refuses every chmod (a FAT drive), or only on paths that end in one of its comma-separated
// suffixes; BRINDLOW_REFUSE_LINK refuses second links (exFAT); BRINDLOW_REFUSE_NOREPLACE refuses renames that must
// not replace anything; BRINDLOW_FULL_WHILE names a file while which stands the disk under BRINDLOW_FULL (a folder)
// has no free space left.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string_view>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace {

bool refused_chmod(std::string_view path) {
    const char* suffixes = std::getenv("BRINDLOW_REFUSE_CHMOD");
    if (!suffixes)
        return false;
    std::string_view rest = suffixes;
    if (rest.empty())
        return true;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        if (path.ends_with(rest.substr(0, comma)))
            return true;
        rest = comma == std::string_view::npos ? std::string_view {} : rest.substr(comma + 1);
    }
    return false;
}

template <class F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int chmod(const char* path, mode_t mode) {
    if (refused_chmod(path)) {
        errno = EPERM;
        return -1;
    }
    return real<int (*)(const char*, mode_t)>("chmod")(path, mode);
}

extern "C" int link(const char* from, const char* to) {
    if (std::getenv("BRINDLOW_REFUSE_LINK")) {
        errno = EPERM;
        return -1;
    }
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    if ((flags & RENAME_NOREPLACE) && std::getenv("BRINDLOW_REFUSE_NOREPLACE")) {
        errno = EINVAL;
        return -1;
    }
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        from_folder, from, to_folder, to, flags);
}

namespace {

bool full(const char* path) {
    const char* folder = std::getenv("BRINDLOW_FULL");
    const char* flag = std::getenv("BRINDLOW_FULL_WHILE");
    if (!folder || !flag || !path || !std::string_view(path).starts_with(folder))
        return false;
    FILE* standing = ::fopen(flag, "r");
    if (standing)
        ::fclose(standing);
    return standing != nullptr;
}

template <class Disk> int emptied(int done, Disk* disk) {
    if (done == 0)
        disk->f_bavail = disk->f_bfree = 0;
    return done;
}

} // namespace

extern "C" int statvfs(const char* path, struct statvfs* disk) noexcept {
    const int done = real<int (*)(const char*, struct statvfs*)>("statvfs")(path, disk);
    return full(path) ? emptied(done, disk) : done;
}

extern "C" int statvfs64(const char* path, struct statvfs64* disk) noexcept {
    const int done = real<int (*)(const char*, struct statvfs64*)>("statvfs64")(path, disk);
    return full(path) ? emptied(done, disk) : done;
}
