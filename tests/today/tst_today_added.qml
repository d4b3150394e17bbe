import QtQuick
import QtTest
import Brindlow

// A task added through quick add in the smallest window, placed and confirmed with Return: the placement bar
// gives way to the action bar, which wraps onto two lines there, and the list area grows shorter under the new
// selected row. The row stays wholly in view. The suite also runs scaled.
TestCase {
    id: test

    name: "TodayAdded"
    when: windowShown

    readonly property QtObject window: Harness.root()
    readonly property Item today: test.window.today
    property task draft

    function initTestCase() {
        Harness.set_now("2026-12-14T10:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
    }

    function cleanup() {
        test.window.adding = false;
        test.today.placing = false;
        Preferences.language = 1;
        Preferences.save();
        Store.show_day(0);
        while (Store.task_count > 0)
            Store.remove(Store.tasks.get(0).id);
    }

    function add(title: string) {
        test.draft = Store.focus;
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        test.draft.description = "";
        test.draft.has_due = false;
        test.draft.due_early = false;
        Store.add(test.draft, 0, false);
    }

    function settle(list: Item) {
        verify(waitForItemPolished(list), "the list is laid out");
        wait(50);
        verify(waitForItemPolished(list), "the list is laid out again");
    }

    // The live row of an index: rows put aside for reuse stay the list's children, hidden.
    function row(list: Item, i: int): var {
        const rows = list.contentItem.children;
        for (let k = 0; k < rows.length; ++k) {
            if (rows[k].objectName === "task_row_" + i && rows[k].visible)
                return rows[k];
        }
        return null;
    }

    function test_added_task_stays_in_view_data() {
        const cases = [];
        for (const [language, name] of [[1, "English"], [2, "German"]]) {
            // The new row just past the list's end, and a list scrolled well down.
            for (const tasks of [6, 12])
                cases.push({ tag: `${name}, ${tasks} tasks`, language, tasks });
        }
        return cases;
    }

    function test_added_task_stays_in_view(data) {
        const w = test.window;
        w.visible = true;
        w.width = 860;
        w.height = 600;
        w.requestActivate();
        tryVerify(() => w.active);
        Preferences.language = data.language;
        Preferences.save();
        w.tab = 0;
        for (let i = 0; i < data.tasks; ++i)
            test.add("Task " + (i + 1));
        w.focus_tab();
        keyClick(Qt.Key_N);
        verify(w.adding);
        const layer = findChild(w.contentItem, "adding_layer");
        tryVerify(() => layer.item && layer.item.dialog);
        const title = findChild(layer.item.dialog, "title");
        tryVerify(() => title.activeFocus);
        const long_title = "Die Unterlagen fuer die Steuererklaerung des vergangenen Jahres zusammensuchen und ordnen";
        for (const c of long_title)
            keyClick(c);
        compare(title.text, long_title);
        keyClick(Qt.Key_Return);
        tryVerify(() => test.today.placing, 1000, "the new task is being placed");
        const list = findChild(test.today, "today_list");
        test.settle(list);
        keyClick(Qt.Key_Return);
        verify(!test.today.placing);
        const added = Store.index_of(test.today.pending);
        compare(test.today.selected, added, "the new task is selected");
        test.settle(list);
        const row = test.row(list, added);
        verify(row, "the selected row is built");
        const top = row.mapToItem(list, 0, 0).y;
        verify(top >= -0.5 && top + row.height <= list.height + 0.5,
               `the selected row lies wholly in the list: ${top} + ${row.height} in ${list.height}`);
    }
}
