#include "ui/today_rows.h"

namespace ui {

TodayRows::TodayRows(QObject* parent)
    : ListModel(QMetaType::fromType<TodayRow>(), parent) {
}

void TodayRows::set_tasks(ListModel* tasks) {
    if (replace(m_tasks, tasks))
        emit tasks_changed();
}

void TodayRows::set_planned(ListModel* planned) {
    if (replace(m_planned, planned))
        emit planned_changed();
}

bool TodayRows::replace(QPointer<ListModel>& slot, ListModel* source) {
    if (slot == source)
        return false;
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = source;
    follow(source);
    rebuild();
    return true;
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
