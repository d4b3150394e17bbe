/*
 * Keeps a flat list of variants and turns a newly given list into the insertions, removals, moves
 * and value changes that views are told about. set_rows picks pairing by id or by position; both
 * routes alter the stored rows through update and remove_range or between a begin and end call of
 * the base class, raising the revision as they go. The public edits note the count and revision
 * first and hand them to finish, so the model's own two signals go out at most once per edit, when
 * the rows have settled.
 */
#include "ui/list_model.h"

#include <QHash>
#include <QMetaProperty>

namespace ui {

// For a type that is not a gadget m_gadget stays null, which leaves `modelData` as the only role.
// indexOfProperty gives -1 when there is no `id`, and that value sends set_rows to pairing by
// position.
ListModel::ListModel(QMetaType row_type, QObject* parent)
    : QAbstractListModel(parent)
    , m_type(row_type) {
    if (m_type.flags().testFlag(QMetaType::IsGadget))
        m_gadget = m_type.metaObject();
    if (m_gadget)
        m_id_property = m_gadget->indexOfProperty("id");
}

// A model made from an empty list keeps an invalid type for good: rows set later are paired by
// position and can be read only whole.
ListModel* ListModel::from(const QList<QVariant>& rows, QObject* parent) {
    auto* model = new ListModel(rows.isEmpty() ? QMetaType() : rows.first().metaType(), parent);
    model->set_rows(rows);
    return model;
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariant& row = m_rows.at(index.row());
    if (role == row_role)
        return row;
    // readOnGadget reads raw memory laid out as m_type, so a row of another type must not reach
    // it; such a row is still given whole through row_role.
    if (!m_gadget || row.metaType() != m_type)
        return {};
    // Properties follow row_role in their own order, as roleNames numbers them: row_role + 3 is
    // property 2. The built-in roles below row_role come out negative and give an invalid value.
    const int property = role - row_role - 1;
    if (property < 0 || property >= m_gadget->propertyCount())
        return {};
    return m_gadget->property(property).readOnGadget(row.constData());
}

QHash<int, QByteArray> ListModel::roleNames() const {
    QHash<int, QByteArray> names { { row_role, "modelData" } };
    if (!m_gadget)
        return names;
    for (int i = 0; i < m_gadget->propertyCount(); ++i)
        names.insert(row_role + 1 + i, m_gadget->property(i).name());
    return names;
}

QVariant ListModel::get(int index) const {
    if (index < 0 || index >= count())
        return {};
    return m_rows.at(index);
}

// Rows of another type, or of a type without `id`, all get an empty key; occurrences then tells
// them apart by their order.
QString ListModel::key(const QVariant& row) const {
    if (m_id_property < 0 || row.metaType() != m_type)
        return {};
    return m_gadget->property(m_id_property).readOnGadget(row.constData()).toString();
}

void ListModel::set_rows(QList<QVariant> rows) {
    const int before = count();
    const int revision = m_revision;
    if (m_id_property >= 0)
        set_by_key(rows);
    else
        set_by_position(rows);
    finish(before, revision);
}

// Comparing with the values from before keeps a refresh without effect silent. Where one row
// leaves and another comes, the count is the same again and only revision_changed is sent.
void ListModel::finish(int count_before, int revision_before) {
    if (count() != count_before)
        emit count_changed();
    if (m_revision != revision_before)
        emit revision_changed();
}

void ListModel::update(int index, QVariant row) {
    // A row kept from the list before shares its value: equal without comparing a long text field by field.
    const QVariant& kept = m_rows.at(index);
    if ((kept.metaType() == row.metaType() && kept.constData() == row.constData()) || kept == row)
        return;
    m_rows[index] = std::move(row);
    ++m_revision;
    // The parameter hides the method index(), hence `this->`. dataChanged without a list of roles
    // makes views read every role of the row again.
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed);
}

// Both ends are included and must lie within the rows: 2 to 4 removes three rows. The rows may
// change only between the begin and end calls, or the views' indexes go wrong.
void ListModel::remove_range(int first, int last) {
    beginRemoveRows(QModelIndex(), first, last);
    m_rows.remove(first, last - first + 1);
    ++m_revision;
    endRemoveRows();
}

void ListModel::set_by_position(QList<QVariant>& rows) {
    const int kept = std::min(count(), static_cast<int>(rows.size()));
    // With five rows held and three given, rows 0 to 2 are updated here and 3 to 4 removed below;
    // with three held and five given, 3 and 4 are appended in one insertion.
    for (int i = 0; i < kept; ++i)
        update(i, std::move(rows[i]));
    if (count() > rows.size()) {
        remove_range(static_cast<int>(rows.size()), count() - 1);
        return;
    }
    if (rows.size() > count()) {
        beginInsertRows(QModelIndex(), count(), static_cast<int>(rows.size()) - 1);
        for (qsizetype i = kept; i < rows.size(); ++i)
            m_rows.append(std::move(rows[i]));
        ++m_revision;
        endInsertRows();
    }
}

namespace {

// Ids made unique by their occurrence, so that rows with a repeated id still pair up one to one.
QList<QString> occurrences(const QList<QString>& ids) {
    QHash<QString, int> seen;
    QList<QString> keys;
    keys.reserve(ids.size());
    // The ids a, b, a become a, b and a followed by a line break and 0, 0 and 1. The break keeps
    // the second "a1" apart from the twelfth "a", which would both read "a11" without it.
    for (const auto& id : ids)
        keys.append(id + QChar(u'\n') + QString::number(seen[id]++));
    return keys;
}

} // namespace

void ListModel::set_by_key(QList<QVariant>& rows) {
    // Into an empty list every row is new: one insertion, as the pairing below would make, without the ids.
    if (m_rows.isEmpty()) {
        // An empty insertion would announce a last row of -1, before its first.
        if (rows.isEmpty())
            return;
        beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        ++m_revision;
        endInsertRows();
        return;
    }
    QList<QString> ids;
    for (const auto& row : rows)
        ids.append(key(row));
    const QList<QString> wanted = occurrences(ids);
    ids.clear();
    for (const auto& row : std::as_const(m_rows))
        ids.append(key(row));
    QList<QString> keys = occurrences(ids);

    // Rows whose id is gone leave first, in runs from the end so that indexes stay valid.
    QHash<QString, bool> kept;
    for (const auto& key : wanted)
        kept.insert(key, true);
    // With a, b, c, d held and a, d wanted, the scan stops at c, widens the run back to b and
    // removes 1 to 2 in one step. keys loses the same range, as it has to match m_rows index by
    // index from here on.
    for (int last = count() - 1; last >= 0;) {
        if (kept.contains(keys.at(last))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept.contains(keys.at(first - 1)))
            --first;
        remove_range(first, last);
        keys.remove(first, last - first + 1);
        last = first - 1;
    }

    // The rows left are now just those that are also wanted. This set is not added to below, so it
    // tells rows held from before apart from rows still to be inserted.
    QHash<QString, bool> present;
    for (const auto& key : std::as_const(keys))
        present.insert(key, true);

    // Walk the wanted order: keep, move up or insert; rows that stay keep their delegates.
    for (int i = 0; i < rows.size(); ++i) {
        // Everything before i is already in its wanted place, so each search below can start at i
        // or after it.
        if (i < keys.size() && keys.at(i) == wanted.at(i)) {
            update(i, std::move(rows[i]));
            continue;
        }
        // A row that went further down is one move, not a move up of each row it passed: a view that sees the rows
        // between shift one by one lays them out anew and loses its place.
        if (i + 1 < keys.size() && keys.at(i + 1) == wanted.at(i)) {
            // With a, b, c, d held and b, c, d, a wanted, b is next in line at i = 0 and a belongs
            // at 3, so a single move of a does it. When rows yet to be inserted put the target
            // past the present end, the row wanted here is moved up instead.
            const int to = static_cast<int>(wanted.indexOf(keys.at(i), i + 1));
            if (to > i && to < keys.size()) {
                // The destination is counted as before the move, and the row lands in front of it:
                // going down to 3 is announced as 4.
                beginMoveRows(QModelIndex(), i, i, QModelIndex(), to + 1);
                m_rows.move(i, to);
                keys.move(i, to);
                ++m_revision;
                endMoveRows();
                // Takes the same i again: the wanted row has slid into it and still needs its new
                // value, which the first branch gives it.
                --i;
                continue;
            }
        }
        if (present.contains(wanted.at(i))) {
            // The row is found beyond i, since the one at i did not match, so the move is always a
            // real one upwards.
            const int from = static_cast<int>(keys.indexOf(wanted.at(i), i));
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
            m_rows.move(from, i);
            keys.move(from, i);
            ++m_revision;
            endMoveRows();
            update(i, std::move(rows[i]));
            continue;
        }
        // New rows next to each other go in as one insertion: with a, d held and a, b, c, d
        // wanted, i = 1 gives end = 3 and rows 1 to 2 are announced together.
        int end = i + 1;
        while (end < rows.size() && !present.contains(wanted.at(end)))
            ++end;
        beginInsertRows(QModelIndex(), i, end - 1);
        for (int j = i; j < end; ++j) {
            m_rows.insert(j, std::move(rows[j]));
            keys.insert(j, wanted.at(j));
        }
        ++m_revision;
        endInsertRows();
        // The loop's own increment then goes on to the first row after the run.
        i = end - 1;
    }
}

void ListModel::append(const QVariant& row) {
    insert(count(), row);
}

void ListModel::insert(int index, const QVariant& row) {
    // An index equal to the count is allowed here, unlike in the other edits, since it adds at the
    // end.
    if (index < 0 || index > count())
        return;
    const int before = count();
    const int revision = m_revision;
    beginInsertRows(QModelIndex(), index, index);
    m_rows.insert(index, row);
    ++m_revision;
    endInsertRows();
    finish(before, revision);
}

bool ListModel::remove_at(int index) {
    if (index < 0 || index >= count())
        return false;
    const int before = count();
    const int revision = m_revision;
    remove_range(index, index);
    finish(before, revision);
    return true;
}

// True means that the index was valid, not that something changed: an equal row leaves the
// revision alone and sends no signal.
bool ListModel::replace(int index, const QVariant& row) {
    if (index < 0 || index >= count())
        return false;
    const int revision = m_revision;
    update(index, row);
    finish(count(), revision);
    return true;
}

} // namespace ui
