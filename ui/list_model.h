#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ui {

// Rows of one type for a view, updated in place: a refresh changes the rows whose values changed and
// inserts, removes or moves only the difference, so the delegate of a row that stays is never rebuilt
// (a drag, a hover or a text field in it survives the periodic sync).
//
// Roles: one per property of a gadget row type (by property name), plus `modelData` for the whole row.
// Rows of a gadget with an `id` property are matched by id, all others by position.
class ListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are made by the application core")
    Q_PROPERTY(int count READ count NOTIFY count_changed)
    // Changes whenever a row changes, comes or goes: bindings that look rows up through a function (not
    // through a delegate) read it to be worked out again.
    Q_PROPERTY(int revision READ revision NOTIFY revision_changed)

public:
    explicit ListModel(QMetaType row_type, QObject* parent = nullptr);

    template <typename T> static ListModel* of(QObject* parent = nullptr) {
        return new ListModel(QMetaType::fromType<T>(), parent);
    }

    // A new model holding rows, typed by its first row (untyped when empty).
    static ListModel* from(const QList<QVariant>& rows, QObject* parent = nullptr);

    QMetaType row_type() const { return m_type; }
    int count() const { return static_cast<int>(m_rows.size()); }
    int revision() const { return m_revision; }
    const QList<QVariant>& rows() const { return m_rows; }

    // Replaces the rows with the least change the views can see.
    void set_rows(QList<QVariant> rows);

    template <typename T> void set(const QList<T>& rows) {
        QList<QVariant> variants;
        variants.reserve(rows.size());
        for (const auto& row : rows)
            variants.append(QVariant::fromValue(row));
        set_rows(std::move(variants));
    }

    template <typename T> QList<T> values() const {
        QList<T> result;
        result.reserve(m_rows.size());
        for (const auto& row : m_rows)
            result.append(row.value<T>());
        return result;
    }

    // Single-row edits (the variants being edited); out-of-range indexes change nothing.
    void append(const QVariant& row);
    void insert(int index, const QVariant& row);
    bool remove_at(int index);
    bool replace(int index, const QVariant& row);

    // The whole row, or an invalid value outside the rows.
    Q_INVOKABLE QVariant get(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void count_changed();
    void revision_changed();

private:
    static constexpr int row_role = Qt::UserRole;

    QString key(const QVariant& row) const;
    void set_by_position(QList<QVariant>& rows);
    void set_by_key(QList<QVariant>& rows);
    void update(int index, QVariant row);
    void remove_range(int first, int last);
    // Signals the count and the revision after an edit that changed rows.
    void finish(int count_before, int revision_before);

    QMetaType m_type;
    const QMetaObject* m_gadget = nullptr;
    int m_id_property = -1;
    QList<QVariant> m_rows;
    int m_revision = 0;
};

} // namespace ui
