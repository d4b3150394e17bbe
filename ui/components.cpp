#include "ui/components.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ui {

QStringList& Components::folders() {
    static QStringList list;
    return list;
}

void Components::prefer(const QString& folder) {
    folders().append(folder);
}

QUrl Components::url(const QString& name) const {
    // Only plain component names: nothing that could walk out of the folders.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Za-z0-9]*$"));
    if (!plain.match(name).hasMatch())
        return {};
    const auto file = name + QStringLiteral(".qml");
    for (const auto& folder : folders()) {
        const QFileInfo info(QDir(folder), file);
        if (info.isFile())
            return QUrl::fromLocalFile(info.absoluteFilePath());
    }
    if (QFileInfo(QStringLiteral(":/qt/qml/Brindlow/") + file).isFile())
        return QUrl(QStringLiteral("qrc:/qt/qml/Brindlow/") + file);
    return {};
}

} // namespace ui
