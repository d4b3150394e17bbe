/*
 * Checks how a list model turns a whole new list of rows into the signals a view receives, and how
 * rows derived from two such models keep up with them. Tests set a first list, attach a counter to
 * the model, set a second list, then compare both the final values and the counted signals. Rows
 * with ids are matched by id and may move, while plain values are matched by position. Where a
 * model tester is attached, it stops the run as soon as the model's signals and its contents
 * disagree.
 */
#include "ui/list_model.h"
#include "ui/records.h"
#include "ui/today_rows.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <gtest/gtest.h>

namespace {

// "b*" is row b with a changed title.
QList<ui::Task> tasks(const QList<QString>& names) {
    // The star is stripped from the id and only alters the title, so "b" and "b*" give the same id
    // "b" with titles "b" and "b changed". An update from one to the other is therefore a change
    // of a row and not a removal and an insertion.
    QList<ui::Task> rows;
    for (const auto& name : names) {
        ui::Task task;
        task.id = QString(name).remove(u'*');
        task.title = name.endsWith(u'*') ? task.id + QStringLiteral(" changed") : task.id;
        rows.append(task);
    }
    return rows;
}

// Counts what a view would see of one update.
struct Seen {
    // The lambdas hold this object's address and stay connected as long as the model lives, so a
    // counter must neither move nor go away while the model can still emit. A copy takes the
    // counts alone and receives no signals.
    explicit Seen(QAbstractItemModel* model) {
        // Both ends of the range are included: a single row arrives with first equal to last and
        // counts as 1, rows 0 to 2 count as 3.
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
            [this](auto, int first, int last) { inserted += last - first + 1; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
            [this](auto, int first, int last) { removed += last - first + 1; });
        // Counts signals and not rows, so a block of rows moved together is one move.
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [this] { ++moved; });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& a, const QModelIndex& b) { changed += b.row() - a.row() + 1; });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        // A layout change counts as a reset, so a reordering reported that way, without row moves,
        // fails the check for no resets.
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [this] { ++resets; });
    }
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
    int resets = 0;
};

// One update from `before` to `after` with the signals it may cause. `inserted`, `removed` and
// `changed` are exact row counts; `most_moves` is an upper limit, and a limit above 0 also
// requires at least one move.
struct KeyedCase {
    const char* name;
    QList<QString> before;
    QList<QString> after;
    int inserted;
    int removed;
    int most_moves;
    int changed;
};

TEST(ListModel, RowsWithIdsUpdateInPlaceAndKeepTheirIndexes) {
    const KeyedCase cases[] = {
        { "unchanged", { "a", "b", "c" }, { "a", "b", "c" }, 0, 0, 0, 0 },
        { "one title changed", { "a", "b", "c" }, { "a", "b*", "c" }, 0, 0, 0, 1 },
        { "append", { "a", "b" }, { "a", "b", "c" }, 1, 0, 0, 0 },
        { "insert in the middle", { "a", "c" }, { "a", "b", "c" }, 1, 0, 0, 0 },
        { "remove from the middle", { "a", "b", "c" }, { "a", "c" }, 0, 1, 0, 0 },
        { "replace both ends", { "a", "b", "c", "d" }, { "x", "b", "c", "y" }, 2, 2, 0, 0 },
        { "swap", { "a", "b" }, { "b", "a" }, 0, 0, 1, 0 },
        { "last to front", { "a", "b", "c", "d" }, { "d", "a", "b", "c" }, 0, 0, 1, 0 },
        // A row moved down is one move, as a row moved up: a view shown the rows it passed each moved up lays them
        // out anew and loses its place.
        { "first to end", { "a", "b", "c", "d" }, { "b", "c", "d", "a" }, 0, 0, 1, 0 },
        { "one down the middle", { "a", "b", "c", "d", "e" }, { "a", "c", "d", "b", "e" }, 0, 0, 1, 0 },
        { "changed and moved", { "a", "b", "c" }, { "c*", "a", "b" }, 0, 0, 1, 1 },
        { "from empty", {}, { "a", "b", "c" }, 3, 0, 0, 0 },
        { "to empty", { "a", "b", "c" }, {}, 0, 3, 0, 0 },
        { "repeated id", { "a", "a", "b" }, { "a", "b" }, 0, 1, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ListModel model(QMetaType::fromType<ui::Task>());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.set(tasks(c.before));

        // Taken between the two updates: Qt carries persistent indexes along with reported
        // inserts, moves and removals, so they show whether the signals described where each row
        // really went.
        QList<QPersistentModelIndex> indexes;
        for (int row = 0; row < model.count(); ++row)
            indexes.append(QPersistentModelIndex(model.index(row)));
        // Attached only now, so the insertions of the first list are not counted.
        Seen seen(&model);
        model.set(tasks(c.after));

        EXPECT_EQ(model.values<ui::Task>(), tasks(c.after));
        EXPECT_EQ(seen.resets, 0);
        EXPECT_EQ(seen.inserted, c.inserted);
        EXPECT_EQ(seen.removed, c.removed);
        EXPECT_LE(seen.moved, c.most_moves);
        EXPECT_EQ(seen.moved > 0, c.most_moves > 0);
        EXPECT_EQ(seen.changed, c.changed);
        // A row that stays is still the same row for the view, wherever it went.
        for (int row = 0; row < indexes.size(); ++row) {
            const QString id = tasks(c.before).at(row).id;
            // Stars are stripped from the new names, so a row that was only retitled still counts
            // as staying: "c" stays when the new list holds "c*".
            const bool stays = std::any_of(
                c.after.begin(), c.after.end(), [&](const QString& name) { return QString(name).remove(u'*') == id; });
            // With "a", "a", "b" becoming "a", "b", either "a" may be the one removed, so nothing
            // is asked of their indexes; "b" is still checked.
            if (c.before.count(c.before.at(row)) > 1)
                continue;
            // An assertion that ends the test, so the lookup below never reads through an index
            // whose validity was wrong.
            ASSERT_EQ(indexes.at(row).isValid(), stays) << id.toStdString();
            if (stays) {
                EXPECT_EQ(model.data(indexes.at(row), model.roleNames().key("id")).toString(), id);
            }
        }
    }
}

TEST(ListModel, PlainRowsUpdateByPosition) {
    ui::ListModel model(QMetaType::fromType<QString>());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set<QString>({ "a", "b", "c" });
    const QPersistentModelIndex first(model.index(0));

    Seen grow(&model);
    // By position, "b" becomes "x" in row 1 and "d" is new in row 3: one change and one insertion.
    model.set<QString>({ "a", "x", "c", "d" });
    EXPECT_EQ(grow.changed, 1);
    EXPECT_EQ(grow.inserted, 1);
    EXPECT_EQ(grow.removed, 0);

    // The first counter is still connected and counts this update too, which is why its own checks
    // come before it and why its resets can be added in below.
    Seen shrink(&model);
    model.set<QString>({ "a" });
    EXPECT_EQ(shrink.removed, 3);
    EXPECT_EQ(shrink.changed, 0);
    EXPECT_EQ(shrink.resets + grow.resets, 0);
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(model.values<QString>(), QList<QString>({ "a" }));

    ui::ListModel hours(QMetaType::fromType<float>());
    hours.set<float>({ 1.5f, 2.f });
    Seen changed(&hours);
    hours.set<float>({ 1.5f, 2.5f });
    EXPECT_EQ(changed.changed, 1);
    EXPECT_EQ(hours.values<float>(), QList<float>({ 1.5f, 2.5f }));
}

TEST(ListModel, RolesAreTheRecordFieldsAndTheWholeRow) {
    ui::ListModel model(QMetaType::fromType<ui::Device>());
    model.set<ui::Device>({ { "s1", "Laptop · Linux", 3, true } });
    const auto roles = model.roleNames();
    // A lookup by an unknown role name yields 0, so the name is looked up and turned back before
    // the data is read through such keys.
    EXPECT_EQ(roles.value(roles.key("name")), "name");
    for (const char* role : { "modelData", "id", "name", "minutes", "current" })
        EXPECT_TRUE(roles.values().contains(role)) << role;

    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.data(row, roles.key("name")).toString(), "Laptop · Linux");
    EXPECT_EQ(model.data(row, roles.key("minutes")).toInt(), 3);
    EXPECT_EQ(model.data(row, roles.key("modelData")).value<ui::Device>().id, "s1");
    EXPECT_EQ(model.get(0).value<ui::Device>().current, true);
    EXPECT_FALSE(model.get(1).isValid());
    EXPECT_FALSE(model.get(-1).isValid());

    ui::ListModel texts(QMetaType::fromType<QString>());
    EXPECT_EQ(texts.roleNames().size(), 1);
}

TEST(ListModel, SingleRowEditsIgnoreIndexesOutsideTheRows) {
    ui::ListModel model(QMetaType::fromType<QString>());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int counts = 0;
    QObject::connect(&model, &ui::ListModel::count_changed, [&] { ++counts; });

    model.append(QString("one"));
    model.append(QString());
    EXPECT_TRUE(model.replace(1, QString("two")));
    // Row 2 is one past the end; replacing there is refused and does not append.
    EXPECT_FALSE(model.replace(2, QString("three")));
    EXPECT_FALSE(model.remove_at(-1));
    EXPECT_FALSE(model.remove_at(2));
    EXPECT_EQ(model.values<QString>(), QList<QString>({ "one", "two" }));
    EXPECT_TRUE(model.remove_at(0));
    EXPECT_EQ(model.values<QString>(), QList<QString>({ "two" }));
    // Two appends and one removal that succeeded; the replacement keeps the count, and refused
    // calls must not announce one.
    EXPECT_EQ(counts, 3);
}

// The Today rows follow their two sources: after each change they equal rows built afresh from them, and a
// task of the shown day changed in place changes only its own row.
TEST(ListModel, TodayRowsFollowTheirSources) {
    ui::ListModel day(QMetaType::fromType<ui::Task>());
    ui::ListModel planned(QMetaType::fromType<ui::PlannedDay>());
    ui::TodayRows rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.set_tasks(&day);
    rows.set_planned(&planned);
    ui::PlannedDay tomorrow;
    tomorrow.date.offset = 1;
    tomorrow.tasks = tasks({ "x", "b" });
    // Set after the model is attached, so the rows have to follow the change. The id "b" also
    // occurs in the shown day, so both sources hold it at once.
    planned.set(QList<ui::PlannedDay>({ tomorrow }));

    const auto afresh = [&] {
        ui::TodayRows fresh;
        fresh.set_tasks(&day);
        fresh.set_planned(&planned);
        return fresh.rows();
    };
    // Each step's tasks of the shown day; `changed` counts the rows a view sees change when no row comes, goes
    // or moves.
    struct Step {
        QList<QString> tasks;
        int changed;
    };
    // A count of -1 leaves the signals unchecked, for steps where rows come, go or move. In the
    // third step "b*" is as before, so only "a" and "c" change, which makes 2.
    const Step steps[] = { { { "a", "b", "c" }, -1 }, { { "a", "b*", "c" }, 1 }, { { "a*", "b*", "c*" }, 2 },
        { { "a", "c", "b" }, -1 }, { { "a", "c" }, -1 }, { { "c*", "a", "d" }, -1 } };
    const Seen seen(&rows);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tasks.join(' ').toStdString());
        const Seen before = seen;
        day.set(tasks(step.tasks));
        EXPECT_EQ(rows.rows(), afresh());
        if (step.changed >= 0) {
            EXPECT_EQ(seen.changed - before.changed, step.changed);
            // The counters only ever grow, so equal sums mean that none of the four went up in
            // this step.
            EXPECT_EQ(seen.inserted + seen.removed + seen.moved + seen.resets,
                before.inserted + before.removed + before.moved + before.resets);
        }
    }
}

} // namespace
