#include "ui/today_rows.h"

namespace ui {

TodayRows::TodayRows(QObject* parent)
    : ListModel(QMetaType::fromType<TodayRow>(), parent) {
}

void TodayRows::set_tasks(ListModel* tasks) {
    if (m_tasks == tasks)
        return;
    if (m_tasks)
        disconnect(m_tasks, nullptr, this, nullptr);
    m_tasks = tasks;
    follow(tasks);
    rebuild();
    emit tasks_changed();
}

void TodayRows::set_planned(ListModel* planned) {
    if (m_planned == planned)
        return;
    if (m_planned)
        disconnect(m_planned, nullptr, this, nullptr);
    m_planned = planned;
    follow(planned);
    rebuild();
    emit planned_changed();
}

// Each change of a source is passed on at once, so the rows are current right after a Store call returns.
void TodayRows::follow(ListModel* source) {
    if (!source)
        return;
    connect(source, &QAbstractItemModel::rowsInserted, this, &TodayRows::rebuild);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &TodayRows::rebuild);
    connect(source, &QAbstractItemModel::rowsMoved, this, &TodayRows::rebuild);
    connect(source, &QAbstractItemModel::dataChanged, this, &TodayRows::rebuild);
    connect(source, &QAbstractItemModel::modelReset, this, &TodayRows::rebuild);
}

void TodayRows::rebuild() {
    QList<QVariant> rows;
    if (m_tasks) {
        for (const auto& value : m_tasks->rows()) {
            TodayRow row;
            row.task = value.value<Task>();
            row.id = QStringLiteral("day:") + row.task.id;
            rows.append(QVariant::fromValue(row));
        }
    }
    if (m_planned) {
        for (const auto& value : m_planned->rows()) {
            const auto day = value.value<PlannedDay>();
            const QString section = QString::number(day.date.offset);
            for (int i = 0; i < day.tasks.size(); ++i) {
                TodayRow row;
                row.task = day.tasks[i];
                row.planned = true;
                row.date = day.date;
                row.number = i;
                row.section = section;
                row.id = section + QLatin1Char(':') + row.task.id;
                rows.append(QVariant::fromValue(row));
            }
        }
    }
    set_rows(std::move(rows));
}

} // namespace ui
