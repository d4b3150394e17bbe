import QtQuick
import QtTest
import Brindlow

// The Goals page in the real window on the real core: the pointer and the keys go through the
// window's own layers and commands.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    // Through the harness: the window's page properties are script values of its own engine. Read again as the tab
    // changes, as the page is made on its first visit.
    readonly property Item goals: test.window.tab >= 0 ? Harness.value(test.window, "goals") as Item : null

    name: "GoalsWindow"
    when: windowShown

    function init() {
        const w = test.window;
        w.editing_goal = false;
        Harness.restart();
        Preferences.theme = 1;
        Preferences.save();
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.width = 1120;
        w.height = 760;
        w.tab = 4;
        test.goals.reset();
        test.goals.selected = 0;
        w.focus_tab();
        tryVerify(() => test.goals.activeFocus, 1000, "the page has the keys");
    }

    function cleanupTestCase() {
        test.window.editing_goal = false;
        Preferences.theme = 0;
        Preferences.save();
    }

    function add(name: string, archived: bool) {
        Store.goal_save("", name, "", Store.palette.get(0));
        if (archived)
            Store.goal_archive(Store.goals.get(Store.goal_count - 1).id);
    }

    function names(): string {
        const list = [];
        for (let i = 0; i < Store.goals.count; ++i)
            list.push(Store.goals.get(i).name + (Store.goals.get(i).archived ? "*" : ""));
        return list.join(",");
    }

    function row(i: int): Item {
        return findChild(test.goals, "goal_row_" + i);
    }

    // Active A, B, C; archived Z, Y; every row laid out.
    function seed() {
        for (const n of ["A", "B", "C"])
            test.add(n, false);
        test.add("Z", true);
        test.add("Y", true);
        compare(test.names(), "A,B,C,Z*,Y*");
        tryVerify(() => test.row(4) && test.row(4).y > test.row(3).y, 1000, "rows laid out");
    }

    function editor(): Item {
        const layer = findChild(test.window.contentItem, "goal_layer");
        return layer && layer.item ? layer.item.dialog : null;
    }

    // The second press of the double click lands on the new layer's backdrop; the editor stays open.
    function test_double_click_opens_editor() {
        test.seed();
        // The layer covers the row as soon as the first click is handled, so the second press
        // of a double click reaches its backdrop, not the row.
        mouseClick(test.row(1), 60, 20);
        verify(test.editor(), "the layer is built at once");
        test.window.close_layer("editing_goal");
        verify(test.goals.activeFocus);
        mouseDoubleClickSequence(test.row(1), 60, 20);
        verify(test.window.editing_goal, "the editor is open");
        wait(400);
        verify(test.window.editing_goal, "and stays open");
        const e = test.editor();
        verify(e, "the layer holds the editor");
        compare(Harness.value(e, "goal").name, "B");
        compare(test.goals.selected, 1);
        verify(findChild(e, "goal_name").input.activeFocus);
        // A single click on the backdrop still closes it.
        mouseClick(test.window.contentItem, 10, test.window.height - 10);
        verify(!test.window.editing_goal);
        verify(test.goals.activeFocus, "the keys are back on the page");
    }

    // Alt+Up and Alt+Down move the selected goal inside its own group and never across.
    function test_reorder_by_keys_data() {
        return [
            { tag: "active down", from: 0, key: Qt.Key_Down, order: "B,A,C,Z*,Y*", selected: 1 },
            { tag: "active up", from: 2, key: Qt.Key_Up, order: "A,C,B,Z*,Y*", selected: 1 },
            { tag: "first active up", from: 0, key: Qt.Key_Up, order: "A,B,C,Z*,Y*", selected: 0 },
            { tag: "last active down", from: 2, key: Qt.Key_Down, order: "A,B,C,Z*,Y*", selected: 2 },
            { tag: "first archived up", from: 3, key: Qt.Key_Up, order: "A,B,C,Z*,Y*", selected: 3 },
            { tag: "archived down", from: 3, key: Qt.Key_Down, order: "A,B,C,Y*,Z*", selected: 4 },
            { tag: "archived up", from: 4, key: Qt.Key_Up, order: "A,B,C,Y*,Z*", selected: 3 },
            { tag: "last archived down", from: 4, key: Qt.Key_Down, order: "A,B,C,Z*,Y*", selected: 4 },
        ];
    }

    function test_reorder_by_keys(data) {
        test.seed();
        test.goals.selected = data.from;
        keyClick(data.key, Qt.AltModifier);
        compare(test.names(), data.order);
        compare(test.goals.selected, data.selected);
        compare(Store.goal_count, 3);
        verify(!test.window.editing_goal);
    }

    // Plain arrows only move the selection.
    function test_arrows_select() {
        test.seed();
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        compare(test.goals.selected, 2);
        keyClick(Qt.Key_Up);
        compare(test.goals.selected, 1);
        compare(test.names(), "A,B,C,Z*,Y*");
    }

    // Archiving and restoring, by the Delete key, the Archive button or in the editor, are the user's
    // own changes: the selection keeps its row number, and the caption describes the goal that moved
    // into it. A refresh the user did not cause afterwards (a sync moving the goal) is followed again.
    function test_archive_keeps_the_row_data() {
        return [
            { tag: "Delete on an active goal", how: "key", from: 1, order: "A,C,Z*,Y*,B*", caption: "Archive" },
            { tag: "Delete on the last archived", how: "key", from: 4, order: "A,B,C,Y,Z*", caption: "Restore" },
            { tag: "Archive button", how: "button", from: 2, order: "A,B,Z*,Y*,C*", caption: "Restore" },
            { tag: "editor Archive", how: "editor", from: 0, order: "B,C,Z*,Y*,A*", caption: "Archive",
              sync: [0, 1], follows: 1 },
            { tag: "editor Restore", how: "editor", from: 3, order: "A,B,C,Z,Y*", caption: "Archive",
              sync: [3, 0], follows: 0 }
        ];
    }

    function test_archive_keeps_the_row(data) {
        test.seed();
        for (let i = 0; i < data.from; ++i)
            keyClick(Qt.Key_Down);
        compare(test.goals.selected, data.from);
        if (data.how === "key") {
            keyClick(Qt.Key_Delete);
        } else if (data.how === "button") {
            mouseClick(findChild(test.goals, "goals_archive"));
        } else {
            keyClick(Qt.Key_Return);
            const e = test.editor();
            verify(e, "the editor opened");
            mouseClick(findChild(e, "goal_archive"));
            verify(!test.window.editing_goal, "the editor closed");
        }
        compare(test.names(), data.order);
        compare(test.goals.selected, data.from, "the row keeps its number");
        compare(findChild(test.goals, "goals_archive").label, data.caption);
        verify(test.goals.activeFocus, "the page has the keys");
        if (!data.sync)
            return;
        const goal = Store.goals.get(data.from).name;
        Store.goal_move(data.sync[0], data.sync[1]);
        compare(test.goals.selected, data.follows);
        compare(Store.goals.get(test.goals.selected).name, goal);
    }

    // More goals than the smallest window holds, in German: selecting the last one scrolls it into view.
    function test_scrolled_german() {
        const language = Preferences.language;
        Preferences.language = 2;
        Preferences.save();
        test.window.width = 860;
        test.window.height = 600;
        for (let i = 0; i < 9; ++i)
            test.add("Ziel " + (i + 1), i >= 7);
        test.goals.selected = 8;
        tryVerify(() => findChild(test.goals, "goals_flick").contentY > 0, 1000, "the last goal is brought into view");
        compare(findChild(test.goals, "goals_archive").label, "Wiederherstellen");
        Preferences.language = language;
        Preferences.save();
    }
}
