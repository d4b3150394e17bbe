#include "app/src/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace app {

void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    // No exit handlers or static destructors: this can run deep inside the event loop, with worker threads
    // and the window still alive. Every committed change is already in the file.
    std::_Exit(1);
}

void broken(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::abort();
}

} // namespace app
