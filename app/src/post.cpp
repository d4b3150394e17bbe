#include "app/src/post.h"

#include "app/src/fatal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace app {

namespace {

std::atomic<bool>& closed()
{
    static std::atomic<bool> flag { false };
    return flag;
}

} // namespace

bool post(std::function<void()> f)
{
    auto* application = QCoreApplication::instance();
    if (!application || closed().load())
        return false;
    return QMetaObject::invokeMethod(application, [f = std::move(f)] { kept(f); }, Qt::QueuedConnection);
}

void close_posting() { closed().store(true); }

} // namespace app
