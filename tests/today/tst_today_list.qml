import QtQuick
import QtTest
import Brindlow

// The Today list's rows after refreshes that replace, complete, reorder or resize rows around the selected
// one: every row drawn stands for a row of the list, in its place, and none is drawn over another.
TestCase {
    id: test

    name: "TodayList"
    when: windowShown

    readonly property QtObject window: Harness.root()
    readonly property Item today: test.window.today
    property task draft

    function initTestCase() {
        Harness.set_now("2026-12-14T10:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
    }

    function init() {
        const w = test.window;
        w.visible = true;
        w.width = 1120;
        w.height = 760;
        w.tab = 0;
        for (const day of [0, 1]) {
            Store.show_day(day);
            while (Store.task_count > 0)
                Store.remove(Store.tasks.get(0).id);
        }
        Store.show_day(0);
    }

    function add(title: string, day: int, description = ""): string {
        test.draft = Store.focus;
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        test.draft.description = description;
        test.draft.has_due = false;
        test.draft.due_early = false;
        return Store.add(test.draft, day, false);
    }

    function describe(id: string, description: string) {
        test.draft = Store.tasks.get(Store.index_of(id));
        test.draft.description = description;
        Store.edit(test.draft, 0);
    }

    // Three tasks done, then a tall one with a checklist (selected, so the list keeps it built), then six
    // open ones; one task tomorrow.
    function seed(): var {
        let ids = [];
        for (const title of ["A", "B", "C"])
            ids.push(test.add(title, 0));
        ids.push(test.add("Report", 0, "- [x] Outline\n- [x] Collect\n- [ ] Charts\n- [ ] Send\n\nThe template."));
        for (const title of ["E", "F", "G", "H", "I", "J"])
            ids.push(test.add(title, 0));
        test.add("Tomorrow", 1);
        for (let i = 0; i < 3; ++i)
            Store.complete(ids[i], 480 + 10 * i, 485 + 10 * i);
        compare(Store.done_count, 3);
        test.today.selected = 3;
        return ids;
    }

    function settle(list: Item) {
        verify(waitForItemPolished(list), "the list is laid out");
        wait(50);
        verify(waitForItemPolished(list), "the list is laid out again");
    }

    // Whether an item shows in the window: hiding it changes the picture.
    function drawn(item: Item): bool {
        const list = findChild(test.today, "today_list");
        const before = grabImage(list);
        item.visible = false;
        const after = grabImage(list);
        item.visible = true;
        return !before.equals(after);
    }

    // The rows the list shows. Rows put aside for reuse stay its children, undrawn; any other row is
    // the list's row at its index, or its current row.
    function shown_rows(what: string, list: Item): var {
        let rows = [];
        const children = list.contentItem.children;
        for (let k = 0; k < children.length; ++k) {
            const row = children[k];
            if (!row.visible || !(row.objectName.startsWith("task_row_") || row.objectName.startsWith("planned_row_")))
                continue;
            const live = row.index >= 0 && row.index < list.count
                && (list.itemAtIndex(row.index) === row || list.currentItem === row);
            if (live)
                rows.push(row);
            else
                verify(!test.drawn(row), what + ": a row left by the list is drawn at " + row.y + ": \""
                       + Harness.value(row, "task").title + "\" (index " + row.index + ")");
        }
        return rows;
    }

    function check_rows(what: string) {
        const list = findChild(test.today, "today_list");
        test.settle(list);
        const rows = test.shown_rows(what, list);
        verify(rows.length > 0, what + ": rows are shown");
        for (const row of rows)
            compare(Harness.value(row, "task").id, list.model.get(row.index).task.id,
                    what + ": " + row.objectName + " shows its row's task");
        rows.sort((a, b) => a.y - b.y);
        for (let i = 1; i < rows.length; ++i) {
            const above = rows[i - 1];
            const below = rows[i];
            verify(above.y + above.height <= below.y,
                   what + ": " + above.objectName + " (" + above.y + "+" + above.height + ") is drawn over "
                   + below.objectName + " (" + below.y + ")");
            // Rows of the shown day follow one another with the list's spacing, no gap between them.
            if (!above.planned && !below.planned)
                compare(below.y, above.y + above.height + list.spacing,
                        what + ": " + below.objectName + " follows " + above.objectName);
        }
    }

    function test_rows_after_refreshes_data() {
        return [
            { tag: "another day and back", change: ids => { Store.show_day(1); Store.show_day(0); } },
            { tag: "an empty day and back", change: ids => { Store.show_day(3); Store.show_day(0); } },
            { tag: "a row above done", change: ids => Store.complete(ids[4], 600, 610) },
            { tag: "reordered", change: ids => Store.move(8, 3) },
            { tag: "heights changed", change: ids => {
                test.describe(ids[4], "- [ ] One\n- [ ] Two\n- [ ] Three");
                test.describe(ids[3], "");
            } },
            { tag: "removed", change: ids => Store.remove(ids[1]) }
        ];
    }

    function test_rows_after_refreshes(data) {
        const ids = test.seed();
        test.check_rows("seeded");
        data.change(ids);
        test.check_rows("after the change");
        Harness.refresh();
        test.check_rows("after a refresh");
    }
}
