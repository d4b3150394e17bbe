import QtQuick
import QtTest
import Brindlow

// The selected row of the Today list in the smallest window when its own height or the list's height changes: a
// row wholly in view stays wholly in view, and a list the user scrolled away from the row keeps its place. The
// suite also runs scaled.
TestCase {
    id: test

    name: "TodayInView"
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
        w.width = 860;
        w.height = 600;
        w.requestActivate();
        tryVerify(() => w.active);
        w.tab = 0;
        for (let i = 0; i < 12; ++i)
            test.add("Task " + (i + 1));
        w.focus_tab();
    }

    function cleanup() {
        test.window.drafting = false;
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

    function list(): Item {
        return findChild(test.today, "today_list");
    }

    // Nothing is left to do after a change: the list stands still and is laid out, the page neither follows a refresh
    // nor clamps the list, and no row waits to settle (where its reveal comes). Each of these starts the next before
    // it ends.
    function settled(): bool {
        if (test.list().moving || isPolishScheduled(test.list()))
            return false;
        if (findChild(test.today, "clamp").running || findChild(test.today, "follow").running)
            return false;
        const rows = test.list().contentItem.children;
        for (let k = 0; k < rows.length; ++k) {
            const timer = findChild(rows[k], "settle_timer");
            if (timer && timer.running)
                return false;
        }
        return true;
    }

    function settle() {
        tryVerify(test.settled, 5000, "the list settles");
    }

    // The live row of an index: rows put aside for reuse stay the list's children, hidden.
    function row(i: int): var {
        const rows = test.list().contentItem.children;
        for (let k = 0; k < rows.length; ++k) {
            if (rows[k].objectName === "task_row_" + i && rows[k].visible)
                return rows[k];
        }
        return null;
    }

    // The selected row's top and bottom in the list area.
    function place(): var {
        const row = test.row(test.today.selected);
        verify(row, "the selected row is built");
        const top = row.mapToItem(test.list(), 0, 0).y;
        return { top, bottom: top + row.height, height: row.height };
    }

    function in_view(at: var): bool {
        return at.top >= -0.5 && at.bottom <= test.list().height + 0.5;
    }

    // The row is revealed once the list has settled: given a second for it.
    function verify_in_view(what: string) {
        for (let waited = 0; waited < 1000 && !test.in_view(test.place()); waited += 10)
            wait(10);
        const at = test.place();
        verify(test.in_view(at),
               `${what}: the selected row lies wholly in the list: ${JSON.stringify(at)} in ${test.list().height}`);
    }

    function select(row: int) {
        test.today.selected = row;
        test.settle();
        test.verify_in_view("selected");
    }

    // Three lines typed into the description of the selected task through its editor, then saved.
    function describe_in_editor() {
        keyClick(Qt.Key_Return);
        const layer = findChild(test.window.contentItem, "drafting_layer");
        tryVerify(() => layer.item && layer.item.dialog, 1000, "the editor opens");
        const field = findChild(layer.item.dialog, "description_field");
        tryVerify(() => field.visible && field.width > 0);
        mouseClick(field);
        tryVerify(() => field.activeFocus);
        for (const line of ["One", "Two", "Three"]) {
            if (line !== "One")
                keyClick(Qt.Key_Return);
            for (const c of line)
                keyClick(c);
        }
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        tryVerify(() => !test.window.drafting, 1000, "the editor closes");
    }

    function test_edited_row_stays_in_view_data() {
        const cases = [];
        for (const [language, name] of [[1, "English"], [2, "German"]]) {
            // The last row, at the list area's bottom, and the first, where nothing needs to move.
            cases.push({ tag: `${name}, the last row`, language, row: 11 });
            cases.push({ tag: `${name}, the first row`, language, row: 0 });
        }
        return cases;
    }

    function test_edited_row_stays_in_view(data) {
        Preferences.language = data.language;
        Preferences.save();
        test.select(data.row);
        const before = test.place();
        const viewport = test.today.viewport_y;
        test.describe_in_editor();
        tryCompare(Store.tasks.get(data.row), "description", "One\nTwo\nThree");
        test.settle();
        const after = test.place();
        verify(after.height > before.height + 30, `the row grew: ${before.height} to ${after.height}`);
        test.verify_in_view("after the edit");
        if (before.top + after.height <= test.list().height)
            compare(test.today.viewport_y, viewport, "a row with room below it leaves the list where it is");
    }

    // The selected last row wholly in view, or the list scrolled back to its top by the wheel, away from it; then
    // a change of the window's height or of the row's own height.
    function test_height_changes_data() {
        const cases = [];
        for (const scrolled of [false, true]) {
            const where = scrolled ? "scrolled away" : "in view";
            cases.push({ tag: `${where}, window 10 px lower`, scrolled, change: "window", by: -10 });
            cases.push({ tag: `${where}, window 10 px higher`, scrolled, change: "window", by: 10 });
            cases.push({ tag: `${where}, a description stored`, scrolled, change: "description" });
        }
        return cases;
    }

    function test_height_changes(data) {
        test.select(11);
        const list = test.list();
        if (data.scrolled) {
            while (test.today.viewport_y < 0) {
                mouseWheel(list, list.width / 2, list.height / 2, 0, 120);
                test.settle();
            }
            verify(test.place().top > list.height, "the selected row is out of view");
        }
        const viewport = test.today.viewport_y;
        // The window's new size reaches the page with a later event.
        if (data.change === "window") {
            const height = list.height;
            test.window.height += data.by;
            tryCompare(list, "height", height + data.by);
        } else {
            test.draft = Store.tasks.get(11);
            test.draft.description = "- [ ] One\n- [ ] Two\n- [ ] Three";
            Store.edit(test.draft, 0);
            tryVerify(() => test.row(11).height > 54, 1000, "the row grew");
        }
        test.settle();
        if (data.scrolled)
            compare(test.today.viewport_y, viewport, "the list keeps its place");
        else
            test.verify_in_view("after the change");
    }

    // The wheel scrolls a long list of rows of several heights away from the selected row down to its end, notch by
    // notch, and never back: the list places a selected row it holds out of view at a guess that moves as the list
    // builds other rows, and the row followed that guess back into view.
    function test_wheel_scrolls_away_from_the_selected_row() {
        for (let i = 0; i < 36; ++i) {
            test.draft = Store.focus;
            test.draft.goal_id = Store.goals.get(0).id;
            test.draft.title = "More " + (i + 1);
            test.draft.description = i % 3 === 0 ? "Some context\n- [ ] one\n- [x] two" : "";
            test.draft.has_due = false;
            test.draft.due_early = false;
            Store.add(test.draft, 0, false);
        }
        test.select(1);
        const list = test.list();
        // Followed on screen by a row in view: the list's offset counts from an origin that moves with its guesses.
        const shown = () => {
            for (let i = 0; i < Store.tasks.count; ++i) {
                const row = test.row(i);
                if (row && row.mapToItem(list, 0, 0).y >= 0)
                    return i;
            }
            return -1;
        };
        for (let notch = 0; notch < 200 && test.today.viewport_y + test.today.max_scroll > 0.5; ++notch) {
            const k = shown();
            const before = test.row(k).mapToItem(list, 0, 0).y;
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120);
            test.settle();
            const row = test.row(k);
            const after = row ? row.mapToItem(list, 0, 0).y : -Infinity;
            verify(after <= before + 0.5, `notch ${notch}: row ${k} went back down from ${before} to ${after}`);
        }
        fuzzyCompare(test.today.viewport_y, -test.today.max_scroll, 0.5, "the wheel reached the list's end");
        compare(test.today.selected, 1, "the selection stays");
    }
}
