/*
 * Joins two list models into one flat list: first a row for each task, then a row for each task of
 * each planned day. A structural change in either source rebuilds the whole list, while a data
 * change in the tasks can update single rows. Nothing is built between classBegin and
 * componentComplete, which then builds once from whatever sources are set.
 */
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

void TodayRows::classBegin() {
    m_building = true;
}

void TodayRows::componentComplete() {
    m_building = false;
    rebuild();
}

bool TodayRows::replace(QPointer<ListModel>& slot, ListModel* source) {
    if (slot == source)
        return false;
    // Without this the old source would go on triggering rebuilds; a source already destroyed
    // reads as null here.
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
    connect(source, &QAbstractItemModel::dataChanged, this,
        [this, source](const QModelIndex& from, const QModelIndex& to) { changed(source, from.row(), to.row()); });
    connect(source, &QAbstractItemModel::modelReset, this, &TodayRows::rebuild);
}

// A task of the shown day changed in place (a ticked box of a long description) changes its own row: the
// others are not built and compared again.
void TodayRows::changed(ListModel* source, int from, int to) {
    // Row i stands for task i only while the task count equals the one at the last rebuild. A
    // planned day can span several rows, so its index says nothing about rows here.
    if (m_building || source != m_tasks || m_day_rows != m_tasks->count()) {
        rebuild();
        return;
    }
    for (int i = from; i <= to; ++i) {
        auto row = rows()[i].value<TodayRow>();
        row.task = m_tasks->rows()[i].value<Task>();
        row.id = QStringLiteral("day:") + row.task.id;
        // Qualified because the two-argument `replace` of this class hides the one in ListModel.
        ListModel::replace(i, QVariant::fromValue(row));
    }
}

void TodayRows::rebuild() {
    if (m_building)
        return;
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
                // The day's offset keeps the ids of one task under two days apart: task "a" at
                // offsets 1 and 2 gives "1:a" and "2:a".
                row.id = section + QLatin1Char(':') + row.task.id;
                rows.append(QVariant::fromValue(row));
            }
        }
    }
    m_day_rows = m_tasks ? m_tasks->count() : 0;
    set_rows(std::move(rows));
}

} // namespace ui
