#include "tests/shots/driver.h"

#include "shared/auth.h"
#include "shared/clock.h"
#include "shared/json.h"
#include "ui/account.h"
#include "ui/records.h"
#include "ui/statistics_records.h"
#include "ui/store.h"
#include "ui/updater.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace shots {

namespace {

const QString ada = QStringLiteral("ada@example.org");
const QString horse = QStringLiteral("correct horse");

// Row i of the Today list once the list has placed it (a row added by the last refresh sits at the top
// until then).
QQuickItem& today_row(Driver& d, int i) {
    auto& list = d.find(QStringLiteral("today_list"), &d.page("today"));
    QQuickTest::qWaitForPolish(&list);
    return d.find(QStringLiteral("task_row_%1").arg(i), &list);
}

// A row held half-way through a drag by dy, in steps as a hand would move it.
void hold(Driver& d, QQuickItem& row, QPointF from, qreal dy, int steps) {
    d.press(row, from);
    for (int step = 1; step <= steps; ++step)
        d.move(row, from + QPointF(0, dy * step / steps));
}

// A task from quick add stored on today and being placed, moved to the top.
void place(Driver& d, const QString& title) {
    auto task = d.store.focus();
    task.goal_id = d.store.goals()->get(0).value<ui::Goal>().id;
    task.title = title;
    task.description.clear();
    task.has_due = false;
    task.due_early = false;
    d.call(d.window(), "quick_added", { QVariant::fromValue(task), 0 });
    d.until([&] { return d.get(d.page("today"), "placing").toBool(); }, "placing");
    d.key(Qt::Key_Tab);
}

// The clock on the first open task, 25 minutes in.
void start_clock(Driver& d) {
    d.store.toggle();
    d.until([&] { return d.get(d.window(), "tab").toInt() == 1; }, "the Focus tab");
    d.harness.advance(25 * 60 + 13);
    d.harness.refresh();
}

void show_tab(Driver& d, int tab) { d.set(d.window(), "tab", tab); }

void statistics(Driver& d, int scale, int offset) {
    show_tab(d, 2);
    d.set(d.find(QStringLiteral("statistics_view")), "scale", scale);
    d.store.statistics_turn(offset);
}

// The pointer on the heat map's square of a day (month 0-11).
void hover_day(Driver& d, int month, int day) {
    const auto squares = d.store.year().squares;
    int index = -1;
    for (qsizetype i = 0; i < squares.size(); ++i)
        if (squares[i].month == month && squares[i].day == day)
            index = static_cast<int>(i);
    auto& map = d.find(QStringLiteral("heat_map"));
    // The squares are placed once the page has been laid out.
    d.wait(300);
    for (auto* cell : d.find_all(QStringLiteral("heat_cell"), &map))
        if (d.get(*cell, "index").toInt() == index) {
            d.move(*cell, { 5, 5 });
            auto* heat_map = d.get(map, "item").value<QObject*>();
            d.until([&] { return d.get(*heat_map, "hovered").toInt() == index; }, "the hovered square");
            return;
        }
    throw std::runtime_error("no square for the day");
}

void select_routine(Driver& d, const QString& title) {
    auto& plan = d.page("plan");
    auto* days = d.store.days();
    for (int day = 0; day < days->count(); ++day) {
        const auto routines = days->get(day).value<ui::Day>().routines;
        for (qsizetype row = 0; row < routines.size(); ++row)
            if (routines[row].title == title) {
                d.set(plan, "selected_day", day);
                d.set(plan, "selected_routine", static_cast<int>(row));
                return;
            }
    }
    throw std::runtime_error("no routine " + title.toStdString());
}

// The task editor on a routine, opened from the Plan page.
void edit_routine(Driver& d, const QString& title) {
    show_tab(d, 3);
    select_routine(d, title);
    d.call(d.page("plan"), "edit");
}

// The page of the Account tab in the settings.
QObject& account_page(Driver& d) {
    d.call(d.window(), "open_settings", { 0 });
    auto& host = d.find(QStringLiteral("settings_page"));
    d.until([&] { return d.get(host, "item").value<QObject*>() != nullptr; }, "the account page");
    return *d.get(host, "item").value<QObject*>();
}

// Signed out, the fields filled in as typed: the stand-in as the server, an address and a password.
QObject& signed_out(Driver& d, const QString& email, const QString& password) {
    const auto server = QString::fromStdString(d.server.base());
    auto& page = account_page(d);
    d.set(d.find(QStringLiteral("server_field"), &page), "text", server);
    d.account.change_server(server);
    d.set(d.find(QStringLiteral("email_field"), &page), "text", email);
    d.set(page, "password", password);
    return page;
}

void settled(Driver& d, const char* what, const std::function<bool()>& done) {
    d.until([&] { return !d.account.busy() && done(); }, what);
}

// Signed in to the stand-in; the page once it has loaded.
QObject& signed_in(Driver& d) {
    d.server.add_user(ada.toStdString(), horse.toStdString(), false);
    d.account.change_server(QString::fromStdString(d.server.base()));
    d.account.sign_in(ada, horse, QString());
    settled(d, "signed in", [&] { return d.account.signed_in(); });
    // The page loads the sessions once: two devices, the other one used three hours ago.
    using namespace std::chrono_literals;
    const std::vector<shared::auth::Session> sessions = {
        { QUuid::fromString(QStringLiteral("{5c3e8f0a-1b2d-4c6e-9f01-23456789abcd}")), "Laptop", "Linux",
            shared::now() - 3h, false },
        { QUuid::fromString(QStringLiteral("{7d4f9a1b-2c3e-4d7f-8a12-3456789abcde}")), "Office desktop", "Linux",
            shared::now(), true },
    };
    d.server.script("GET", "/sessions", { 200, shared::to_json(sessions), 0ms });
    auto& page = account_page(d);
    settled(d, "the account loaded", [] { return true; });
    return page;
}

// The settings scrolled to the end, where the delete form opens.
void scroll_settings(Driver& d) {
    auto& body = d.find(QStringLiteral("settings_body"));
    QQuickTest::qWaitForPolish(&body);
    d.wait(100);
    d.set(body, "contentY", std::max(0.0, d.get(body, "contentHeight").toDouble() - body.height()));
}

void offer(Driver& d, int state, float progress, const QString& error) {
    d.updater.set_version(QStringLiteral("0.19.0"));
    d.updater.set_progress(progress);
    d.updater.set_error(error);
    d.updater.set_state(state);
    d.updater.emit_changes();
}

void withdraw(Driver& d) { offer(d, 0, 0, QString()); }

// The routine with three variants in the smallest window: its sheet scrolls.
void small_routine_editor(Driver& d) {
    edit_routine(d, QStringLiteral("Run"));
    d.window().resize(860, 600);
    d.wait(100);
}

// The open editor's body scrolled to its end.
void scroll_editor(Driver& d) {
    auto& body = d.find(QStringLiteral("body"));
    QQuickTest::qWaitForPolish(&body);
    d.set(body, "contentY", std::max(0.0, d.get(body, "contentHeight").toDouble() - body.height()));
    d.wait(100);
}

// "Add variant", clicked at the end of the scrolled sheet, and a variant typed into the new field.
void add_variant(Driver& d) {
    small_routine_editor(d);
    scroll_editor(d);
    auto& add = d.find(QStringLiteral("add_variant"));
    d.press(add, { 10, 10 });
    d.release(add, { 10, 10 });
    d.type(QStringLiteral("Hill repeats"));
}

// The clock at 11:11:11, whose narrow figures make it narrower than the clock at other times.
void narrow_clock(Driver& d) {
    start_clock(d);
    d.harness.advance(11 * 3600 + 11 * 60 + 11 - d.store.elapsed());
    d.harness.refresh();
}

// Quick add with a goal whose name is longer than the title row has room for, chosen with Tab.
void quick_add_long_goal(Driver& d) {
    const auto name = QStringLiteral("Persönliche Weiterentwicklung und Gesundheitsvorsorge");
    d.store.goal_save(QString(), name, QString(), QColor(QStringLiteral("#7d8b9c")));
    d.call(d.window(), "add_task");
    d.wait(100);
    d.type(QStringLiteral("Book the dentist"));
    auto& goals = *d.store.goals();
    for (int row = 0; row < goals.count() && goals.get(row).value<ui::Goal>().name != name; ++row)
        d.key(Qt::Key_Tab);
}

// The smallest window, the clock running on a task whose title is 300 characters long, at a second 19 and, with
// `later`, at the next second, 20, whose figures are wider.
void long_title_clock(Driver& d, bool later) {
    start_clock(d);
    auto task = d.store.focus();
    QString title;
    while (title.size() < 300)
        title += QStringLiteral("Draft the quarterly report with the figures of every team and the plan for next year ");
    task.title = title.left(300);
    d.store.edit(task, 0);
    d.window().resize(860, 600);
    d.harness.advance(int((19 - std::int64_t(d.store.elapsed()) % 60 + 60) % 60) + (later ? 1 : 0));
    d.harness.refresh();
}

// The smallest window, the clock running on a task whose goal's name is 160 characters long.
void long_goal_clock(Driver& d) {
    start_clock(d);
    QString name;
    while (name.size() < 160)
        name += QStringLiteral("Personal growth, health and the long plans of the household ");
    auto& goals = *d.store.goals();
    for (int row = 0; row < goals.count(); ++row) {
        const auto goal = goals.get(row).value<ui::Goal>();
        if (goal.id == d.store.focus().goal_id)
            d.store.goal_save(goal.id, name.left(160), goal.description, goal.color);
    }
    d.window().resize(860, 600);
}

// The smallest window with twelve tasks today, the last one selected and given three lines of description in its
// editor, saved with Control+Return.
void edited_last_row(Driver& d) {
    d.window().resize(860, 600);
    for (const auto* title : { "Water the plants", "Renew the library books", "Pay the electricity bill" }) {
        auto task = d.store.focus();
        task.goal_id = d.store.goals()->get(0).value<ui::Goal>().id;
        task.title = QString::fromUtf8(title);
        task.description.clear();
        task.has_due = false;
        task.due_early = false;
        d.store.add(task, 0, false);
    }
    auto& today = d.page("today");
    d.set(today, "selected", d.store.task_count() - 1);
    d.call(today, "edit");
    auto& field = d.find(QStringLiteral("description_field"));
    d.press(field, { 10, 10 });
    d.release(field, { 10, 10 });
    d.type(QStringLiteral("Meter number from the hall cupboard"));
    d.key(Qt::Key_Return);
    d.type(QStringLiteral("Amount from the letter of March"));
    d.key(Qt::Key_Return);
    d.type(QStringLiteral("Keep the receipt"));
    d.key(Qt::Key_Return, Qt::ControlModifier);
    d.until([&] { return !d.get(d.window(), "drafting").toBool(); }, "the editor closed");
}

// A task title, a routine title and a goal name holding line breaks, as sync or an older file leaves them: the
// report's title is `report`, the daily reading routine's title and the report's goal have a break each.
void line_breaks(Driver& d, const QString& report) {
    d.harness.sql(QStringLiteral("UPDATE tasks SET title = ? WHERE title = 'Write the quarterly report'"), { report });
    d.harness.sql(QStringLiteral("UPDATE routines SET title = ? WHERE title = 'Read 20 pages'"),
        { QStringLiteral("Read 20 pages\nof the novel") });
    d.harness.sql(QStringLiteral("UPDATE goals SET name = ? WHERE name = 'Work'"),
        { QStringLiteral("Work\r\nand career") });
    d.harness.refresh();
}

void report_with_break(Driver& d) { line_breaks(d, QStringLiteral("Write the quarterly report\r\nfor the board")); }

// The clock on the report, whose title is six lines.
void focus_line_breaks(Driver& d) {
    line_breaks(d, QStringLiteral("Pack\nTent\nStove\nFood\nMap\nWater"));
    start_clock(d);
}

} // namespace

const std::vector<Shot>& table() {
    static const std::vector<Shot> shots = {
        // The views. Today is a Monday with three tasks done, the report worked on and five more to do.
        { "today", [](Driver& d) { d.set(d.page("today"), "selected", 3); } },
        { "today-drag", [](Driver& d) { hold(d, today_row(d, 5), { 40, 20 }, -100, 6); },
            [](Driver& d) { d.release(today_row(d, 5), { 40, 20 - 100 }); } },
        // Tomorrow's second task held over the first: the drop line in the gap above the list.
        { "today-drag-to-top",
            [](Driver& d) {
                d.call(d.page("today"), "show", { 1 });
                hold(d, today_row(d, 1), { 40, 20 }, -60, 6);
            },
            [](Driver& d) { d.release(today_row(d, 1), { 40, 20 - 60 }); } },
        { "today-placement", [](Driver& d) { place(d, QStringLiteral("Buy stamps")); } },
        { "today-empty-day", [](Driver& d) { d.call(d.page("today"), "show", { -1 }); } },
        { "today-later-day", [](Driver& d) { d.call(d.page("today"), "show", { 1 }); } },
        { "day-picker", [](Driver& d) { d.set(d.page("today"), "picking", true); } },
        { "focus", [](Driver& d) { start_clock(d); } },
        // The smallest window: the clock shrinks to fit the page.
        { "focus-smallest",
            [](Driver& d) {
                start_clock(d);
                d.window().resize(860, 600);
            } },
        // An entry from year 0: the clock's true time, shrunk to fit.
        { "focus-year-0",
            [](Driver& d) {
                start_clock(d);
                d.harness.sql(QStringLiteral(
                    "UPDATE entries SET started_at = '0000-01-01 00:00:00' WHERE ended_at IS NULL"));
                d.harness.refresh();
            } },
        { "focus-description",
            [](Driver& d) {
                start_clock(d);
                d.set(d.page("focus_page"), "showing_description", true);
            } },
        { "plan", [](Driver& d) { show_tab(d, 3); } },
        { "plan-monthly-yearly",
            [](Driver& d) {
                show_tab(d, 3);
                d.set(d.page("plan"), "selected_day", d.store.days()->count() - 1);
            } },
        { "goals", [](Driver& d) { show_tab(d, 4); } },
        // A description of two lines, as sync may bring one, on the one line of its row.
        { "goals-two-line-description",
            [](Driver& d) {
                d.harness.sql(QStringLiteral("UPDATE goals SET description = ? WHERE name = 'Home'"),
                    { QStringLiteral("Clear out the cellar\r\nPaint the fence\u00a0before May") });
                d.harness.refresh();
                show_tab(d, 4);
            } },
        { "goals-drag",
            [](Driver& d) {
                show_tab(d, 4);
                hold(d, d.find(QStringLiteral("goal_row_0"), &d.page("goals")), { 60, 20 }, 100, 10);
            },
            [](Driver& d) { d.release(d.find(QStringLiteral("goal_row_0"), &d.page("goals")), { 60, 120 }); } },
        { "statistics-week", [](Driver& d) { statistics(d, 0, -1); } },
        { "statistics-month", [](Driver& d) { statistics(d, 1, 0); } },
        { "statistics-year",
            [](Driver& d) {
                statistics(d, 2, 0);
                hover_day(d, 11, 7);
            } },

        // Dialogs and layers.
        { "task-editor",
            [](Driver& d) {
                d.set(d.page("today"), "selected", 3);
                d.call(d.page("today"), "edit");
            } },
        // Tab has reached the second goal: its focus ring.
        { "task-editor-tab",
            [](Driver& d) {
                d.set(d.page("today"), "selected", 3);
                d.call(d.page("today"), "edit");
                d.wait(100);
                for (int i = 0; i < 3; ++i)
                    d.key(Qt::Key_Tab);
            } },
        { "routine-editor", [](Driver& d) { edit_routine(d, QStringLiteral("Run")); } },
        // Opened on a second routine after the first was closed with Escape, scrolled to the variants: its own
        // three, none of the first's.
        { "routine-editor-second",
            [](Driver& d) {
                edit_routine(d, QStringLiteral("Run"));
                d.wait(100);
                d.key(Qt::Key_Escape);
                d.until([&] { return !d.get(d.window(), "drafting").toBool(); }, "the first editor closed");
                edit_routine(d, QStringLiteral("Meal prep"));
                d.wait(100);
                scroll_editor(d);
            } },
        // A weekly rule without a weekday: the line beside Days says why Save is dimmed.
        { "routine-editor-no-day",
            [](Driver& d) {
                edit_routine(d, QStringLiteral("Run"));
                auto& layer = d.find(QStringLiteral("drafting_layer"));
                auto& editor = *d.get(*d.get(layer, "item").value<QObject*>(), "dialog").value<QObject*>();
                d.set(editor, "repeat", 0);
                d.set(editor, "weekdays", 0);
            } },
        { "routine-editor-two-weeks", [](Driver& d) { edit_routine(d, QStringLiteral("Team retrospective")); } },
        { "routine-editor-yearly", [](Driver& d) { edit_routine(d, QStringLiteral("Renew the car insurance")); } },
        { "goal-editor",
            [](Driver& d) {
                show_tab(d, 4);
                d.call(d.page("goals"), "edit");
            } },
        // Tab has reached the third colour.
        { "goal-editor-tab",
            [](Driver& d) {
                show_tab(d, 4);
                d.call(d.page("goals"), "edit");
                d.wait(100);
                for (int i = 0; i < 4; ++i)
                    d.key(Qt::Key_Tab);
            } },
        { "goal-new", [](Driver& d) { d.call(d.window(), "start_goal"); } },
        { "quick-add",
            [](Driver& d) {
                d.call(d.window(), "add_task");
                d.wait(100);
                d.type(QStringLiteral("Buy stamps"));
            } },
        { "quick-add-details",
            [](Driver& d) {
                d.call(d.window(), "add_task");
                d.wait(100);
                d.type(QStringLiteral("Buy stamps"));
                auto& layer = d.find(QStringLiteral("adding_layer"));
                auto& quick_add = *d.get(*d.get(layer, "item").value<QObject*>(), "dialog").value<QObject*>();
                d.set(quick_add, "describing", true);
                d.set(quick_add, "description", QStringLiteral("- [ ] 10 for Christmas cards\n- [ ] 2 for abroad"));
                d.set(quick_add, "day", 2);
                d.call(quick_add, "toggle_picker");
            } },
        { "complete",
            [](Driver& d) {
                d.set(d.page("today"), "selected", 3);
                d.call(d.page("today"), "complete");
            } },
        { "action-menu", [](Driver& d) { d.set(d.window(), "showing_menu", true); } },
        { "update-offered", [](Driver& d) { offer(d, 1, 0, QString()); }, withdraw },
        { "update-downloading", [](Driver& d) { offer(d, 2, 0.37f, QString()); }, withdraw },
        { "update-failed",
            [](Driver& d) { offer(d, 4, 0, QStringLiteral("The signature does not match.")); }, withdraw },
        { "settings-appearance", [](Driver& d) { d.call(d.window(), "open_settings", { 1 }); } },
        { "settings-about", [](Driver& d) { d.call(d.window(), "open_settings", { 2 }); } },

        // The account pages, in the settings.
        { "account-signed-out", [](Driver& d) { signed_out(d, ada, QString()); } },
        { "account-problem",
            [](Driver& d) {
                d.server.add_user(ada.toStdString(), horse.toStdString(), false);
                d.call(signed_out(d, ada, QStringLiteral("wrong horse")), "sign_in");
                settled(d, "a problem", [&] { return d.account.status() != 0; });
            } },
        { "account-confirm",
            [](Driver& d) {
                signed_out(d, QStringLiteral("new@example.org"), QStringLiteral("a long password"));
                d.account.register_account(QStringLiteral("new@example.org"), QStringLiteral("a long password"));
                settled(d, "the confirmation", [&] { return d.account.confirming(); });
            } },
        { "account-reset",
            [](Driver& d) {
                d.call(signed_out(d, ada, QString()), "reset");
                d.account.request_reset(ada);
                settled(d, "the reset code", [&] { return d.account.reset_sent(); });
            } },
        { "account-code",
            [](Driver& d) {
                d.server.add_user("grace@example.org", horse.toStdString(), true);
                d.call(signed_out(d, QStringLiteral("grace@example.org"), horse), "sign_in");
                settled(d, "the code field", [&] { return d.account.needs_code(); });
            } },
        { "account-signed-in", [](Driver& d) { signed_in(d); } },
        { "account-two-factor",
            [](Driver& d) {
                signed_in(d);
                d.account.totp_start();
                settled(d, "the two-factor setup", [&] { return !d.account.totp_secret().isEmpty(); });
            } },
        { "account-password", [](Driver& d) { d.set(signed_in(d), "changing_password", true); } },
        // A sign-out waiting for the server's answer.
        { "account-signing-out",
            [](Driver& d) {
                signed_in(d);
                d.server.script("POST", "/auth/logout", { 200, "", std::chrono::milliseconds(5000) });
                d.account.sign_out();
                d.until([&] { return d.account.signing_out(); }, "the sign-out under way");
            } },
        { "account-delete",
            [](Driver& d) {
                d.set(signed_in(d), "deleting", true);
                scroll_settings(d);
            } },

        // The routine editor and the Focus clock in the smallest window.
        { "routine-editor-smallest", small_routine_editor },
        { "routine-editor-smallest-added-variant", add_variant },
        { "focus-narrow-figures", narrow_clock },
        { "focus-narrow-figures-smallest",
            [](Driver& d) {
                narrow_clock(d);
                d.window().resize(860, 600);
            } },
        // Two seconds of the clock under a title too long for the room above it: nothing moves between them,
        // and the title is cut below the header.
        { "focus-long-title-smallest", [](Driver& d) { long_title_clock(d, false); } },
        { "focus-long-title-smallest-second-later", [](Driver& d) { long_title_clock(d, true); } },
        // A goal's name too long for the page: elided inside the block, the row centred.
        { "focus-long-goal-smallest", long_goal_clock },
        // Texts that must not hide one another.
        { "quick-add-long-goal", quick_add_long_goal },
        // The smallest window on the day of the coming year whose German title is widest: Thursday, 30 September.
        { "today-smallest-longest-day",
            [](Driver& d) {
                d.window().resize(860, 600);
                d.call(d.page("today"), "show", { 290 });
            } },
        // The edited row stays wholly above the action bar.
        { "today-smallest-edited-last-row", edited_last_row },
        // Line breaks in the report's title, the reading routine's title and the goal Work: each a space on one line,
        // the Focus title a line for each.
        { "line-breaks-today",
            [](Driver& d) {
                report_with_break(d);
                d.set(d.page("today"), "selected", 3);
            } },
        { "line-breaks-today-tomorrow",
            [](Driver& d) {
                report_with_break(d);
                d.call(d.page("today"), "show", { 1 });
            } },
        { "line-breaks-plan",
            [](Driver& d) {
                report_with_break(d);
                show_tab(d, 3);
            } },
        { "line-breaks-focus", focus_line_breaks },
        { "line-breaks-focus-smallest",
            [](Driver& d) {
                focus_line_breaks(d);
                d.window().resize(860, 600);
            } },
        { "line-breaks-focus-description",
            [](Driver& d) {
                focus_line_breaks(d);
                d.set(d.page("focus_page"), "showing_description", true);
            } },
        { "line-breaks-statistics",
            [](Driver& d) {
                report_with_break(d);
                statistics(d, 0, 0);
            } },
        { "line-breaks-complete",
            [](Driver& d) {
                report_with_break(d);
                d.set(d.page("today"), "selected", 3);
                d.call(d.page("today"), "complete");
            } },
        { "line-breaks-task-editor",
            [](Driver& d) {
                report_with_break(d);
                d.set(d.page("today"), "selected", 3);
                d.call(d.page("today"), "edit");
            } },
        { "line-breaks-quick-add",
            [](Driver& d) {
                report_with_break(d);
                d.call(d.window(), "add_task");
                d.wait(100);
                d.type(QStringLiteral("Buy stamps"));
            } },
    };
    return shots;
}

} // namespace shots
