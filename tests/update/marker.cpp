// Stands in for a relaunched brindlow: writes where it runs from and whether it leads its own session into
// "marker" beside its bundle.

#include <filesystem>
#include <fstream>
#include <unistd.h>

int main() {
    namespace fs = std::filesystem;
    const auto executable = fs::read_symlink("/proc/self/exe");
    const auto beside = executable.parent_path().parent_path().parent_path().parent_path();
    const auto partial = beside / "marker.partial";
    {
        std::ofstream out(partial);
        out << executable.string() << '\n' << (getsid(0) == getpid() ? "own session" : "shared session") << '\n';
    }
    fs::rename(partial, beside / "marker");
    return 0;
}
