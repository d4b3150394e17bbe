#include "app/src/scene_graph.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>

namespace scene_graph {

bool software_wanted(const QProcessEnvironment& environment, const QString& devices) {
    if (!environment.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty()
        || !environment.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
        return false;
    // Mesa's own switch, as Mesa reads it.
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE")).toLower();
    if (forced == QLatin1String("1") || forced == QLatin1String("true") || forced == QLatin1String("yes"))
        return true;
    // A device the display server or the program may draw through: the kernel's graphics nodes, or the proprietary
    // driver's control node. Whether it can be opened is not asked: an X server opens it for its clients.
    const QDir dri(devices + QStringLiteral("/dri"));
    if (!dri.entryList({ QStringLiteral("card*"), QStringLiteral("renderD*") }, QDir::System | QDir::Files).isEmpty())
        return false;
    return !QFileInfo::exists(devices + QStringLiteral("/nvidiactl"));
}

void choose() {
    if (software_wanted(QProcessEnvironment::systemEnvironment()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void draw_on_ui_thread() {
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
}

} // namespace scene_graph
