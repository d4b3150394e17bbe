// Until the window exists: choose the database path, open and migrate the database, and exit.

#include "app/src/database/location.h"
#include "app/src/database/manager.h"

#include <cstdio>
#include <cstdlib>

int main() {
    auto path = database::location();
    if (!path) {
        std::fprintf(stderr, "%s\n", path.error().message.c_str());
        return EXIT_FAILURE;
    }
    auto connection = database::manager::open(*path);
    if (!connection) {
        std::fprintf(stderr, "%s\n", connection.error().message.c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
