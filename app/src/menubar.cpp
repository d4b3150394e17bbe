#include "app/src/menubar.h"

#include "app/src/fatal.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>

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
    QTimer::singleShot(0, app, std::move(f));
}

QString tool_tip(const QString& title, const QString& clock) {
    const QString time = clock.trimmed();
    if (time.isEmpty())
        return title;
    return title + QStringLiteral(" \u2014 ") + time;
}

MenuBar::MenuBar(std::function<void()> pause, std::function<void()> done, std::function<bool()> available)
    : pause_(std::move(pause))
    , done_(std::move(done))
    , available_(available ? std::move(available) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
}

MenuBar::~MenuBar() = default;

void MenuBar::update(bool running, const std::string& title, const QStringList& menu_titles) {
    require_main_thread();
    if (!running) {
        item_.reset();
        clock_.clear();
        return;
    }
    if (!item_) {
        if (!widget_application() || !available_())
            return;
        create();
    }

    title_ = QString::fromStdString(title);
    show_tool_tip();
    const auto count = std::min<qsizetype>(menu_titles.size(), qsizetype(item_->menu_items.size()));
    for (qsizetype i = 0; i < count; ++i)
        item_->menu_items[std::size_t(i)]->setText(menu_titles[i]);
}

void MenuBar::set_title(const std::string& text) {
    require_main_thread();
    clock_ = QString::fromStdString(text);
    if (item_)
        show_tool_tip();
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
    item->status_item->show();
    item_ = std::move(item);
}

void MenuBar::show_tool_tip() {
    const QString text = tool_tip(title_, clock_);
    if (item_->status_item->toolTip() != text)
        item_->status_item->setToolTip(text);
}

} // namespace menubar
