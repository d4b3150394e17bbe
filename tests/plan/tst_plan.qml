import QtQuick
import QtTest
import Brindlow

// The Plan page in the real window on the real core. Today is Monday 2026-12-14 and weeks start on
// Monday, so row index and weekday number agree: 0 Monday … 6 Sunday, 7 monthly, 8 yearly.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    // Through the harness: the window's page properties are script values of its own engine. Read again as the tab
    // changes, as the page is made on its first visit.
    readonly property Item plan: test.window.tab >= 0 ? Harness.value(test.window, "plan") as Item : null
    property string goal: ""

    name: "Plan"
    when: windowShown


    function init() {
        test.window.drafting = false;
        if (Preferences.week_start !== 0) {
            Preferences.week_start = 0;
            Preferences.save();
        }
        Harness.restart();
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.drafting = false;
        test.resize_window(1120, 760);
        w.tab = 3;
        test.plan.cancel_drag();
        test.plan.cancelled_item = null;
        test.plan.selected_day = 0;
        test.plan.selected_routine = -1;
        w.focus_tab();
        tryVerify(() => test.plan.activeFocus, 1000, "the page has the keys");
        test.goal = "";
    }

    // A window system applies a size later, while the window reports the size asked for at once: its content
    // shows when the size arrived, so that the pointer and the checks meet the page at it.
    // On an X server the content takes a new size later than the window reports it.
    function resize_window(width: int, height: int) {
        verify(Harness.resize(test.window, width, height), "the window at " + width + " x " + height);
    }

    function add_goal() {
        Store.goal_save("", "Body", "", "#8c9a7c");
        test.goal = Store.goals.get(0).id;
    }

    function add_routine(title: string, repeat: int, weekdays: int, variants: var) {
        if (test.goal === "")
            test.add_goal();
        Store.routine_draft(variants ?? []);
        Store.routine_save("", title, repeat, weekdays, 0, test.goal);
    }

    // Monday A, B, C; Tuesday D, E; Wednesday E; the monthly M and the daily Y.
    function seed_week() {
        test.add_routine("A", 0, 1);
        test.add_routine("B", 0, 1);
        test.add_routine("C", 0, 1);
        test.add_routine("D", 0, 2);
        test.add_routine("E", 0, 6);
        test.add_routine("M", 3, 64);
        compare(test.titles(0), "A,B,C");
        compare(test.titles(1), "D,E");
        compare(test.titles(2), "E");
        compare(test.titles(7), "M");
        wait(50);
    }

    function titles(day: int): string {
        const routines = Store.days.get(day).routines;
        const names = [];
        for (let i = 0; i < routines.length; ++i)
            names.push(routines[i].title);
        return names.join(",");
    }

    function routine(title: string): var {
        for (let d = 0; d < Store.days.count; ++d) {
            const routines = Store.days.get(d).routines;
            for (let i = 0; i < routines.length; ++i)
                if (routines[i].title === title)
                    return routines[i];
        }
        return null;
    }

    // The window has an engine of its own: its functions are called, and its script values read, through
    // the harness, which hands this engine values of its own (a direct call hands over the window
    // engine's values, and the two collectors then break each other's memory).
    function row(day: int): Item {
        return Harness.call(test.plan, "row_at", [day]);
    }

    function chip(day: int, index: int): Item {
        const row = test.row(day);
        verify(row, "row " + day);
        return Harness.call(row, "chip_at", [index]);
    }

    function label(command: int): string {
        return Harness.call(test.window, "label", [command]);
    }

    // A point of an item in the window's content.
    function at(item: Item, x: real, y: real): point {
        return item.mapToItem(test.window.contentItem, x, y);
    }

    // Presses a chip 6 px from its left edge and moves far enough to start a drag.
    function start_drag(day: int, index: int) {
        const c = test.chip(day, index);
        const p = test.at(c, 6, c.height / 2);
        mousePress(test.window.contentItem, p.x, p.y);
        mouseMove(test.window.contentItem, p.x + 10, p.y + 2, -1, Qt.LeftButton);
        compare(test.plan.drag_day, day, "drag started");
        compare(test.plan.drag_row, index);
    }

    function move_to(p: point) {
        mouseMove(test.window.contentItem, p.x, p.y, -1, Qt.LeftButton);
    }

    function release_at(p: point) {
        mouseRelease(test.window.contentItem, p.x, p.y, Qt.LeftButton);
    }

    // The pointer over a chip's left (side 0) or right (side 1) half.
    function over_chip(day: int, index: int, side: int): point {
        const c = test.chip(day, index);
        return test.at(c, side === 0 ? c.width / 4 : c.width * 3 / 4, c.height / 2);
    }

    // Keyboard and command moves: the weekday bits, the rows and where the selection ends.
    function test_move_rules_data() {
        return [
            { tag: "weekly down a row", title: "C", day: 0, index: 2, key: Qt.Key_Down,
              weekdays: 2, rows: { 0: "A,B", 1: "D,E,C" }, selected: [1, 2] },
            { tag: "weekly up onto a day it has", title: "E", day: 2, index: 0, key: Qt.Key_Up,
              weekdays: 6, rows: { 1: "D,E", 2: "E" }, selected: [2, 0] },
            { tag: "weekly into the monthly row", title: "A", day: 6, index: -1, key: Qt.Key_Down,
              weekdays: 1, rows: {}, selected: [-1, -1] },
            { tag: "monthly up to Sunday", title: "M", day: 7, index: 0, key: Qt.Key_Up,
              weekdays: 64, rows: { 6: "", 7: "M" }, selected: [7, 0] },
            { tag: "first row up", title: "A", day: 0, index: 0, key: Qt.Key_Up,
              weekdays: 1, rows: { 0: "A,B,C" }, selected: [0, 0] },
            { tag: "left of the first", title: "A", day: 0, index: 0, key: Qt.Key_Left,
              weekdays: 1, rows: { 0: "A,B,C" }, selected: [0, 0] },
            { tag: "right of the last", title: "C", day: 0, index: 2, key: Qt.Key_Right,
              weekdays: 1, rows: { 0: "A,B,C" }, selected: [0, 2] },
            { tag: "reorder right", title: "A", day: 0, index: 0, key: Qt.Key_Right,
              weekdays: 1, rows: { 0: "B,A,C" }, selected: [0, 1] },
            { tag: "reorder left", title: "C", day: 0, index: 2, key: Qt.Key_Left,
              weekdays: 1, rows: { 0: "A,C,B" }, selected: [0, 1] }
        ];
    }

    function test_move_rules(data) {
        test.seed_week();
        if (data.index < 0) {
            // A routine on the last weekday row, moved toward the monthly row.
            test.add_routine("S", 0, 64);
            test.plan.selected_day = 6;
            test.plan.selected_routine = 0;
            keyClick(data.key, Qt.AltModifier);
            compare(test.routine("S").weekdays, 64);
            compare(test.titles(6), "S");
            compare(test.plan.selected_day, 6);
            compare(test.plan.selected_routine, 0);
            return;
        }
        test.plan.selected_day = data.day;
        test.plan.selected_routine = data.index;
        keyClick(data.key, Qt.AltModifier);
        compare(test.routine(data.title).weekdays, data.weekdays);
        for (const day in data.rows)
            compare(test.titles(Number(day)), data.rows[day], "row " + day);
        compare(test.plan.selected_day, data.selected[0]);
        compare(test.plan.selected_routine, data.selected[1]);
        compare(Store.days.get(test.plan.selected_day).routines[test.plan.selected_routine].title, data.title);
    }

    // Move Down from the yearly row and Move Up from the first row change nothing.
    function test_move_to_never_leaves_the_rows() {
        test.add_routine("Y", 4, 64);
        test.add_routine("A", 0, 1);
        test.plan.selected_day = 8;
        test.plan.selected_routine = 0;
        test.plan.move_to(9);
        test.plan.move_to(-1);
        compare(test.titles(8), "Y");
        compare(test.plan.selected_day, 8);
        test.plan.selected_day = 0;
        test.plan.selected_routine = 0;
        test.plan.move_to(-1);
        compare(test.titles(0), "A");
        compare(test.plan.selected_day, 0);
    }

    function test_keyboard_selection() {
        test.seed_week();
        const p = test.plan;
        keyClick(Qt.Key_Up);
        compare(p.selected_day, 0, "no row above the first");
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Right);
        compare(p.selected_routine, 1);
        compare(test.label(16), "Edit");
        keyClick(Qt.Key_Down);
        compare(p.selected_day, 1);
        compare(p.selected_routine, -1, "a new row selects the row itself");
        compare(test.label(16), "Add");
        keyClick(Qt.Key_Left);
        compare(p.selected_routine, -1);
        for (let i = 0; i < 12; ++i)
            keyClick(Qt.Key_Down);
        compare(p.selected_day, 8, "no row below the yearly one");
        // The selected row is scrolled into view.
        test.resize_window(1120, 600);
        p.selected_day = 0;
        tryVerify(() => p.scroll_range > 0, 1000, "list overflows");
        keyClick(Qt.Key_Down);
        for (let i = 0; i < 8; ++i)
            keyClick(Qt.Key_Down);
        const row = test.row(8);
        const list_top = p.list_origin.y;
        const bottom = row.mapToItem(null, 0, row.height).y;
        verify(bottom <= list_top + p.list_height + 0.5, "yearly row visible: " + bottom);
        keyClick(Qt.Key_Up);
        for (let i = 0; i < 8; ++i)
            keyClick(Qt.Key_Up);
        compare(p.scroll_offset, 0, "first row back at the top");
    }

    // Every row's box can be brought into view by the keys and then lies whole inside the list area,
    // above the key bar, at every window size.
    function test_rows_clear_of_the_bar_data() {
        return [
            { tag: "1120 x 760", width: 1120, height: 760 },
            { tag: "smallest", width: 860, height: 600 },
            { tag: "tall", width: 1400, height: 1100 },
            { tag: "compact", width: 560, height: 720, mobile: true }
        ];
    }

    function test_rows_clear_of_the_bar(data) {
        test.seed_week();
        const w = test.window;
        const p = test.plan;
        w.mobile = data.mobile ?? false;
        test.resize_window(data.width, data.height);
        const bar = findChild(p, "plan_bar");
        const area = findChild(p, "plan_list_area");
        for (let day = 0; day < Store.days.count; ++day) {
            if (day > 0)
                keyClick(Qt.Key_Down);
            compare(p.selected_day, day);
            // The bar is placed by the page's column, at its next polish after a resize.
            verify(waitForItemPolished(area.parent));
            const row = test.row(day);
            const top = row.mapToItem(null, 0, row.box_top - row.y).y;
            const bottom = top + row.box_height;
            const area_top = area.mapToItem(null, 0, 0).y;
            const area_bottom = area.mapToItem(null, 0, area.height).y;
            const bar_top = bar.mapToItem(null, 0, 0).y;
            verify(area_bottom <= bar_top, "the list ends above the bar");
            verify(top >= area_top - 0.5, "row " + day + " top " + top + " below the list top " + area_top);
            verify(bottom <= area_bottom + 0.5, "row " + day + " bottom " + bottom + " above " + area_bottom);
            verify(bar.mapToItem(null, 0, bar.height).y <= p.mapToItem(null, 0, p.height).y + 0.5,
                   "the bar inside the page");
        }
        w.mobile = false;
    }

    // Selecting the monthly row scrolls by the least amount that shows its box; the heading above the
    // box may stay out of view. The top of a box cut at the list's top comes to the top edge, a box
    // below the view comes to the bottom edge, a box in view with its heading cut leaves the list
    // where it is.
    function test_reveal_monthly_box_data() {
        return [
            { tag: "box cut at the top", start: box => -(box.top + 10), end: box => -box.top },
            { tag: "box below the view", start: box => 0, end: box => box.v - box.bottom },
            { tag: "box in view, heading cut", start: box => -(box.row + 5), end: box => -(box.row + 5) }
        ];
    }

    function test_reveal_monthly_box(data) {
        // A yearly row taller than the view gives the list room to scroll the monthly row out at the top.
        for (let i = 0; i < 40; ++i)
            test.add_routine("Yearly routine with a long title " + i, 4, 64);
        const p = test.plan;
        test.resize_window(1120, 600);
        p.selected_day = 8;
        const area = findChild(p, "plan_list_area") as Item;
        tryVerify(() => p.scroll_range > test.row(7).box_top + 10, 1000, "the list scrolls past the monthly row");
        verify(waitForItemPolished(area));
        const monthly = test.row(7);
        const box = { row: monthly.y, top: monthly.box_top, bottom: monthly.box_top + monthly.box_height,
                      v: p.list_height };
        verify(box.top > box.row + 5, "the heading lies above the box");
        verify(box.bottom > box.v, "the box lies below the view at the list's top");
        p.scroll_to(data.start(box));
        compare(p.scroll_offset, data.start(box));
        keyClick(Qt.Key_Up);
        compare(p.selected_day, 7);
        compare(p.scroll_offset, data.end(box));
        // The box, read again from the row now in place, is whole in view.
        const shown = test.row(7);
        verify(shown.box_top + p.scroll_offset >= -0.01, "box top in view");
        verify(shown.box_top + shown.box_height + p.scroll_offset <= p.list_height + 0.01, "box bottom in view");
    }

    // Delete by key: the selection keeps its index, which now holds the next routine, or moves to the
    // row's new last one; an emptied row leaves none selected and the bar offers Add again.
    function test_delete_selection_data() {
        return [
            { tag: "last of three", day: 0, index: 2, rows: "A,B", selected: 1 },
            { tag: "first of three", day: 0, index: 0, rows: "B,C", selected: 0 },
            { tag: "middle of three", day: 0, index: 1, rows: "A,C", selected: 1 },
            { tag: "first of two", day: 1, index: 0, rows: "E", selected: 0 },
            { tag: "the only one", day: 2, index: 0, rows: "", selected: -1 }
        ];
    }

    function test_delete_selection(data) {
        test.seed_week();
        const p = test.plan;
        for (let i = 0; i < data.day; ++i)
            keyClick(Qt.Key_Down);
        for (let i = 0; i <= data.index; ++i)
            keyClick(Qt.Key_Right);
        compare(p.selected_routine, data.index);
        keyClick(Qt.Key_Delete);
        compare(test.titles(data.day), data.rows);
        compare(p.selected_day, data.day);
        compare(p.selected_routine, data.selected);
        compare(test.label(16), data.selected < 0 ? "Add" : "Edit");
        compare(findChild(p, "plan_delete") !== null, data.selected >= 0, "Delete shown with a selection");
        compare(test.titles(data.day === 0 ? 1 : 0), data.day === 0 ? "D,E" : "A,B,C", "other rows keep theirs");
    }

    // A refresh the user did not cause (a sync) that reorders the row keeps the selection on its
    // routine, so Delete takes the routine the user selected.
    function test_refresh_keeps_the_selected_routine() {
        test.seed_week();
        const p = test.plan;
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Right);
        compare(p.selected_routine, 1);
        Store.routine_move(0, 0, 0, 3);
        compare(test.titles(0), "B,C,A");
        compare(p.selected_routine, 0, "selection followed B");
        keyClick(Qt.Key_Delete);
        compare(test.titles(0), "C,A");
        compare(p.selected_routine, 0);
    }

    // A save in the editor is the user's own change: the routine that moved to its row's end leaves
    // the selection at its index. Later refreshes follow the routine now selected again.
    function test_editor_save_keeps_the_index() {
        test.seed_week();
        const p = test.plan;
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Return);
        tryVerify(() => test.editor() !== null, 1000, "the editor opened");
        const tuesday = findChild(test.editor(), "weekday_1") as Item;
        verify(tuesday, "the Tuesday chip");
        mouseClick(tuesday);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        tryVerify(() => test.editor() === null, 1000, "the editor closed");
        compare(test.titles(0), "B,C,A", "A, now also on Tuesday, went to the end of Monday");
        compare(test.titles(1), "D,E,A");
        compare(p.selected_day, 0);
        compare(p.selected_routine, 0, "the index holds, now on B");
        tryVerify(() => p.activeFocus, 1000, "the page has the keys back");
        Store.routine_move(0, 0, 0, 2);
        compare(test.titles(0), "C,B,A");
        compare(p.selected_routine, 1, "a refresh not of the user's making follows B");
    }

    // The task editor in the window's drafting layer, or null while the layer is closed. It comes
    // from the window's engine, so it is held as a plain Item.
    function editor(): Item {
        const layer = findChild(test.window.contentItem, "drafting_layer") as Loader;
        const host = layer && layer.item ? layer.item : null;
        return host ? host.dialog : null;
    }

    // The editor's draft as a plain object of this engine.
    function draft(): var {
        return Harness.value(test.editor(), "draft");
    }

    function close_editor() {
        test.window.close_layer("drafting");
        tryVerify(() => test.editor() === null, 1000, "the editor closed");
    }

    function seed_drafts() {
        test.add_goal();
        Store.goal_save("", "Mind", "", "#7c8a9a");
        const mind = Store.goals.get(1).id;
        test.add_routine("Run", 0, 2);
        Store.routine_draft(["Push", "Pull"]);
        Store.routine_save("", "Lift", 2, 1 + 16, 0, mind);
        Store.routine_draft([]);
        Store.routine_save("", "Rent", 3, 64, 5, mind);
        compare(test.titles(0), "Lift");
        compare(test.titles(1), "Run");
        compare(test.titles(7), "Rent");
        wait(50);
    }

    // Opens the editor from the Plan page as the user would: a command key, the action bar, a row's
    // plus button, or a double click on a row or a chip.
    function open_editor(how: string, day: int, index: int) {
        const p = test.plan;
        if (how === "return" || how === "bar") {
            p.selected_day = day;
            p.selected_routine = index;
        }
        const row = test.row(day);
        if (how === "return") {
            keyClick(Qt.Key_Return);
        } else if (how === "bar") {
            const button = findChild(p, "add_edit") as Item;
            verify(button, "the Add/Edit button");
            mouseClick(button);
        } else if (how === "plus") {
            const plus = findChild(row, "add") as Item;
            verify(plus, "the plus button of row " + day);
            mouseClick(plus);
        } else if (how === "row") {
            const q = test.at(row, row.width - 8, row.height - 8);
            mouseDoubleClickSequence(test.window.contentItem, q.x, q.y);
        } else {
            const c = test.chip(day, index);
            const q = test.at(c, c.width / 2, c.height / 2);
            mouseDoubleClickSequence(test.window.contentItem, q.x, q.y);
        }
        tryVerify(() => test.editor() !== null, 1000, "the editor opened");
        compare(p.selected_day, day, "the row the editor came from stays selected");
        compare(p.selected_routine, index);
    }

    // Every way the Plan page opens the editor, and the draft and fields the editor starts with.
    // Rows 0 and 1 hold Lift (every two weeks on Monday and Friday, variants Push and Pull, goal Mind)
    // and Run (weekly on Tuesday, goal Body); the monthly row holds Rent (anchored 5 days ahead).
    function test_edit_drafts_data() {
        return [
            { tag: "Return on an empty weekday row", how: "return", day: 2, index: -1,
              routine: "", repeat: 0, weekdays: 4, goal: 0, variants: [], heading: "New recurring task" },
            { tag: "action bar Add on Sunday", how: "bar", day: 6, index: -1,
              routine: "", repeat: 0, weekdays: 64, goal: 0, variants: [], heading: "New recurring task" },
            { tag: "plus of a row with a routine", how: "plus", day: 1, index: -1,
              routine: "", repeat: 0, weekdays: 2, goal: 0, variants: [], heading: "New recurring task" },
            { tag: "plus of the monthly row", how: "plus", day: 7, index: -1,
              routine: "", repeat: 3, weekdays: 64, goal: 0, variants: [], heading: "New recurring task" },
            { tag: "double click on the yearly row", how: "row", day: 8, index: -1,
              routine: "", repeat: 4, weekdays: 64, goal: 0, variants: [], heading: "New recurring task" },
            { tag: "double click on a chip", how: "chip", day: 0, index: 0,
              routine: "Lift", repeat: 2, weekdays: 17, goal: 1, variants: ["Push", "Pull"],
              heading: "Recurring task" },
            { tag: "Return on a weekly routine", how: "return", day: 1, index: 0,
              routine: "Run", repeat: 0, weekdays: 2, goal: 0, variants: [], heading: "Recurring task" },
            { tag: "action bar Edit on the monthly routine", how: "bar", day: 7, index: 0,
              routine: "Rent", repeat: 3, weekdays: 64, goal: 1, variants: [], heading: "Recurring task" }
        ];
    }

    function test_edit_drafts(data) {
        // Tall enough that every row is in view for the pointer.
        test.resize_window(1120, 1100);
        test.seed_drafts();
        test.open_editor(data.how, data.day, data.index);
        const e = test.editor();
        const d = test.draft();
        const stored = data.routine === "" ? null : test.routine(data.routine);
        compare(d.id, stored ? stored.id : "");
        compare(d.title, data.routine);
        compare(d.goal_id, stored ? stored.goal_id : "");
        compare(d.description, "");
        compare(d.anchor, stored ? stored.day.offset : 0);
        compare(d.offset, 0);
        compare(d.due, 0);
        compare(d.repeat, data.repeat);
        compare(d.weekdays, data.weekdays);
        compare(d.recurring, true);
        compare(d.has_due, false);
        compare(d.due_early, false);
        compare(d.open, false);
        compare(d.convertible, false);
        compare(d.variants.length, data.variants.length);
        // What the editor made of it: its fields, heading and the variant list it edits.
        compare(e.heading, data.heading);
        compare(e.title, data.routine);
        compare(e.recurring, true);
        compare(e.repeat, data.repeat);
        compare(e.weekdays, data.weekdays);
        compare(e.anchor, stored ? stored.day.offset : 0);
        compare(e.goal_id, Store.goals.get(data.goal).id);
        compare(e.has_due, false);
        compare(Store.variants.count, data.variants.length);
        for (let i = 0; i < data.variants.length; ++i)
            compare(Store.variants.get(i), data.variants[i], "variant " + i);
        if (stored && stored.repeat === 3)
            compare(e.anchor, 5, "the anchor day of the monthly routine");
        test.close_editor();
        compare(test.titles(0), "Lift", "opening and closing the editor stores nothing");
    }

    // A long title is drawn on its chip as a bounded prefix; the editor gets the whole stored title.
    function test_long_title_edited_whole() {
        let title = "Stretch";
        while (title.length < 5000)
            title += " and breathe";
        test.add_routine(title, 0, 1);
        compare(Store.days.get(0).routines[0].title, title.slice(0, 1000) + "\u2026");
        test.open_editor("return", 0, 0);
        compare(test.draft().title, title);
        compare(test.editor().title, title);
        test.close_editor();
    }

    // With the week starting on Sunday the first row is Sunday: a new routine there falls on
    // Sunday (weekday bit 6), not on the weekday of the row's position.
    function test_edit_draft_follows_week_start() {
        Preferences.week_start = 1;
        Preferences.save();
        tryCompare(Store.days.get(0), "weekday", 6);
        test.add_goal();
        test.open_editor("return", 0, -1);
        compare(test.draft().weekdays, 64);
        compare(test.editor().weekdays, 64);
        test.close_editor();
        test.open_editor("plus", 1, -1);
        compare(test.editor().weekdays, 1, "the second row is Monday");
        test.close_editor();
    }

    function test_edit_without_goal_asks_for_one() {
        test.plan.selected_day = 7;
        test.plan.edit();
        compare(test.window.tab, 4, "the window starts a goal");
        verify(!test.window.drafting);
        compare(test.plan.selected_day, 7);
        test.window.close_layer("editing_goal");
        test.window.tab = 3;
    }

    // Drags: the drop place per chip half, the insertion bar, and what a release does.
    function test_drag_data() {
        return [
            { tag: "to the front of another weekday", from: [0, 2], over: [1, 0, 0], marker: [1, 0, 1],
              rows: { 0: "A,B", 1: "C,D,E" }, selected: [1, 0] },
            { tag: "behind the last of its row", from: [0, 0], over: [0, 2, 1], marker: [0, 2, 2],
              rows: { 0: "B,C,A" }, selected: [0, 2] },
            { tag: "onto its own right half", from: [0, 0], over: [0, 0, 1], marker: null,
              rows: { 0: "A,B,C" }, selected: [0, -1] },
            { tag: "onto the next chip's left half", from: [0, 0], over: [0, 1, 0], marker: null,
              rows: { 0: "A,B,C" }, selected: [0, -1] },
            { tag: "onto a weekday it has", from: [2, 0], over: [1, 0, 1], marker: null,
              rows: { 1: "D,E", 2: "E" }, selected: [0, -1] },
            { tag: "monthly onto a weekday", from: [7, 0], over: [0, 0, 0], marker: null,
              rows: { 0: "A,B,C", 7: "M" }, selected: [0, -1] }
        ];
    }

    function test_drag(data) {
        test.resize_window(1120, 1100);
        test.seed_week();
        const p = test.plan;
        test.start_drag(data.from[0], data.from[1]);
        verify(test.chip(data.from[0], data.from[1]).dragged);
        const target = test.over_chip(data.over[0], data.over[1], data.over[2]);
        test.move_to(target);
        compare(p.drop_day, data.over[0]);
        compare(p.drop_row, data.over[1] + data.over[2]);
        compare(p.can_drop, data.marker !== null);
        if (data.marker)
            compare(test.chip(data.marker[0], data.marker[1]).marker, data.marker[2]);
        // Only the release ends a drag: no key cancels it.
        keyClick(Qt.Key_Escape);
        compare(p.drag_day, data.from[0], "Escape leaves the drag under way");
        compare(p.can_drop, data.marker !== null);
        test.release_at(target);
        compare(p.drag_day, -1);
        compare(p.drop_day, -1);
        for (const day in data.rows)
            compare(test.titles(Number(day)), data.rows[day], "row " + day);
        compare(p.selected_day, data.selected[0]);
        compare(p.selected_routine, data.selected[1]);
        verify(p.activeFocus, "the page has the keys after a drop");
    }

    // An empty row lights its border and takes the routine at its end; leaving the rows keeps the place.
    function test_drag_to_an_empty_row() {
        test.seed_week();
        const p = test.plan;
        test.start_drag(0, 1);
        const row = test.row(3);
        test.move_to(test.at(row, row.width - 60, row.height / 2));
        compare(p.drop_day, 3);
        compare(p.drop_row, 0);
        verify(row.over);
        // Out over the heading: the last place holds.
        test.move_to(test.at(p, 200, 10));
        compare(p.drop_day, 3);
        test.release_at(test.at(p, 200, 10));
        compare(test.titles(3), "B");
        compare(test.routine("B").weekdays, 8);
        compare(p.selected_day, 3);
        compare(p.selected_routine, 0);
    }

    // The ghost keeps the grab point under the pointer and shows the dragged routine.
    function test_ghost_follows_the_pointer() {
        test.add_routine("Lift", 0, 1, ["Push", "Pull"]);
        wait(50);
        const p = test.plan;
        test.start_drag(0, 0);
        const target = test.at(p, 400, 300);
        test.move_to(target);
        compare(p.drag_x, target.x);
        compare(p.drag_y, target.y);
        compare(p.grab_x, 6);
        compare(p.drag_x - p.origin.x - p.grab_x, 400 - 6);
        // Today's task of the routine (Monday) is open and has taken Push.
        compare(test.chip(0, 0).summary, "Weekly, Push / Pull, next: Pull");
        test.release_at(target);
    }

    // A chip's title and the smaller summary line stand at the top of its content, not centred.
    function test_chip_texts_at_the_top() {
        test.add_routine("Lift", 0, 1, ["Push", "Pull"]);
        wait(50);
        const c = test.chip(0, 0);
        const title = findChild(c, "chip_title") as Text;
        const summary = findChild(c, "chip_summary") as Text;
        verify(summary.contentHeight < title.contentHeight, "the summary is the smaller text");
        compare(c.height, 5 + title.contentHeight + 5);
        for (const t of [title, summary]) {
            compare(t.mapToItem(c, 0, 0).y, 5, t.objectName + " at the content's top");
            compare(t.height, t.contentHeight, t.objectName + " as high as its text");
        }
    }

    // The wheel takes the list to its bottom, and the thumb with it; the thumb dragged past the top then
    // brings the list exactly to its top and back, and stays on its track all the way.
    function test_thumb_after_the_wheel() {
        // Rows of very different heights: the monthly and yearly rows wrap their chips over several
        // lines, the weekday rows above them are empty.
        for (let i = 0; i < 12; ++i) {
            test.add_routine("Monthly routine with a long title " + i, 3, 64);
            test.add_routine("Yearly routine with a long title " + i, 4, 64);
        }
        test.add_routine("Lift", 0, 16, ["Push", "Pull"]);
        test.add_routine("Y", 4, 64);
        const p = test.plan;
        test.resize_window(1120, 600);
        tryVerify(() => p.scroll_range > 0, 1000, "list overflows");
        const area = findChild(p, "plan_list_area") as Item;
        const middle = test.at(area, area.width / 2, area.height / 2);
        for (let i = 0; i < 100 && p.scroll_offset > -p.scroll_range + 0.01; ++i) {
            mouseWheel(test.window.contentItem, middle.x, middle.y, 0, -120);
            wait(10);
        }
        // The wheel's flick is the toolkit's: it ends on a whole pixel and can stop one short of the end, which
        // further turns then no longer cover (on an X server now and then, as the turns meet its frames).
        tryVerify(() => p.scroll_offset + p.scroll_range <= 1, 2000, "the wheel reached the bottom");
        wait(50);
        const bar = findChild(p, "plan_scroll_bar") as Loader;
        const thumb = findChild(bar, "plan_thumb") as Item;
        const track = bar.item;
        fuzzyCompare(thumb.y, (track.height - thumb.height) * -p.scroll_offset / p.scroll_range, 0.01,
                     "the thumb where the wheel left the list");
        const on_track = what => verify(thumb.y >= 0 && thumb.y + thumb.height <= track.height + 0.01,
                                        what + ": thumb at " + thumb.y);
        // Up past the top in steps, then down past the bottom.
        const grip = test.at(thumb, 3, thumb.height / 2);
        mousePress(test.window.contentItem, grip.x, grip.y);
        for (let step = 1; step <= 6; ++step) {
            mouseMove(test.window.contentItem, grip.x, grip.y - step * area.height / 4, -1, Qt.LeftButton);
            on_track("up " + step);
        }
        mouseRelease(test.window.contentItem, grip.x, grip.y - 6 * area.height / 4);
        wait(50);
        compare(p.scroll_offset, 0, "the list at its top");
        compare(thumb.y, 0);
        const first = test.row(0);
        fuzzyCompare(first.mapToItem(area, 0, 0).y, 0, 0.01, "the first row at the list's top");
        const top = test.at(thumb, 3, thumb.height / 2);
        mousePress(test.window.contentItem, top.x, top.y);
        for (let step = 1; step <= 6; ++step) {
            mouseMove(test.window.contentItem, top.x, top.y + step * area.height / 4, -1, Qt.LeftButton);
            on_track("down " + step);
        }
        mouseRelease(test.window.contentItem, top.x, top.y + 6 * area.height / 4);
        wait(50);
        fuzzyCompare(p.scroll_offset, -p.scroll_range, 0.01, "the list at its bottom");
        fuzzyCompare(thumb.y + thumb.height, track.height, 0.01);
        const last = test.row(8);
        fuzzyCompare(last.mapToItem(area, 0, last.height).y, area.height, 0.01, "the last row at the list's bottom");
    }

    // The rows hold all their chips at once, and each frame draws only the chips the list shows: at the top, with a
    // chip cut by the top edge, further down and at the bottom, every chip that the list leaves a part of is drawn
    // and none other.
    function test_only_the_chips_in_view_are_drawn_data() {
        return [
            { tag: "top", offset: () => 0 },
            { tag: "chip cut by the top", offset: () => {
                const c = test.chip(0, 24);
                return -(test.row(0).box_top + c.y + c.height / 2);
            } },
            { tag: "middle", offset: p => -p.scroll_range / 2 },
            { tag: "bottom", offset: p => -p.scroll_range },
        ];
    }

    function test_only_the_chips_in_view_are_drawn(data) {
        for (let i = 0; i < 40; ++i)
            test.add_routine("Monday routine " + i, 0, 1);
        for (let i = 0; i < 6; ++i)
            test.add_routine("Monthly routine " + i, 3, 64);
        test.add_routine("Tuesday", 0, 2);
        const p = test.plan;
        test.resize_window(1120, 600);
        tryVerify(() => p.scroll_range > p.list_height, 1000, "the list is longer than two views");
        p.scroll_to(data.offset(p));
        const area = findChild(p, "plan_list_area") as Item;
        let drawn = 0;
        for (let day = 0; day < 9; ++day) {
            const row = test.row(day);
            for (let i = 0; i < row.count; ++i) {
                const c = test.chip(day, i);
                const top = c.mapToItem(area, 0, 0).y;
                const shown = top < area.height && top + c.height > 0;
                const what = day + "/" + i + " at " + top;
                compare(c.frame.visible, shown, what);
                compare((findChild(c, "chip_title") as Text).visible, shown, what);
                drawn += shown ? 1 : 0;
            }
        }
        verify(drawn > 0 && drawn < 47, drawn + " chips drawn");
    }

    // Automatic scrolling: the step per zone depth, ticks that stop at either end, and no timer when
    // the drag ends or loses its chip to a refresh; Escape ends neither the drag nor its scrolling.
    function test_auto_scroll() {
        test.seed_week();
        const p = test.plan;
        test.resize_window(1120, 600);
        tryVerify(() => p.scroll_range > 0, 1000, "list overflows");
        test.start_drag(0, 0);
        const left = p.list_origin.x + 100;
        const point = y => test.window.contentItem.mapFromItem(null, left, p.list_origin.y + y);
        test.move_to(point(10));
        compare(p.scroll_step, -7.5);
        test.move_to(point(p.list_height - 30));
        compare(p.scroll_step, 2.5);
        test.move_to(point(40));
        compare(p.scroll_step, 0);
        test.move_to(point(-50));
        compare(p.scroll_step, -10);
        // Scrolled to the bottom and back up to the top by the ticks, never past either end.
        test.move_to(point(p.list_height + 100));
        tryVerify(() => p.scroll_offset === -p.scroll_range, 2000, "scrolled to the bottom");
        wait(50);
        compare(p.scroll_offset, -p.scroll_range, "never past the bottom");
        test.move_to(point(-50));
        keyClick(Qt.Key_Escape);
        compare(p.drag_day, 0, "Escape leaves the drag under way");
        compare(p.scroll_step, -10);
        tryVerify(() => p.scroll_offset === 0, 2000, "scrolled back to the top");
        wait(50);
        compare(p.scroll_offset, 0, "never past the top");
        // Back over the dragged chip's own place: the release ends the drag and moves nothing.
        const own = test.over_chip(0, 0, 0);
        test.move_to(own);
        verify(!p.can_drop);
        test.release_at(own);
        compare(p.drag_day, -1);
        compare(p.scroll_step, 0);
        compare(test.titles(0), "A,B,C");
        // A refresh that rebuilds the dragged row ends the drag and its scrolling.
        p.scroll_to(0);
        test.start_drag(0, 0);
        test.move_to(point(5));
        verify(p.scroll_step < 0);
        test.add_routine("F", 0, 1);
        compare(p.drag_day, -1);
        compare(p.scroll_step, 0);
        test.release_at(point(5));
        compare(test.titles(0), "A,B,C,F");
    }
}
