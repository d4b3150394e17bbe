#include "app/src/post.h"

#include "app/src/fatal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <mutex>

namespace app {

namespace {

std::atomic<bool>& closed()
{
    static std::atomic<bool> flag { false };
    return flag;
}

// Held while a closure is queued: once close_posting returns, none is on its way into a queue that is going away.
std::mutex& posting()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool post(std::function<void()> f)
{
    std::lock_guard lock(posting());
    auto* application = QCoreApplication::instance();
    if (!application || closed().load())
        return false;
    return QMetaObject::invokeMethod(application, [f = std::move(f)] { kept(f); }, Qt::QueuedConnection);
}

void close_posting()
{
    std::lock_guard lock(posting());
    closed().store(true);
}

} // namespace app
