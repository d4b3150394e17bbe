#pragma once

// Value records the core fills and the views read; copied into properties and list models.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// A calendar day relative to today; all fields 0 for an absent date. In QML it is `ui_date`: the name
// `date` is taken by the built-in JavaScript date type.
struct Date {
    Q_GADGET
    QML_VALUE_TYPE(ui_date)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int offset MEMBER offset)
    Q_PROPERTY(int weekday MEMBER weekday)

public:
    int day = 0;
    int month = 0;
    int offset = 0;
    int weekday = 0;

    friend bool operator==(const Date&, const Date&) = default;
};

// One row of a task list: a stored task or the preview of a routine's task.
struct Task {
    Q_GADGET
    QML_VALUE_TYPE(task)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString goal_id MEMBER goal_id)
    Q_PROPERTY(QString goal_name MEMBER goal_name)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    // Read from script without the text itself: a long text copied into the script engine sets off a
    // garbage collection.
    Q_PROPERTY(bool has_description READ has_description)
    Q_PROPERTY(QString routine_id MEMBER routine_id)
    Q_PROPERTY(ui::Date due MEMBER due)
    Q_PROPERTY(bool has_due MEMBER has_due)
    Q_PROPERTY(bool due_early MEMBER due_early)
    Q_PROPERTY(bool done MEMBER done)
    Q_PROPERTY(double minutes MEMBER minutes)
    Q_PROPERTY(bool preview MEMBER preview)
    Q_PROPERTY(bool recurring MEMBER recurring)

public:
    QString id;
    QString goal_id;
    QString goal_name;
    QColor color = QColor(0, 0, 0, 0);
    QString title;
    QString description;
    QString routine_id;
    Date due;
    bool has_due = false;
    bool due_early = false;
    bool done = false;
    double minutes = 0; // tracked on the task; whole to 2^53, as a script's number
    bool preview = false;
    bool recurring = false;

    bool has_description() const { return !description.isEmpty(); }

    friend bool operator==(const Task&, const Task&) = default;
};

// One row of the goal list.
struct Goal {
    Q_GADGET
    QML_VALUE_TYPE(goal)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(float hours MEMBER hours)
    Q_PROPERTY(bool archived MEMBER archived)

public:
    QString id;
    QString name;
    QString description;
    QColor color = QColor(0, 0, 0, 0);
    float hours = 0;
    bool archived = false;

    friend bool operator==(const Goal&, const Goal&) = default;
};

// One routine in a plan row.
struct Routine {
    Q_GADGET
    QML_VALUE_TYPE(routine)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString goal_id MEMBER goal_id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(int repeat MEMBER repeat)
    Q_PROPERTY(int weekday MEMBER weekday)
    Q_PROPERTY(int weekdays MEMBER weekdays)
    Q_PROPERTY(ui::Date day MEMBER day)
    Q_PROPERTY(QList<QString> variants MEMBER variants)
    Q_PROPERTY(QString variants_text MEMBER variants_text)
    Q_PROPERTY(QString next MEMBER next)

public:
    QString id;
    QString goal_id;
    QString title;
    QColor color = QColor(0, 0, 0, 0);
    int repeat = 0;
    int weekday = 0;
    int weekdays = 0;
    Date day;
    QList<QString> variants;
    QString variants_text;
    QString next;

    friend bool operator==(const Routine&, const Routine&) = default;
};

// One plan row: a weekday (0-6), the monthly (7) or the yearly (8) row.
struct Day {
    Q_GADGET
    QML_VALUE_TYPE(day)
    Q_PROPERTY(int weekday MEMBER weekday)
    Q_PROPERTY(bool today MEMBER today)
    Q_PROPERTY(QList<ui::Routine> routines MEMBER routines)

public:
    int weekday = 0;
    bool today = false;
    QList<Routine> routines;

    friend bool operator==(const Day&, const Day&) = default;
};

// A later day listed under the shown day.
struct PlannedDay {
    Q_GADGET
    QML_VALUE_TYPE(planned_day)
    Q_PROPERTY(ui::Date date MEMBER date)
    Q_PROPERTY(QList<ui::Task> tasks MEMBER tasks)

public:
    Date date;
    QList<Task> tasks;

    friend bool operator==(const PlannedDay&, const PlannedDay&) = default;
};

// One cell of the day picker; day 0 is a blank cell.
struct MonthDay {
    Q_GADGET
    QML_VALUE_TYPE(month_day)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int offset MEMBER offset)
    Q_PROPERTY(bool has_tasks MEMBER has_tasks)

public:
    int day = 0;
    int offset = 0;
    bool has_tasks = false;

    friend bool operator==(const MonthDay&, const MonthDay&) = default;
};

// The month grid of the day picker, whole weeks row by row.
struct Month {
    Q_GADGET
    QML_VALUE_TYPE(month)
    Q_PROPERTY(QList<ui::MonthDay> days MEMBER days)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int year MEMBER year)

public:
    QList<MonthDay> days;
    int month = 0;
    int year = 0;

    friend bool operator==(const Month&, const Month&) = default;
};

// One bar of the timeline, in hours of the day.
struct Block {
    Q_GADGET
    QML_VALUE_TYPE(block)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(float start MEMBER start)
    Q_PROPERTY(float end MEMBER end)

public:
    QString label;
    QColor color = QColor(0, 0, 0, 0);
    float start = 0;
    float end = 0;

    friend bool operator==(const Block&, const Block&) = default;
};

// One session of the sync account.
struct Device {
    Q_GADGET
    QML_VALUE_TYPE(device)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int minutes MEMBER minutes)
    Q_PROPERTY(bool current MEMBER current)

public:
    QString id;
    QString name;
    int minutes = 0;
    bool current = false;

    friend bool operator==(const Device&, const Device&) = default;
};

} // namespace ui
