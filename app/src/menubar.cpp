#include "app/src/menubar.h"

#include "app/src/fatal.h"
#include "app/src/shown_text.h"
#include "ui/field_text.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace menubar {

namespace {

// The menu is a widget: without a widget application there is no tray item at all.
bool widget_application() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void require_main_thread() {
    const auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        app::broken("Menu bar is used off the main thread");
}

// A StatusNotifier host (the tray of current panels) is registered on the session bus now.
bool status_notifier_host() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    call.setAutoStartService(false);
    const auto reply = bus.call(call, QDBus::Block, 500);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// An X11 tray of the older kind (XEmbed) owns its selection on the display's screen now.
bool xembed_tray() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // ":0.1" names screen 1; without a screen part it is 0.
    const QByteArray display = qgetenv("DISPLAY");
    const auto dot = display.lastIndexOf('.');
    const int screen = dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    const auto free_reply = [](void* reply) { std::free(reply); };
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(free_reply)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr),
        free_reply);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(free_reply)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        free_reply);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Whether the desktop shows tray icons now. Qt asks the session bus for a StatusNotifier host only once per
// process and keeps the answer, so it is asked only once a host is there: a panel that starts after the
// program can still take the icon.
bool tray_available() {
    if (status_notifier_host())
        return QSystemTrayIcon::isSystemTrayAvailable();
    return xembed_tray();
}

// A stopwatch drawn at run time: a light glyph with a dark rim reads on light and dark panels alike.
QPixmap timer_glyph(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    QPainterPath glyph;
    glyph.addEllipse(QPointF(16, 18), 11, 11);
    glyph.moveTo(13, 3.5);
    glyph.lineTo(19, 3.5);
    glyph.moveTo(16, 3.5);
    glyph.lineTo(16, 7);
    glyph.moveTo(16, 18);
    glyph.lineTo(16, 11);
    glyph.moveTo(16, 18);
    glyph.lineTo(21, 21);

    const auto stroke = [&](const QColor& color, qreal width) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(glyph);
    };
    stroke(QColor(0, 0, 0, 150), 5.0);
    stroke(QColor(245, 245, 245), 2.75);
    return pixmap;
}

QIcon timer_icon() {
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64 })
        icon.addPixmap(timer_glyph(size));
    return icon;
}

// A tool tip that Qt::mightBeRichText takes for markup is drawn as such: a title "<b>x</b>" would show bold, and
// an <img> would read and draw a local file. A word joiner (invisible, no width) after each "<" and "&" leaves the
// same characters to be read as plain text, by Qt and by a tray that shows the tool tip itself.
QString plain_text(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QString plain;
    plain.reserve(text.size() + text.count(u'<') + text.count(u'&'));
    for (const QChar c : text) {
        plain.append(c);
        if (c == u'<' || c == u'&')
            plain.append(QChar(0x2060));
    }
    return plain;
}

// Brings every window of the application to the front, restoring minimised ones.
void show_windows() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Menus, tool tips and other helper windows of the toolkit are left alone.
        const auto type = window->type();
        if (!window->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        // Only the minimised flag goes: QWindow::show() would also undo a maximised or full-screen state.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
}

} // namespace

Item::Item() = default;
Item::~Item() = default;

void later(std::function<void()> f) {
    auto* app = QCoreApplication::instance();
    if (!f || !app || !QThread::currentThread()->eventDispatcher())
        return;
    QTimer::singleShot(0, app, [f = std::move(f)] { app::kept(f); });
}

QString tool_tip(const QString& title, const QString& clock) {
    // One line, as the views show a title: each line break a space.
    const QString line = ui::field_shown(title, ui::FieldText::OneLine);
    const QString time = clock.trimmed();
    if (time.isEmpty())
        return plain_text(line);
    return plain_text(line + QStringLiteral(" \u2014 ") + time);
}

MenuBar::MenuBar(std::function<void()> pause, std::function<void()> done, std::function<bool()> available)
    : pause_(std::move(pause))
    , done_(std::move(done))
    , available_(available ? std::move(available) : tray_available) {
}

MenuBar::~MenuBar() = default;

void MenuBar::update(bool running, const std::string& title, const QStringList& menu_titles) {
    require_main_thread();
    running_ = running;
    if (!running) {
        item_.reset();
        clock_.clear();
        return;
    }
    title_ = app::shown_text(title);
    menu_titles_ = menu_titles;
    if (!item_) {
        if (!widget_application() || !available_())
            return;
        create();
    }
    show_tool_tip();
    set_menu_titles();
}

void MenuBar::set_title(const std::string& text) {
    require_main_thread();
    clock_ = QString::fromStdString(text);
    if (!item_) {
        if (!running_ || !widget_application() || !available_())
            return;
        create();
        set_menu_titles();
    }
    show_tool_tip();
}

void MenuBar::set_menu_titles() {
    const auto count = std::min<qsizetype>(menu_titles_.size(), qsizetype(item_->menu_items.size()));
    for (qsizetype i = 0; i < count; ++i)
        item_->menu_items[std::size_t(i)]->setText(menu_titles_[i]);
}

void MenuBar::create() {
    auto item = std::make_unique<Item>();
    item->menu = std::make_unique<QMenu>();
    item->menu_items[0] = item->menu->addAction(QString());
    item->menu_items[1] = item->menu->addAction(QString());
    item->menu->addSeparator();
    item->menu_items[2] = item->menu->addAction(QString());

    // Pause and done change the stored data and remove this very item: run them after the menu's signal.
    QObject::connect(item->menu_items[0], &QAction::triggered, [this] { later(pause_); });
    QObject::connect(item->menu_items[1], &QAction::triggered, [this] { later(done_); });
    QObject::connect(item->menu_items[2], &QAction::triggered, [] { show_windows(); });

    item->status_item = std::make_unique<QSystemTrayIcon>(timer_icon());
    item->status_item->setContextMenu(item->menu.get());
    QObject::connect(item->status_item.get(), &QSystemTrayIcon::activated, [](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            show_windows();
    });
    item->status_item->show();
    item_ = std::move(item);
}

void MenuBar::show_tool_tip() {
    const QString text = tool_tip(title_, clock_);
    if (item_->status_item->toolTip() != text)
        item_->status_item->setToolTip(text);
}

} // namespace menubar
