#pragma once

#include "ui/list_model.h"
#include "ui/records.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace ui {

// One row of the Today list: a task of the shown day, or a task of a later planned day under its day's
// section.
struct TodayRow {
    Q_GADGET
    QML_VALUE_TYPE(today_row)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(ui::Task task MEMBER task)
    Q_PROPERTY(bool planned MEMBER planned)
    Q_PROPERTY(ui::Date date MEMBER date)
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(QString section MEMBER section)

public:
    // The task's id with its group, so the same task shown on the day and in a planned group stays two rows.
    QString id;
    Task task;
    bool planned = false;
    // The planned group's day.
    Date date;
    // Place within a planned group, from 0.
    int number = 0;
    // Empty for the shown day, else the planned day's offset.
    QString section;

    friend bool operator==(const TodayRow&, const TodayRow&) = default;
};

// The shown day's tasks followed by the planned days' tasks as one flat list, so one list view builds only
// the rows on screen. It follows its two sources in place: a row that stays keeps its delegate.
class TodayRows : public ListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ui::ListModel* tasks READ tasks WRITE set_tasks NOTIFY tasks_changed)
    Q_PROPERTY(ui::ListModel* planned READ planned WRITE set_planned NOTIFY planned_changed)

public:
    explicit TodayRows(QObject* parent = nullptr);

    ListModel* tasks() const { return m_tasks; }
    ListModel* planned() const { return m_planned; }
    void set_tasks(ListModel* tasks);
    void set_planned(ListModel* planned);

    void classBegin() override;
    void componentComplete() override;

signals:
    void tasks_changed();
    void planned_changed();

private:
    // Puts `source` in `slot`, following it instead of the one before; false when it was there already.
    bool replace(QPointer<ListModel>& slot, ListModel* source);
    void follow(ListModel* source);
    void changed(ListModel* source, int from, int to);
    void rebuild();

    // Made from QML: the rows are built once, when both sources are set.
    bool m_building = false;
    QPointer<ListModel> m_tasks;
    QPointer<ListModel> m_planned;
    // The shown day's rows, which lead the list, at the last rebuild.
    int m_day_rows = 0;
};

} // namespace ui
