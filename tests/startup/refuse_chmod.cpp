// Preloaded into the program, it stands in for a file system that cannot restrict modes (a FAT drive): every
// chmod is refused there, also on the user's own files.

#include <cerrno>
#include <sys/types.h>

extern "C" int chmod(const char*, mode_t) {
    errno = EPERM;
    return -1;
}
