// Preloaded into every run of the program: Mesa's OpenGL drivers (its DRI modules) stay loaded once their display
// closes. A driver keeps memory in its own globals to the end and never frees it; unloaded, that memory reads to the
// sanitizer build's leak check as lost in a module it can no longer name, which no suppression can match. Loaded, it
// stays reachable, and whatever the driver truly loses is still told.

#include <dlfcn.h>
#include <link.h>
#include <string_view>

extern "C" int dlclose(void* handle) {
    static const auto next = reinterpret_cast<int (*)(void*)>(::dlsym(RTLD_NEXT, "dlclose"));
    link_map* module = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module && module->l_name
        && std::string_view(module->l_name).ends_with("_dri.so"))
        return 0;
    return next(handle);
}
