#include "ui/components.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ui {

QStringList& Components::folders() {
    static QStringList list;
    return list;
}

void Components::prefer(const QString& folder) {
    folders().append(folder);
}

namespace {

// An ASCII capital and then ASCII letters and digits: nothing that could walk out of the folders. Checked by
// hand, as the window asks at start and a regular expression would bring in its engine for it.
bool plain(const QString& name) {
    const auto ascii = [](QChar c, bool first) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (!first && ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')));
    };
    if (name.isEmpty() || !ascii(name.front(), true))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [&](QChar c) { return ascii(c, false); });
}

} // namespace

QUrl Components::url(const QString& name) const {
    if (!plain(name))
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
