#include "app/src/shared_library.h"

#include <dlfcn.h>

namespace app {

void* library_function(const char* soname, const char* name) {
    // Opened again by every caller, which only counts it once open; local, so its symbols stay out of the program's.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, name) : nullptr;
}

} // namespace app
