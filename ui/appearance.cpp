/*
 * Follows the desktop's colour scheme and animation setting over D-Bus. The constructor subscribes
 * to the portal's change signal and then asks for both current values; replies and signals meet in
 * apply, which decodes the value and emits when the result differs from the stored one. Without a
 * session bus, or when the portal gives no answer, the defaults of light and animated stay.
 * Nothing here waits for a reply, so the first values may arrive after the window is shown.
 */
#include "ui/appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace ui {

namespace {

const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings_interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance_space = QStringLiteral("org.freedesktop.appearance");
const QString scheme_key = QStringLiteral("color-scheme");
const QString interface_space = QStringLiteral("org.gnome.desktop.interface");
const QString animations_key = QStringLiteral("enable-animations");

// Read wraps the value in one more variant than ReadOne; both may arrive as a marshalled argument.
QVariant unwrap(QVariant value) {
    // Each pass removes one wrapper. A variant around the number 1 is peeled in the first pass and
    // returned in the second; after four wrappers the loop gives up with an invalid value, which
    // bounds the work on odd input.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
            continue;
        }
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            // A struct or array is no single setting, so it becomes an invalid value and the
            // callers fall back to their defaults.
            if (argument.currentType() != QDBusArgument::VariantType)
                return {};
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
            continue;
        }
        return value;
    }
    return {};
}

} // namespace

Appearance::Appearance(QObject* parent)
    : QObject(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the reads, so a change made while they are under way is not missed.
    bus.connect(portal_service, portal_path, settings_interface, QStringLiteral("SettingChanged"), this,
        SLOT(setting_changed(QString, QString, QDBusVariant)));
    read(appearance_space, scheme_key, "ReadOne");
    read(interface_space, animations_key, "ReadOne");
}

bool Appearance::dark_from(const QVariant& value) {
    const auto inner = unwrap(value);
    // Any integer width is accepted, while a string "1" or a boolean true falls through to light.
    switch (inner.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
        return inner.toLongLong() == 1;
    default:
        return false;
    }
}

bool Appearance::animations_from(const QVariant& value) {
    const auto inner = unwrap(value);
    // An integer 0 does not count as false here: it is not a boolean, so animations stay on.
    if (inner.typeId() != QMetaType::Bool)
        return true;
    return inner.toBool();
}

void Appearance::read(const QString& name_space, const QString& key, const char* method) {
    auto message = QDBusMessage::createMethodCall(portal_service, portal_path, settings_interface,
        QString::fromLatin1(method));
    message << name_space << key;
    // Asynchronous, so a missing or slow portal never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    // Tells the first attempt from the second. The retry passes "Read", which makes this false, so
    // a failing key costs at most two calls.
    const bool read_one = qstrcmp(method, "ReadOne") == 0;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, name_space, key, read_one](QDBusPendingCallWatcher* call) {
            // The watcher is still emitting its signal here, so it is deleted later from the event
            // loop.
            call->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *call;
            // A reply that does not carry a variant also counts as an error, and any error on the
            // first attempt leads to the retry.
            if (reply.isError()) {
                // Older portals have only Read.
                if (read_one)
                    read(name_space, key, "Read");
                return;
            }
            apply(name_space, key, reply.argumentAt(0));
        });
}

// The signal comes for other settings too; apply ignores the keys it does not know.
void Appearance::setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value) {
    apply(name_space, key, value.variant());
}

void Appearance::apply(const QString& name_space, const QString& key, const QVariant& value) {
    if (name_space == appearance_space && key == scheme_key) {
        const bool dark = dark_from(value);
        if (dark != m_dark) {
            // Stored before the signal, so a binding that reads the property in response gets the
            // new value.
            m_dark = dark;
            emit dark_changed();
        }
    } else if (name_space == interface_space && key == animations_key) {
        const bool animations = animations_from(value);
        if (animations != m_animations) {
            m_animations = animations;
            emit animations_changed();
        }
    }
}

} // namespace ui
