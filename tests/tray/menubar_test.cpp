#include "app/src/menubar.h"
#include "app/src/shown_text.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

class MenuBarTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tray_tests";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv); // lives for the whole test process
    }

    // Runs the event loop until it has nothing left to do right now.
    static void turn() {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST_F(MenuBarTest, LaterRunsOnTheNextTurnOfTheLoopInOrder) {
    std::vector<int> ran;
    menubar::later([&] { ran.push_back(1); });
    menubar::later([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "never inside the calling code";
    turn();
    EXPECT_EQ(ran, (std::vector<int> { 1, 2 }));
    menubar::later({}); // an empty action is ignored
    turn();
}

TEST_F(MenuBarTest, NoTrayCreatesNothingAndFailsNothing) {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this session has a tray";
    int actions = 0;
    menubar::MenuBar bar([&] { ++actions; }, [&] { ++actions; });
    bar.update(true, "Write", { "Pause", "Done", "Show Brindlow" });
    EXPECT_EQ(bar.item(), nullptr);
    bar.set_title(" 01:02:03");
    bar.update(true, "Write", {});
    bar.update(false, "", { "Pause", "Done", "Show Brindlow" });
    EXPECT_EQ(bar.item(), nullptr);
    turn();
    EXPECT_EQ(actions, 0);
}

// With a tray (forced here: the offscreen platform has none), the item follows the clock.
TEST_F(MenuBarTest, ItemFollowsTheClockAndDefersItsActions) {
    int pauses = 0;
    int dones = 0;
    menubar::MenuBar* holder = nullptr;
    menubar::MenuBar bar(
        [&] {
            ++pauses;
            holder->update(false, "", {}); // as the refresh after a pause does: the item goes
        },
        [&] { ++dones; }, [] { return true; });
    holder = &bar;

    bar.update(true, "Write", { "Pause", "Done", "Show Brindlow" });
    ASSERT_NE(bar.item(), nullptr);
    const auto* item = bar.item();
    EXPECT_TRUE(item->status_item->isVisible());
    EXPECT_FALSE(item->status_item->icon().isNull());
    EXPECT_EQ(item->status_item->contextMenu(), item->menu.get());
    const auto actions = item->menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[0]->text(), "Pause");
    EXPECT_EQ(actions[1]->text(), "Done");
    EXPECT_EQ(actions[3]->text(), "Show Brindlow");
    EXPECT_EQ(item->status_item->toolTip(), "Write");

    bar.set_title(" 00:01");
    EXPECT_EQ(item->status_item->toolTip(), QString::fromUtf8("Write — 00:01"));

    // A later refresh: new title, a shorter list of menu titles only renames what it has.
    bar.update(true, "Edit", { "Pause!" });
    EXPECT_EQ(bar.item(), item) << "kept while running";
    EXPECT_EQ(actions[0]->text(), "Pause!");
    EXPECT_EQ(actions[1]->text(), "Done");
    EXPECT_EQ(item->status_item->toolTip(), QString::fromUtf8("Edit — 00:01"));

    actions[1]->trigger();
    EXPECT_EQ(dones, 0) << "deferred";
    turn();
    EXPECT_EQ(dones, 1);

    actions[0]->trigger();
    EXPECT_EQ(pauses, 0) << "deferred";
    ASSERT_NE(bar.item(), nullptr);
    turn();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(bar.item(), nullptr);

    // A new run starts without the old clock text.
    bar.update(true, "Read", { "Pause", "Done", "Show Brindlow" });
    ASSERT_NE(bar.item(), nullptr);
    EXPECT_EQ(bar.item()->status_item->toolTip(), "Read");

    // A title of megabytes shows as the views show it, the clock after it.
    const std::string long_title(10'000'000, 'w');
    bar.update(true, long_title, { "Pause", "Done", "Show Brindlow" });
    bar.set_title(" 00:02");
    EXPECT_EQ(bar.item()->status_item->toolTip(), app::shown_text(long_title) + QString::fromUtf8(" — 00:02"));
}

TEST_F(MenuBarTest, ShowRestoresMinimisedWindows) {
    QWindow window;
    window.resize(200, 100);
    window.show();
    window.setWindowStates(Qt::WindowMinimized | Qt::WindowMaximized);

    menubar::MenuBar bar({}, {}, [] { return true; });
    bar.update(true, "Write", { "Pause", "Done", "Show Brindlow" });
    ASSERT_NE(bar.item(), nullptr);
    bar.item()->menu_items[2]->trigger();
    EXPECT_EQ(window.windowStates(), Qt::WindowMaximized) << "minimised no more, still maximised";
    EXPECT_TRUE(window.isVisible());
}

// A panel that starts after the clock (an autostarted program, a clock left running): the next tick shows the
// item with the running task's tool tip and the menu titles of the last refresh.
TEST_F(MenuBarTest, TrayThatAppearsWhileRunningGetsTheItemAtTheNextTick) {
    bool tray = false;
    menubar::MenuBar bar({}, {}, [&] { return tray; });
    bar.update(true, "Write", { "Pause", "Erledigt", "Show Brindlow" });
    bar.set_title(" 00:01");
    EXPECT_EQ(bar.item(), nullptr);

    tray = true;
    bar.set_title(" 00:02");
    ASSERT_NE(bar.item(), nullptr);
    const auto* item = bar.item();
    EXPECT_TRUE(item->status_item->isVisible());
    EXPECT_EQ(item->status_item->toolTip(), QString::fromUtf8("Write — 00:02"));
    EXPECT_EQ(item->menu_items[1]->text(), "Erledigt");
    bar.set_title(" 00:03");
    EXPECT_EQ(bar.item(), item) << "made once";

    // Stopped: a tray that is there creates nothing until the clock runs again.
    bar.update(false, "", {});
    bar.set_title(" 00:04");
    EXPECT_EQ(bar.item(), nullptr);
}

// A left click (or double click) on the icon shows and raises the window; the menu's own click does not.
TEST_F(MenuBarTest, ActivationShowsTheWindow) {
    QWindow window;
    window.resize(200, 100);
    window.show();
    menubar::MenuBar bar({}, {}, [] { return true; });
    bar.update(true, "Write", { "Pause", "Done", "Show Brindlow" });
    ASSERT_NE(bar.item(), nullptr);
    auto* icon = bar.item()->status_item.get();

    const std::vector<std::pair<QSystemTrayIcon::ActivationReason, bool>> cases = {
        { QSystemTrayIcon::Trigger, true },
        { QSystemTrayIcon::DoubleClick, true },
        { QSystemTrayIcon::Context, false },
    };
    for (const auto& [reason, shows] : cases) {
        SCOPED_TRACE(reason);
        window.setWindowStates(Qt::WindowMinimized);
        emit icon->activated(reason);
        EXPECT_EQ(window.windowStates(), shows ? Qt::WindowNoState : Qt::WindowMinimized);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(MenuBarTest, ToolTipShowsTitleAndClock) {
    EXPECT_EQ(menubar::tool_tip("Write", " 01:02:03"), QString::fromUtf8("Write — 01:02:03"));
    EXPECT_EQ(menubar::tool_tip("Write", ""), "Write") << "before the first tick";
    EXPECT_EQ(menubar::tool_tip("", " 100:05"), QString::fromUtf8(" — 100:05"));
}

// The characters a Qt tool tip shows of a text: markup where Qt::mightBeRichText takes the text for it, else the
// text itself; a word joiner shows nothing.
std::string shown_in_tool_tip(const QString& text) {
    QTextDocument document;
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    return document.toPlainText().remove(QChar(0x2060)).toStdString();
}

// A title that reads as markup (titles arrive by sync) shows as the characters it holds: no bold, no link, no
// local image read and drawn.
TEST_F(MenuBarTest, ToolTipShowsTheTitleAsText) {
    const std::vector<std::string> titles = {
        "<b>bold</b>",
        "a < b > c",
        "<a href=\"x\">link</a>",
        "<img src=\"/path/to/a/local/image.png\">",
        "x &lt; y &amp; z",
        "<!DOCTYPE html><p>page</p>",
        "Write <i>this</i>",
        "a < b",
    };
    menubar::MenuBar bar({}, {}, [] { return true; });
    for (const auto& title : titles) {
        SCOPED_TRACE(title);
        const QString text = QString::fromStdString(title);
        EXPECT_EQ(shown_in_tool_tip(menubar::tool_tip(text, "")), title);
        EXPECT_EQ(shown_in_tool_tip(menubar::tool_tip(text, " 00:01")), title + " — 00:01");
        bar.update(true, title, { "Pause", "Done", "Show Brindlow" });
        ASSERT_NE(bar.item(), nullptr);
        bar.set_title(" 00:02");
        EXPECT_EQ(shown_in_tool_tip(bar.item()->status_item->toolTip()), title + " — 00:02");
    }
}

// A title that arrived by sync or from an older file with line breaks shows on one line, each break a space, in the
// tool tip of the icon as in every view.
TEST_F(MenuBarTest, ToolTipShowsEachLineBreakAsASpace) {
    const std::vector<std::pair<const char*, QString>> breaks = {
        { "CR LF", "\r\n" },
        { "CR", "\r" },
        { "LF", "\n" },
        { "line separator", QString(QChar::LineSeparator) },
        { "paragraph separator", QString(QChar::ParagraphSeparator) },
    };
    menubar::MenuBar bar({}, {}, [] { return true; });
    for (const auto& [name, line_break] : breaks) {
        SCOPED_TRACE(name);
        const QString title = "Write" + line_break + "report" + line_break;
        EXPECT_EQ(menubar::tool_tip(title, ""), "Write report ");
        EXPECT_EQ(menubar::tool_tip(title, " 00:01"), QString::fromUtf8("Write report  — 00:01"));
        bar.update(true, title.toStdString(), { "Pause", "Done", "Show Brindlow" });
        ASSERT_NE(bar.item(), nullptr);
        bar.set_title(" 00:02");
        EXPECT_EQ(bar.item()->status_item->toolTip(), QString::fromUtf8("Write report  — 00:02"));
    }
}

TEST_F(MenuBarTest, UseOffTheMainThreadIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    menubar::MenuBar bar;
    const auto off_thread = [&](auto f) {
        std::thread thread(f);
        thread.join();
    };
    EXPECT_DEATH(off_thread([&] { bar.update(true, "Write", {}); }), "Menu bar is used off the main thread");
    EXPECT_DEATH(off_thread([&] { bar.set_title(" 00:01"); }), "Menu bar is used off the main thread");
}

} // namespace
