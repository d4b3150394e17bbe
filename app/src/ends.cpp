#include "app/src/ends.h"

#include "app/src/fatal.h"

#include <QCoreApplication>
#include <atomic>

namespace {

// Set once on the UI thread, read by an end on any thread. Plain values: an `exit` called by a destructor at the end
// still finds them.
std::atomic<bool (*)(const std::string&)> closes { nullptr };
std::atomic<std::string (*)()> why { nullptr };
std::atomic<void (*)()> request { nullptr };

} // namespace

bool ends::close_before_end(const std::string& ending) {
    if (auto* taken = closes.load())
        return taken(ending);
    app::before_leaving(ending);
    return false;
}

std::string ends::why_exit() {
    auto* taken = why.load();
    return taken ? taken() : std::string();
}

void ends::request_end() {
    if (auto* taken = request.load())
        return taken();
    QCoreApplication::exit(0);
}

void ends::take_close(bool (*taken)(const std::string& ending)) {
    closes.store(taken);
}

void ends::take_why_exit(std::string (*taken)()) {
    why.store(taken);
}

void ends::take_request(void (*taken)()) {
    request.store(taken);
}
