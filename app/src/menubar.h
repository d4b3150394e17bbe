#pragma once

#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace menubar {

// The tray icon shown while the clock runs, with its menu: pause, done, a separator, show.
struct Item {
    Item();
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    std::unique_ptr<QMenu> menu; // declared first so that the icon using it goes first
    std::unique_ptr<QSystemTrayIcon> status_item;
    std::array<QAction*, 3> menu_items {}; // pause, done, show; owned by the menu
};

// Runs f on the next turn of the event loop (a 0 ms single shot), never inside the current call.
// Without an event loop on this thread nothing is scheduled.
void later(std::function<void()> f);

// The tool tip of the tray icon: the running task's title and the clock text, "{title} — {clock}",
// or the title alone before the first tick has given a clock text. It shows as plain text on one line whatever the
// title holds: each line break a space.
QString tool_tip(const QString& title, const QString& clock);

// Holder of the tray item: it has one exactly while the clock runs and a tray is available. A left click on
// the icon shows and raises the window, as the menu's show entry does.
class MenuBar {
public:
    // pause and done are run through `later`, so the item is never removed inside its own menu's signal.
    // available tells whether the desktop shows tray icons (the system's answer unless given).
    explicit MenuBar(
        std::function<void()> pause = {}, std::function<void()> done = {}, std::function<bool()> available = {});
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // After each refresh: creates the item while running (when the system has a tray), sets its tool tip from
    // the running task's title (a long one cut as the views cut it) and titles the menu from menu_titles (pause, done, show; paired in order,
    // stopping at the shorter list); removes it when not running.
    void update(bool running, const std::string& title, const QStringList& menu_titles);

    // Every tick while the clock runs: the clock text, shown in the tool tip after the title. A tray that has
    // become available since the last refresh gets its item here, so a panel started late shows it at once.
    void set_title(const std::string& text);

    const Item* item() const { return item_.get(); }

private:
    void create();
    void show_tool_tip();
    void set_menu_titles();

    std::function<void()> pause_;
    std::function<void()> done_;
    std::function<bool()> available_;
    std::unique_ptr<Item> item_;
    bool running_ = false;
    QString title_;
    QString clock_;
    QStringList menu_titles_;
};

} // namespace menubar
