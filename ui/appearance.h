#pragma once

#include <QObject>
#include <QDBusVariant>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QDBusPendingCallWatcher;


namespace ui {

// The desktop's appearance as the settings portal reports it: the colour scheme (light when unknown)
// and whether the desktop wants animations (on when unknown). Follows the portal's change signal.
class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY dark_changed)
    Q_PROPERTY(bool animations READ animations NOTIFY animations_changed)

public:
    explicit Appearance(QObject* parent = nullptr);

    bool dark() const { return m_dark; }
    bool animations() const { return m_animations; }

    // A "color-scheme" value: 1 asks for dark; anything else, or an unreadable value, is light.
    static bool dark_from(const QVariant& value);
    // An "enable-animations" value: false turns animations off; anything unreadable leaves them on.
    static bool animations_from(const QVariant& value);

signals:
    void dark_changed();
    void animations_changed();

private slots:
    void setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& name_space, const QString& key, const char* fallback_method);
    void apply(const QString& name_space, const QString& key, const QVariant& value);

    bool m_dark = false;
    bool m_animations = true;
};

} // namespace ui
