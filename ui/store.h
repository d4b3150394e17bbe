#pragma once

#include "ui/global.h"
#include "ui/list_model.h"
#include "ui/records.h"
#include "ui/statistics_records.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>

namespace ui {

// The global through which the core and the views meet: what the views show, and the callbacks that
// are their only way to ask the core for anything. It holds values and forwards calls; the App fills
// the values (setters, then emit_changes) and connects the handlers.
class Store : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ui::ListModel* tasks READ tasks CONSTANT)
    Q_PROPERTY(int task_count READ task_count NOTIFY task_count_changed)
    Q_PROPERTY(int done_count READ done_count NOTIFY done_count_changed)
    Q_PROPERTY(ui::Date shown_day READ shown_day NOTIFY shown_day_changed)
    Q_PROPERTY(ui::ListModel* planned READ planned CONSTANT)
    Q_PROPERTY(ui::ListModel* goals READ goals CONSTANT)
    Q_PROPERTY(int goal_count READ goal_count NOTIFY goal_count_changed)
    Q_PROPERTY(ui::ListModel* palette READ palette CONSTANT)
    Q_PROPERTY(ui::ListModel* days READ days CONSTANT)
    Q_PROPERTY(ui::Month calendar READ calendar NOTIFY calendar_changed)
    Q_PROPERTY(ui::Task focus READ focus NOTIFY focus_changed)
    Q_PROPERTY(bool has_focus READ has_focus NOTIFY has_focus_changed)
    Q_PROPERTY(bool running READ running NOTIFY running_changed)
    Q_PROPERTY(ui::Period week READ week NOTIFY week_changed)
    Q_PROPERTY(ui::Period month READ month NOTIFY month_changed)
    Q_PROPERTY(ui::Period year READ year NOTIFY year_changed)
    Q_PROPERTY(ui::ListModel* statistics_goals READ statistics_goals CONSTANT)
    Q_PROPERTY(int statistics_offset READ statistics_offset NOTIFY statistics_offset_changed)
    Q_PROPERTY(ui::ListModel* variants READ variants CONSTANT)
    Q_PROPERTY(ui::ListModel* blocks READ blocks CONSTANT)
    // Seconds and minutes as worked out from the timestamps, as a script's number: whole to 2^53, so a span from
    // year 0 neither wraps nor stops at 32 bits.
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsed_changed)
    Q_PROPERTY(double worked READ worked NOTIFY worked_changed)
    Q_PROPERTY(float now READ now NOTIFY now_changed)
    // The open database stands nowhere else and cannot be saved: 0 no, 1 yes, 2 yes and the close waits for the save.
    Q_PROPERTY(int unsaved READ unsaved NOTIFY unsaved_changed)

public:
    // The handlers the App connects; an unconnected one does nothing.
    struct Handlers {
        std::function<QString(const Task&, int day, bool top)> add;
        std::function<void(const QString& task_id, int n)> check;
        std::function<int(const QString& text)> clock;
        std::function<void(const QString& task_id, int from, int to)> complete;
        std::function<Date(int day)> date;
        std::function<void()> done;
        std::function<void(const Task&, int day)> edit;
        std::function<void(const QString& goal_id)> goal_archive;
        std::function<int(const QString& goal_id)> goal_index;
        std::function<void(int from, int to)> goal_move;
        std::function<void(const QString& id, const QString& name, const QString& description, const QColor&)>
            goal_save;
        std::function<int(const QString& task_id)> index_of;
        // The blocks of the text (ui::MarkdownBlock rows); Store wraps them into a new list model.
        std::function<QList<QVariant>(const QString& text)> markdown;
        // The blocks of a long text's first part when `markdown` would take long, else nothing: shown first,
        // the whole follows once the window has drawn (`after_frame`).
        std::function<std::optional<QList<QVariant>>(const QString& text)> markdown_head;
        // Runs `then` once the window has drawn its next frame.
        std::function<void(std::function<void()> then)> after_frame;
        std::function<void(int from, int to)> move;
        std::function<void(int day)> navigator_show;
        std::function<void(int months)> navigator_turn;
        std::function<int(const QColor&)> palette_index;
        std::function<void(const QString& task_id)> remove;
        std::function<void(const QList<QString>& variants)> routine_draft;
        std::function<void(int from_row, int from_index, int to_row, int to_index)> routine_move;
        std::function<void(const QString& routine_id)> routine_remove;
        std::function<void(
            const QString& id, const QString& title, int repeat, int weekdays, int day, const QString& goal_id)>
            routine_save;
        std::function<void()> routine_variant_add;
        std::function<void(int index)> routine_variant_remove;
        std::function<void(int index, const QString& text)> routine_variant_set;
        std::function<void(int day)> show_day;
        std::function<void()> show_hours;
        std::function<void(const QString& goal_id)> statistics_filter;
        std::function<void(int step)> statistics_turn;
        std::function<void()> toggle;
        std::function<QString(const QString& id)> whole_title;
    };

    // The parent is the owner (the App); QML gets this instance once it is registered.
    explicit Store(QObject* parent);

    static Store* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Store* store);

    Handlers handlers;

    ListModel* tasks() const { return m_tasks; }
    int task_count() const { return m_task_count; }
    int done_count() const { return m_done_count; }
    Date shown_day() const { return m_shown_day; }
    ListModel* planned() const { return m_planned; }
    ListModel* goals() const { return m_goals; }
    int goal_count() const { return m_goal_count; }
    ListModel* palette() const { return m_palette; }
    ListModel* days() const { return m_days; }
    Month calendar() const { return m_calendar; }
    Task focus() const { return m_focus; }
    bool has_focus() const { return m_has_focus; }
    bool running() const { return m_running; }
    Period week() const { return m_week; }
    Period month() const { return m_month; }
    Period year() const { return m_year; }
    ListModel* statistics_goals() const { return m_statistics_goals; }
    int statistics_offset() const { return m_statistics_offset; }
    ListModel* variants() const { return m_variants; }
    ListModel* blocks() const { return m_blocks; }
    double elapsed() const { return m_elapsed; }
    double worked() const { return m_worked; }
    float now() const { return m_now; }
    int unsaved() const { return m_unsaved; }

    // Setters record the change; emit_changes sends the signals once every value is set. The list
    // models update in place and signal at once: a view reads rows only through its model.
    void set_task_count(int value) { m_changes.assign(m_task_count, value, &Store::task_count_changed); }
    void set_done_count(int value) { m_changes.assign(m_done_count, value, &Store::done_count_changed); }
    void set_shown_day(const Date& value) { m_changes.assign(m_shown_day, value, &Store::shown_day_changed); }
    void set_goal_count(int value) { m_changes.assign(m_goal_count, value, &Store::goal_count_changed); }
    void set_calendar(const Month& value) { m_changes.assign(m_calendar, value, &Store::calendar_changed); }
    void set_focus(const Task& value) { m_changes.assign(m_focus, value, &Store::focus_changed); }
    void set_has_focus(bool value) { m_changes.assign(m_has_focus, value, &Store::has_focus_changed); }
    void set_running(bool value) { m_changes.assign(m_running, value, &Store::running_changed); }
    void set_week(const Period& value) { m_changes.assign(m_week, value, &Store::week_changed); }
    void set_month(const Period& value) { m_changes.assign(m_month, value, &Store::month_changed); }
    void set_year(const Period& value) { m_changes.assign(m_year, value, &Store::year_changed); }
    void set_statistics_offset(int value) {
        m_changes.assign(m_statistics_offset, value, &Store::statistics_offset_changed);
    }
    void set_elapsed(std::int64_t value) {
        m_changes.assign(m_elapsed, static_cast<double>(value), &Store::elapsed_changed);
    }
    void set_worked(std::int64_t value) {
        m_changes.assign(m_worked, static_cast<double>(value), &Store::worked_changed);
    }
    void set_now(float value) { m_changes.assign(m_now, value, &Store::now_changed); }
    // At once, outside a refresh: the state changes within a look, which may come in the middle of one.
    void show_unsaved(int value)
    {
        if (m_unsaved == value)
            return;
        m_unsaved = value;
        emit unsaved_changed();
    }
    void emit_changes() { m_changes.emit_all(this); }

    Q_INVOKABLE QString add(const ui::Task& task, int day, bool top);
    Q_INVOKABLE void check(const QString& task_id, int n);
    Q_INVOKABLE int clock(const QString& text);
    Q_INVOKABLE void complete(const QString& task_id, int from, int to);
    Q_INVOKABLE ui::Date date(int day);
    Q_INVOKABLE void done();
    Q_INVOKABLE void edit(const ui::Task& task, int day);
    Q_INVOKABLE void goal_archive(const QString& goal_id);
    Q_INVOKABLE int goal_index(const QString& goal_id);
    Q_INVOKABLE void goal_move(int from, int to);
    Q_INVOKABLE void goal_save(const QString& id, const QString& name, const QString& description, const QColor& color);
    Q_INVOKABLE int index_of(const QString& task_id);
    // The blocks of `text` in `into` (a list an earlier call gave), whose rows change one by one, so ticking a
    // box changes one row, and the text `into` already shows changes nothing; without `into` a new list the
    // caller owns (QML: the JavaScript engine). A long text shows its first part at once and the rest after the
    // next frame.
    Q_INVOKABLE ui::ListModel* markdown(const QString& text, ui::ListModel* into = nullptr);
    // As `markdown` for the text a Markdown `view` shows (its `text`, or the `description` of its
    // `description_of`: a task, an object or a script object), read here: a text handed over from script is
    // first copied into the script engine, and each long copy there sets off a garbage collection.
    Q_INVOKABLE void markdown_of(QObject* view, ui::ListModel* into);
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void navigator_show(int day);
    Q_INVOKABLE void navigator_turn(int months);
    Q_INVOKABLE int palette_index(const QColor& color);
    Q_INVOKABLE void remove(const QString& task_id);
    Q_INVOKABLE ui::Routine routine(const QString& routine_id);
    Q_INVOKABLE void routine_draft(const QList<QString>& variants);
    Q_INVOKABLE void routine_move(int from_row, int from_index, int to_row, int to_index);
    Q_INVOKABLE void routine_remove(const QString& routine_id);
    Q_INVOKABLE void routine_save(
        const QString& id, const QString& title, int repeat, int weekdays, int day, const QString& goal_id);
    Q_INVOKABLE void routine_variant_add();
    Q_INVOKABLE void routine_variant_remove(int index);
    Q_INVOKABLE void routine_variant_set(int index, const QString& text);
    Q_INVOKABLE void show_day(int day);
    // A page that shows hours per goal is about to be shown: they are counted from now on.
    Q_INVOKABLE void show_hours();
    bool hours_shown() const { return m_hours_shown; }
    Q_INVOKABLE void statistics_filter(const QString& goal_id);
    Q_INVOKABLE void statistics_turn(int step);
    Q_INVOKABLE void toggle();
    // The whole stored title of the task or routine with this id, or name of the goal with it; "" when none has
    // it. The views' records hold a bounded prefix of a long one: an editor takes the whole text from here.
    Q_INVOKABLE QString whole_title(const QString& id);

signals:
    void task_count_changed();
    void done_count_changed();
    void shown_day_changed();
    void goal_count_changed();
    void calendar_changed();
    void focus_changed();
    void has_focus_changed();
    void running_changed();
    void week_changed();
    void month_changed();
    void year_changed();
    void statistics_offset_changed();
    void elapsed_changed();
    void worked_changed();
    void now_changed();
    void unsaved_changed();

private:
    Changes<Store> m_changes;
    ListModel* m_tasks;
    int m_task_count = 0;
    int m_done_count = 0;
    Date m_shown_day;
    ListModel* m_planned;
    ListModel* m_goals;
    int m_goal_count = 0;
    ListModel* m_palette;
    ListModel* m_days;
    Month m_calendar;
    Task m_focus;
    bool m_has_focus = false;
    bool m_running = false;
    Period m_week;
    Period m_month;
    Period m_year;
    ListModel* m_statistics_goals;
    int m_statistics_offset = 0;
    bool m_hours_shown = false;
    ListModel* m_variants;
    ListModel* m_blocks;
    double m_elapsed = 0;
    double m_worked = 0;
    float m_now = 0;
    int m_unsaved = 0;
};

} // namespace ui
