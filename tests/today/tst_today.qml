import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Today"
    when: windowShown

    readonly property QtObject window: Harness.root()
    readonly property Item today: test.window.today
    // A record written field by field: a copy held in a plain variable would drop the writes.
    property task draft

    SignalSpy {
        id: frames

        target: test.window
        signalName: "frameSwapped"
    }

    Component {
        id: thumb_component

        TodayScrollThumb {}
    }

    // A fresh core once; later tests clear the days they use (a restart per test upsets the page's
    // engine in Qt 6.4).
    function initTestCase() {
        Harness.set_now("2026-12-14T10:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
    }

    function clear_days() {
        for (const day of [-1, 0, 1, 2, 3, 5]) {
            Store.show_day(day);
            while (Store.task_count > 0)
                Store.remove(Store.tasks.get(0).id);
        }
    }

    function init() {
        Harness.set_now("2026-12-14T10:00");
        Harness.refresh();
        const w = test.window;
        w.visible = true;
        w.width = 1120;
        w.height = 760;
        w.requestActivate();
        tryVerify(() => w.active);
        w.adding = false;
        w.drafting = false;
        w.completing = false;
        w.editing_goal = false;
        w.showing_settings = false;
        w.showing_menu = false;
        w.tab = 0;
        test.today.placing = false;
        test.today.picking = false;
        test.today.end_drag();
        Store.show_day(0);
        test.today.selected = 0;
        test.clear_days();
        Store.show_day(0);
        test.today.selected = 0;
        w.focus_tab();
    }

    function cleanup() {
        if (Preferences.language !== 1) {
            Preferences.language = 1;
            Preferences.save();
        }
    }

    function new_task(title: string, description = ""): var {
        test.draft = Store.focus;
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        test.draft.description = description;
        // The focus task may have a due day of its own.
        test.draft.has_due = false;
        test.draft.due_early = false;
        return test.draft;
    }

    function add(title: string, day: int): string {
        return Store.add(test.new_task(title), day, false);
    }

    // Today: "A" completed, then the open "B", "C", "D".
    function seed_today() {
        const a = test.add("A", 0);
        test.add("B", 0);
        test.add("C", 0);
        test.add("D", 0);
        Store.complete(a, 480, 540);
        compare(Store.done_count, 1);
        compare(Store.task_count, 4);
    }

    function titles(): string {
        let out = [];
        for (let i = 0; i < Store.tasks.count; ++i)
            out.push(Store.tasks.get(i).title);
        return out.join("");
    }

    // The live row of an index (rows taken out of the list may linger, hidden, for reuse). The list
    // places its rows only when it is polished before the next frame: until then a row added by the
    // last refresh may sit over another one, and a press there would reach it instead.
    function row(i: int): var {
        const list = findChild(test.today, "today_list");
        verify(waitForItemPolished(list), "the rows are laid out");
        const rows = list.contentItem.children;
        for (let k = 0; k < rows.length; ++k) {
            const child = rows[k];
            if (child.objectName === "task_row_" + i && child.visible && !child.pooled)
                return child;
        }
        return null;
    }

    // A quick add as the window runs it: stored last on today, then placed.
    function quick_add(title: string) {
        Harness.call(test.window, "quick_added", [test.new_task(title), 0]);
        verify(test.today.placing);
        verify(test.today.activeFocus);
    }

    function chips(): string {
        const names = ["start_chip", "today_chip", "reorder_chip", "edit_chip", "done_chip", "delete_chip",
                       "move_chip", "confirm_chip", "cancel_chip"];
        return names.filter(n => {
            const chip = findChild(test.today, n);
            return chip !== null && chip.visible;
        }).map(n => n.replace("_chip", "")).join(" ");
    }

    function test_placement_keys_data() {
        return [
            { tag: "tab", keys: [[Qt.Key_Tab, 0]], placing: true, order: "AEBCD", top: true },
            { tag: "tab twice", keys: [[Qt.Key_Tab, 0], [Qt.Key_Tab, 0]], placing: true, order: "ABCDE",
              top: false },
            { tag: "shift+tab, shift pressed first", keys: [[Qt.Key_Shift, 0, true], [Qt.Key_Tab, Qt.ShiftModifier]],
              placing: true, order: "AEBCD", top: true },
            { tag: "up", keys: [[Qt.Key_Up, 0]], placing: true, order: "AEBCD", top: true },
            { tag: "up then down", keys: [[Qt.Key_Up, 0], [Qt.Key_Down, 0]], placing: true, order: "ABCDE",
              top: false },
            { tag: "alt+up, alt pressed first", keys: [[Qt.Key_Alt, 0, true], [Qt.Key_Up, Qt.AltModifier]],
              placing: true, order: "AEBCD", top: true },
            { tag: "return", keys: [[Qt.Key_Return, 0]], placing: false, order: "ABCDE", top: false, selected: 4 },
            { tag: "escape", keys: [[Qt.Key_Escape, 0]], placing: false, order: "ABCD", top: false, selected: 1 },
            { tag: "x confirms", keys: [[Qt.Key_X, 0]], placing: false, order: "ABCDE", top: false, selected: 4 },
            { tag: "right confirms and goes on", keys: [[Qt.Key_Right, 0]], placing: false, order: "", top: false,
              offset: 1 }
        ];
    }

    function test_placement_keys(data) {
        test.seed_today();
        test.today.selected = 1;
        test.quick_add("E");
        compare(test.titles(), "ABCDE");
        for (const k of data.keys) {
            if (k[2])
                keyPress(k[0], k[1]);
            else
                keyClick(k[0], k[1]);
        }
        for (const k of data.keys) {
            if (k[2])
                keyRelease(k[0], k[1]);
        }
        compare(test.today.placing, data.placing);
        compare(test.today.pending_top, data.top);
        compare(Store.shown_day.offset, data.offset ?? 0);
        if (data.order !== "")
            compare(test.titles(), data.order);
        if (data.selected !== undefined)
            compare(test.today.selected, data.selected);
        compare(test.chips().includes("move"), data.placing, "placement bar while placing");
    }

    function test_placement_bar() {
        test.seed_today();
        test.quick_add("E");
        compare(test.chips(), "move confirm cancel");
        const move = findChild(test.today, "move_chip");
        compare(move.label, "Move to top");
        mouseClick(move);
        compare(test.titles(), "AEBCD");
        compare(move.label, "Move to bottom");
        mouseClick(move);
        compare(test.titles(), "ABCDE");
        compare(move.label, "Move to top");
        mouseClick(findChild(test.today, "confirm_chip"));
        verify(!test.today.placing);
        compare(test.today.selected, 4);
        compare(test.chips(), "start reorder edit done delete");

        test.today.selected = 2;
        test.quick_add("F");
        mouseClick(findChild(test.today, "cancel_chip"));
        verify(!test.today.placing);
        compare(test.titles(), "ABCDE");
        compare(test.today.selected, 2);
    }

    // A pending task that vanished: confirm selects row 0, a move only switches the side.
    function test_placement_of_vanished_task() {
        test.seed_today();
        test.quick_add("E");
        Store.remove(test.today.pending);
        test.today.move_pending(true);
        verify(test.today.pending_top);
        compare(test.titles(), "ABCD");
        test.today.confirm();
        compare(test.today.selected, 0);
    }

    function test_turn_ends_placement() {
        test.seed_today();
        test.quick_add("E");
        test.today.selected = 3;
        test.today.turn(-1);
        verify(!test.today.placing);
        compare(Store.shown_day.offset, -1);
        compare(test.today.selected, Store.done_count);
        test.today.show(0);
        compare(test.titles(), "ABCDE", "the placed task stays");
    }

    function test_chips_data() {
        return [
            { tag: "today, open task selected", offset: 0, selected: 1, chips: "start reorder edit done delete" },
            { tag: "today, done task selected", offset: 0, selected: 0, chips: "start reorder edit delete" },
            { tag: "later day", offset: 2, selected: 0, chips: "today reorder edit delete" },
            { tag: "earlier day", offset: -1, selected: 0, chips: "today" }
        ];
    }

    function test_chips(data) {
        test.seed_today();
        test.today.show(data.offset);
        test.today.selected = data.selected;
        compare(test.chips(), data.chips);
    }

    // Previous and Next move the selection; Alt+arrows move the selected task within the open rows.
    function test_keyboard_selection_and_reorder() {
        test.seed_today();
        test.today.selected = 1;
        keyClick(Qt.Key_Down);
        compare(test.today.selected, 2);
        keyClick(Qt.Key_Down, Qt.AltModifier);
        compare(test.titles(), "ABDC");
        compare(test.today.selected, 3);
        keyClick(Qt.Key_Down, Qt.AltModifier);
        compare(test.titles(), "ABDC", "nothing below the last stored row");
        keyClick(Qt.Key_Up, Qt.AltModifier);
        keyClick(Qt.Key_Up, Qt.AltModifier);
        compare(test.titles(), "ACBD");
        compare(test.today.selected, 1);
        keyClick(Qt.Key_Up, Qt.AltModifier);
        compare(test.titles(), "ACBD", "a done row is no target");
        keyClick(Qt.Key_Up);
        compare(test.today.selected, 0);
        keyClick(Qt.Key_Up);
        compare(test.today.selected, 0);
    }

    // The drop row is the open stored row under the pointer, wherever the dragged row was grabbed (here 20 px below its
    // top): a gap counts to the row on its side of the middle, and the row is kept within the open stored rows. Today
    // has one done row and four stored rows of 54 px, 6 px apart.
    function test_drop_row_data() {
        return [
            { tag: "no travel", dragged: 2, travel: 0, row: 2 },
            { tag: "to the foot of its row", dragged: 2, travel: 33, row: 2 },
            { tag: "into the upper half of the gap below", dragged: 2, travel: 35, row: 2 },
            { tag: "into the lower half of the gap below", dragged: 2, travel: 37.5, row: 3 },
            { tag: "into the lower half of the gap above", dragged: 2, travel: -22, row: 2 },
            { tag: "into the upper half of the gap above", dragged: 2, travel: -24, row: 1 },
            { tag: "far up stops at first open row", dragged: 2, travel: -600, row: 1 },
            { tag: "far down stops at last stored row", dragged: 1, travel: 600, row: 3 },
            { tag: "one row up", dragged: 3, travel: -60, row: 2 }
        ];
    }

    function test_drop_row(data) {
        test.seed_today();
        const page = test.today;
        const item = test.row(data.dragged);
        const top = item.mapToItem(null, 0, 0);
        page.start_drag(data.dragged, top.y + 20, 20, 0, top.x, item.width);
        page.pointer_y = top.y + 20 + data.travel;
        compare(page.viewport_y, 0);
        compare(page.drop_row, data.row);
        page.end_drag();
    }

    // Presses a row and moves the pointer dy in steps, the button held.
    function drag_row(from: int, dy: real) {
        const item = test.row(from);
        verify(item, "row " + from);
        mousePress(item, 40, 20);
        const steps = 6;
        for (let i = 1; i <= steps; ++i)
            mouseMove(item, 40, 20 + dy * i / steps, -1, Qt.LeftButton);
    }

    // The row the drop line marks, by number; "" while no line shows.
    function drop_lines(): string {
        return findChild(test.today, "drop_line").active ? String(test.today.drop_row) : "";
    }

    // Where the drop line belongs for a row: in the gap above it or below it, in the line's coordinates.
    function line_place(row: var, above: bool): real {
        const line = findChild(test.today, "drop_line");
        return row.mapToItem(line.parent, 0, 0).y + (above ? -4 : row.height + 2);
    }

    // A drag by mouse, pressed 20 px below the row's top: the drop row is the row under the pointer (within the open
    // stored rows); the line is drawn above a target the task moves up to and below one it moves down to. Today: "A"
    // done, then "B", "C", "D".
    function test_drag_reorder_data() {
        return [
            { tag: "row 3 two rows up", from: 3, dy: -120, drop: 1, above: true, order: "ADBC" },
            { tag: "row 1 one row down", from: 1, dy: 60, drop: 2, above: false, order: "ACBD" },
            { tag: "row 2, 28 px down stays", from: 2, dy: 28, drop: 2, order: "ABCD" },
            { tag: "row 2, 32 px down stays", from: 2, dy: 32, drop: 2, order: "ABCD" },
            { tag: "row 2, 38 px down", from: 2, dy: 38, drop: 3, above: false, order: "ABDC" },
            { tag: "row 2, 32 px up", from: 2, dy: -32, drop: 1, above: true, order: "ACBD" },
            { tag: "row 3 far up stops at the first open row", from: 3, dy: -250, drop: 1, above: true,
              order: "ADBC" },
            { tag: "row 1 far down stops at the last stored row", from: 1, dy: 250, drop: 3, above: false,
              order: "ACDB" }
        ];
    }

    function test_drag_reorder(data) {
        test.seed_today();
        const title = Store.tasks.get(data.from).title;
        test.drag_row(data.from, data.dy);
        compare(test.today.dragged, data.from);
        compare(test.today.drop_row, data.drop);
        const ghost = findChild(test.today, "drag_ghost");
        verify(ghost.item !== null, "the ghost shows");
        compare(ghost.item.number, data.from + 1);
        // Window positions of mouse events are whole pixels.
        fuzzyCompare(ghost.item.y, data.dy + test.row(data.from).mapToItem(test.today, 0, 0).y, 1, "the ghost follows");
        if (data.drop === data.from) {
            compare(test.drop_lines(), "", "no line where the task stays");
        } else {
            compare(test.drop_lines(), String(data.drop), "one line, on the target row");
            const line = findChild(test.today, "drop_line");
            compare(line.y, test.line_place(test.row(data.drop), data.above));
        }
        mouseRelease(test.row(data.from), 40, 20 + data.dy);
        compare(test.titles(), data.order);
        compare(Store.tasks.get(data.drop).title, title, "the dragged task is on the drop row");
        compare(test.today.selected, data.drop);
        compare(test.today.dragged, -1);
        verify(ghost.item === null, "the ghost is gone");
        compare(test.drop_lines(), "");
    }

    // Rows with a description are taller than a plain row: the task lands on the row under the pointer, not on one
    // counted in 60 px steps, with the line in the gap on that row's side. Today: "1" to "7", "5" with three lines of
    // description.
    function test_drag_over_a_tall_row_data() {
        return [
            { tag: "row 7 up onto row 4", from: 6, onto: 3, order: "1237456" },
            { tag: "row 3 down onto row 6", from: 2, onto: 5, order: "1245637" },
            { tag: "row 6 up onto the tall row", from: 5, onto: 4, order: "1234657" }
        ];
    }

    function test_drag_over_a_tall_row(data) {
        for (const title of ["1", "2", "3", "4"])
            test.add(title, 0);
        Store.add(test.new_task("5", "- one\n- two\n- three"), 0, false);
        test.add("6", 0);
        test.add("7", 0);
        const tall = test.row(4);
        verify(tall.height > 54 + 50, "three lines make the row taller");
        // The ghost's top on the target's top.
        const target = test.row(data.onto);
        const dy = target.y - test.row(data.from).y;
        const steps = Math.sign(dy) * Math.floor(Math.abs(dy) / 60 + 0.5);
        const pitch = Math.max(0, Math.min(6, data.from + steps));
        verify(pitch !== data.onto, "a 60 px step lands on another row: " + pitch);
        test.drag_row(data.from, dy);
        const pointer = target.mapFromItem(null, 0, test.today.pointer_y).y;
        verify(pointer > 0 && pointer < target.height, "the pointer is over the target");
        compare(test.today.drop_row, data.onto);
        const line = findChild(test.today, "drop_line");
        verify(line.active);
        compare(line.y, test.line_place(target, data.onto < data.from));
        mouseRelease(test.row(data.from), 40, 20 + dy);
        compare(test.titles(), data.order);
        compare(test.today.selected, data.onto);
    }

    // True when no clipping ancestor cuts the item away: it can be seen.
    function unclipped(item: var): bool {
        for (let outer = item.parent; outer; outer = outer.parent) {
            if (!outer.clip)
                continue;
            const at = item.mapToItem(outer, 0, 0);
            if (at.y + item.height <= 0 || at.y >= outer.height || at.x + item.width <= 0 || at.x >= outer.width)
                return false;
        }
        return true;
    }

    // The line above the first row and the one below the last row lie outside the list's rows, in the gaps
    // at its two ends; they still show. Fourteen tasks overflow the list; the second case shows its end.
    function test_drop_line_at_the_ends_data() {
        return [
            { tag: "top", at_end: false, from: 2, onto: 0, above: true },
            { tag: "bottom", at_end: true, from: 11, onto: 13, above: false }
        ];
    }

    function test_drop_line_at_the_ends(data) {
        for (let i = 0; i < 14; ++i)
            test.add("T" + i, 0);
        tryVerify(() => test.today.max_scroll > 0, 1000, "the rows overflow the list area");
        if (data.at_end) {
            test.today.selected = 13;
            tryCompare(test.today, "viewport_y", -test.today.max_scroll);
        }
        const dy = test.row(data.onto).y - test.row(data.from).y;
        test.drag_row(data.from, dy);
        compare(test.today.drop_row, data.onto);
        compare(test.today.viewport_y, data.at_end ? -test.today.max_scroll : 0, "the list is at its end");
        const line = findChild(test.today, "drop_line");
        verify(line.active);
        compare(line.y, test.line_place(test.row(data.onto), data.above));
        verify(test.unclipped(line.item), "nothing clips the line away");
        const list = findChild(test.today, "today_list");
        const in_list = line.mapToItem(list, 0, 0).y;
        verify(data.above ? in_list < 0 : in_list >= list.height, "the line lies in the gap beyond the rows");
        // Drawn: the pixels under its middle have its colour.
        waitForRendering(test.window.contentItem);
        const middle = line.mapToItem(test.window.contentItem, line.width / 2, 1);
        const pixel = grabImage(test.window.contentItem).pixel(middle.x, middle.y);
        const strong = line.item.color;
        verify(Math.abs(pixel.r - strong.r) < 0.1 && Math.abs(pixel.g - strong.g) < 0.1, "drawn: " + pixel);
        mouseRelease(test.row(data.from), 40, 20 + dy);
        compare(Store.tasks.get(data.onto).title, "T" + data.from);
    }

    // The live row of an index as it stands now, without waiting for the list to lay out: null when not built.
    function row_now(i: int): var {
        const rows = findChild(test.today, "today_list").contentItem.children;
        for (let k = 0; k < rows.length; ++k) {
            if (rows[k].objectName === "task_row_" + i && rows[k].visible && !rows[k].pooled)
                return rows[k];
        }
        return null;
    }

    // The row whose gap the drop line lies in, on the side the task moves to; -1 where it lies in none.
    function row_at_line(above: bool): int {
        const line = findChild(test.today, "drop_line");
        if (!line.active)
            return -1;
        for (let i = Store.done_count; i < Store.task_count; ++i) {
            const row = test.row_now(i);
            if (row && Math.abs(test.line_place(row, above) - line.y) < 0.5)
                return i;
        }
        return -1;
    }

    // A drag held at an edge of a long list of rows of several heights until the list has scrolled, the pointer
    // then still ("end": held until the list stops at its end; "part": moved back into the list once it has
    // scrolled 600 px), the dragged task selected or another: the line shows in the gap of the row under the
    // pointer, and the release puts the task exactly there.
    function test_drop_after_the_list_scrolled_data() {
        return [
            { tag: "down, held to the end, the dragged task selected", from: 1, down: true, hold: "end", selected: 1 },
            { tag: "down from a tall row, held part way", from: 2, down: true, hold: "part", selected: 0 },
            { tag: "up, held to the top, the dragged task selected", from: 23, down: false, hold: "end", selected: 23 },
            { tag: "up, held part way, the last task selected", from: 22, down: false, hold: "part", selected: 23 }
        ];
    }

    function test_drop_after_the_list_scrolled(data) {
        const descriptions = ["", "- one", "- one\n- two\n- three", "- one\n- two", "- one\n- two\n- three\n- four"];
        for (let i = 0; i < 24; ++i)
            Store.add(test.new_task("T" + i, descriptions[(i * 3) % descriptions.length]), 0, false);
        const page = test.today;
        const list = findChild(page, "today_list");
        tryVerify(() => page.max_scroll > 1000, 2000, "the rows overflow the list area by far");
        page.selected = data.selected;
        if (!data.down) {
            // The list's length is a guess from the rows it has built: it settles as the end comes into view.
            tryVerify(() => {
                page.set_viewport(-page.max_scroll);
                return Math.abs(page.viewport_y + page.max_scroll) < 0.5 && test.row_now(data.from) !== null;
            }, 2000, "the list shown at its end");
        }
        const item = test.row(data.from);
        const title = Store.tasks.get(data.from).title;
        const start = item.mapToItem(null, 40, 20);
        // On the list area's edge, where the list scrolls fastest.
        const edge = data.down ? page.list_position.y + page.list_height : page.list_position.y;
        const screen = test.window.contentItem;
        mousePress(item, 40, 20);
        const steps = 8;
        for (let i = 1; i <= steps; ++i)
            mouseMove(screen, start.x, start.y + (edge - start.y) * i / steps, -1, Qt.LeftButton);
        compare(page.dragged, data.from);
        const before = list.contentY;
        let y = edge;
        if (data.hold === "end") {
            tryVerify(() => data.down ? Math.abs(page.viewport_y + page.max_scroll) < 0.5 : page.viewport_y > -0.5,
                      15000, "the list scrolled to its end");
        } else {
            tryVerify(() => Math.abs(list.contentY - before) >= 600, 15000, "the list scrolled");
            y = page.list_position.y + page.list_height / 2;
            mouseMove(screen, start.x, y, -1, Qt.LeftButton);
            compare(page.scroll_speed, 0, "the pointer left the edge");
        }
        verify(Math.abs(list.contentY - before) >= 600, "the list scrolled " + (list.contentY - before));
        // As a user sees it: the list laid out after the scroll, a few frames later.
        verify(waitForItemPolished(list), "the list laid out");
        wait(50);

        const shown = test.row_at_line(!data.down);
        const line = findChild(page, "drop_line");
        verify(shown >= 0, `the line at ${line.y} lies in the gap of a row (the page's drop row ${page.drop_row})`);
        const target = test.row_now(shown);
        const under = target.mapFromItem(null, start.x, Math.min(y, page.list_position.y + page.list_height - 0.5)).y;
        const end = data.down ? Store.task_count - 1 : Store.done_count;
        verify(shown === end || (under >= -3 && under < target.height + 3),
               `the pointer (${under} px into row ${shown} of ${target.height} px) is over the row the line shows`);
        mouseRelease(screen, start.x, y);
        compare(page.dragged, -1);
        compare(Store.tasks.get(shown).title, title, "the task landed where the line showed");
        compare(page.selected, shown);
    }

    // A drag held at the list's bottom edge until the list has scrolled, then released over a row: on every frame
    // after the drop, a row in full view stays where it stands with the moved task in the gap below it; where that
    // gap lies beyond the list area's edge, the list scrolls just far enough to show the moved row. The model passed
    // the drop on as a move up of every row the task passed, and the list, laying those out anew, jumped by some
    // rows; with one move it still took a spacing off the rows in view.
    function test_list_keeps_its_place_after_a_drop_data() {
        return [
            { tag: "a row in full view", cut: 0 },
            { tag: "a row cut at the bottom", cut: 12 },
            { tag: "a row cut at the top", cut: -12 }
        ];
    }

    function test_list_keeps_its_place_after_a_drop(data) {
        for (let i = 0; i < 24; ++i)
            Store.add(test.new_task("T" + i, "- one\n- two"), 0, false);
        const page = test.today;
        const list = findChild(page, "today_list");
        tryVerify(() => page.max_scroll > 1000, 2000, "the rows overflow the list area by far");
        const item = test.row(1);
        const title = Store.tasks.get(1).title;
        const start = item.mapToItem(null, 40, 20);
        const screen = test.window.contentItem;
        const edge = page.list_position.y + page.list_height;
        mousePress(item, 40, 20);
        for (let i = 1; i <= 8; ++i)
            mouseMove(screen, start.x, start.y + (edge - start.y) * i / 8, -1, Qt.LeftButton);
        compare(page.dragged, 1);
        const before = list.contentY;
        tryVerify(() => list.contentY - before >= 400, 15000, "the list scrolled");
        mouseMove(screen, start.x, page.list_position.y + page.list_height / 2, -1, Qt.LeftButton);
        compare(page.scroll_speed, 0, "the pointer left the edge");
        verify(waitForItemPolished(list), "the list laid out");
        const target = page.drop_row;
        verify(target > 1 && target < Store.task_count - 1, "a row in the list's middle: " + target);
        const height = list.height;
        // The list's guess at its rows' places settles as it builds them: scrolled until the row stands as asked.
        if (data.cut !== 0) {
            tryVerify(() => {
                const row = test.row(target);
                const top = row.y - list.contentY;
                const off = data.cut > 0 ? top + row.height - height - data.cut : top - data.cut;
                if (Math.abs(off) < 0.5)
                    return true;
                list.contentY += off;
                return false;
            }, 3000, "the row cut at the edge");
        }
        // The pointer over the row's part in view, clear of both edge zones.
        const row = test.row(target);
        const top = row.y - list.contentY;
        const shown_middle = (Math.max(top, 0) + Math.min(top + row.height, height)) / 2;
        const pointer = page.list_position.y + Math.max(41, Math.min(shown_middle, height - 41));
        mouseMove(screen, start.x, pointer, -1, Qt.LeftButton);
        compare(page.scroll_speed, 0, "the pointer clear of the edges");
        compare(page.drop_row, target);
        compare(top < 0 || top + row.height > height, data.cut !== 0, `the row as the case says: ${top} to ${top + row.height} in ${height}`);

        const at_drop = list.contentY;
        const seen = [];
        const watch = (() => seen.push(list.contentY));
        list.contentYChanged.connect(watch);
        try {
            mouseRelease(screen, start.x, pointer);
            compare(page.dragged, -1);
            compare(Store.tasks.get(target).title, title, "the task landed on the row");
            compare(page.selected, target);
            const seen_at_drop = seen.length;
            // Frame after frame, with the list's and the rows' deferred steps run between them.
            for (let frame = 0; frame < 8; ++frame) {
                frames.clear();
                test.window.update();
                frames.wait(2000);
                verify(waitForItemPolished(list), "the list laid out");
                const moved = test.row_now(target);
                verify(moved, "the moved row stays built");
                const beside = test.row_now(target - 1);
                const where = `frame ${frame}: the row dropped beside at ${beside.y - list.contentY}, the moved one at `
                              + `${moved.y - list.contentY} (the row at ${top} at the drop); the list went through ${seen}`;
                // The moved row in the gap below the row dropped beside, scrolled just into view where it stood out.
                const landed = top + row.height + 6;
                const scroll = landed < 0 ? landed : Math.max(landed + moved.height - height, 0);
                fuzzyCompare(beside.y - list.contentY, top - scroll, 0.5, where);
                fuzzyCompare(moved.y - list.contentY, landed - scroll, 0.5, where);
                // At most once, at the drop itself, before any frame showed it.
                // For a row in full view the list moved at most once, at the drop itself, before any frame showed it.
                // Otherwise the list may also move its origin with the rows' places, which shows nothing.
                if (data.cut === 0)
                    verify(seen.length <= 1 && seen.length === seen_at_drop, where);
            }
        } finally {
            list.contentYChanged.disconnect(watch);
        }
    }

    // The moved task is selected after every drop, also when its new row number is the one already
    // selected, so a following Delete acts on it. Today: "A" done, then "B", "C", "D".
    function test_drop_selects_the_moved_task_data() {
        return [
            { tag: "up onto the selected row", selected: 1, from: 3, dy: -120, drop: 1, order: "ADBC",
              left: "ABC" },
            { tag: "down onto the selected row", selected: 3, from: 1, dy: 120, drop: 3, order: "ACDB",
              left: "ACD" },
            { tag: "back onto its own row", selected: 2, from: 3, dy: 10, drop: 3, order: "ABCD", left: "ABC" },
            { tag: "onto another row", selected: 1, from: 2, dy: 60, drop: 3, order: "ABDC", left: "ABD" }
        ];
    }

    function test_drop_selects_the_moved_task(data) {
        test.seed_today();
        test.today.selected = data.selected;
        const moved = Store.tasks.get(data.from).title;
        test.drag_row(data.from, data.dy);
        compare(test.today.drop_row, data.drop);
        mouseRelease(test.row(data.from), 40, 20 + data.dy);
        compare(test.titles(), data.order);
        compare(test.today.selected, data.drop);
        // The re-selection after the refresh has run.
        wait(0);
        compare(test.today.selected, data.drop);
        compare(Store.tasks.get(test.today.selected).title, moved);
        keyClick(Qt.Key_Delete);
        compare(test.titles(), data.left, "Delete takes the moved task");
    }

    // A done row, and any row while a task is placed, does not drag: the pointer moves with the button
    // held and nothing is dragged or moved.
    function test_rows_that_do_not_drag_data() {
        return [
            { tag: "done row", from: 0, placing: false },
            { tag: "open row while placing", from: 2, placing: true }
        ];
    }

    function test_rows_that_do_not_drag(data) {
        test.seed_today();
        if (data.placing)
            test.quick_add("E");
        const order = test.titles();
        test.drag_row(data.from, 60);
        compare(test.today.dragged, -1);
        verify(findChild(test.today, "drag_ghost").item === null, "no ghost");
        compare(test.drop_lines(), "");
        mouseRelease(test.row(data.from), 40, 80);
        compare(test.titles(), order);
        compare(test.today.dragged, -1);
    }

    // A press that moves less than the drag threshold on a done row is a click: it selects the row.
    function test_done_row_click_with_wiggle() {
        test.seed_today();
        test.today.selected = 2;
        const item = test.row(0);
        mousePress(item, 40, 20);
        mouseMove(item, 42, 23, -1, Qt.LeftButton);
        mouseRelease(item, 42, 23);
        compare(test.today.dragged, -1);
        compare(test.today.selected, 0);
        compare(test.titles(), "ABCD");
    }

    // Only open stored rows drag, and none while a task is placed.
    function test_draggable_rows() {
        test.seed_today();
        compare([0, 1, 2, 3].map(i => test.row(i).draggable), [false, true, true, true]);
        test.quick_add("E");
        compare([0, 1, 4].map(i => test.row(i).draggable), [false, false, false]);
    }

    // A sync that removes the dragged task ends the drag: no ghost or auto-scroll stays behind.
    function test_refresh_removes_dragged_task() {
        test.seed_today();
        test.drag_row(3, -20);
        compare(test.today.dragged, 3);
        Store.remove(Store.tasks.get(3).id);
        tryCompare(test.today, "dragged", -1);
        verify(findChild(test.today, "drag_ghost").item === null);
        compare(test.today.scroll_speed, 0);
        mouseRelease(test.window.contentItem, 100, 100);
        compare(test.titles(), "ABC");
    }

    // A refresh that shifts rows mid-drag: the drop still moves the task that was dragged.
    function test_refresh_shifts_dragged_task() {
        test.seed_today();
        test.drag_row(3, -120);
        compare(test.today.drop_row, 1);
        Store.move(1, 3);
        compare(test.titles(), "ACDB");
        tryCompare(test.today, "dragged", 2);
        compare(test.today.drop_row, 1, "the ghost still covers the second row");
        mouseRelease(test.row(2), 40, -100);
        compare(test.titles(), "ADCB", "D, not the row now under the old index, moved up");
    }

    // Delete and Edit act on the task that was selected even when a refresh shifted it.
    function test_selection_follows_task() {
        test.seed_today();
        test.today.selected = 2;
        Store.move(2, 3);
        wait(0);
        compare(test.today.selected, 3);
        test.today.remove();
        compare(test.titles(), "ABD");
    }

    function test_remove_selection_data() {
        return [
            { tag: "third of three", selected: 2, titles: "BC", next: 1 },
            { tag: "second of three", selected: 1, titles: "BD", next: 1 },
            { tag: "only task", selected: 0, titles: "", next: 0, only: true }
        ];
    }

    function test_remove_selection(data) {
        if (data.only) {
            test.add("B", 0);
        } else {
            test.add("B", 0);
            test.add("C", 0);
            test.add("D", 0);
        }
        test.today.selected = data.selected;
        test.today.remove();
        compare(test.titles(), data.titles);
        compare(test.today.selected, data.next);
    }

    // The task editor in the window's dialog layer, or null while the layer is closed. It belongs to
    // the window's engine, so it is held through a typed property.
    property Item editor: null

    function find_editor(): Item {
        const layer = findChild(test.window.contentItem, "drafting_layer");
        return layer && layer.item ? layer.item.dialog : null;
    }

    // Opens the editor from the page as the user would and keeps it in `editor`.
    function open_editor(how: string, row: int, day: int) {
        if (how === "chip") {
            test.today.selected = row;
            mouseClick(findChild(test.today, "edit_chip"));
        } else if (how === "return") {
            test.today.selected = row;
            keyClick(Qt.Key_Return);
        } else if (how === "double click") {
            mouseDoubleClickSequence(test.row(row), 40, 20);
        } else {
            verify(findChild(test.today, "planned_day_" + day), "the label of day " + day);
            const list = findChild(test.today, "today_list");
            verify(waitForItemPolished(list));
            // The live row: one put aside for reuse keeps the name and the place of what it last showed.
            const name = "planned_row_" + day + "_" + row;
            const rows = Array.from(list.contentItem.children);
            mouseDoubleClickSequence(rows.find(r => r.objectName === name && r.visible && !r.pooled), 40, 20);
        }
        tryVerify(() => test.find_editor() !== null, 1000, "the editor opens");
        test.editor = test.find_editor();
    }

    // What the editor received: its draft, read through the harness as a value of this engine (the
    // editor's untyped property holds a script value of the window's engine), as a plain object, checked
    // against the fields the editor copied from it.
    function check_draft(expected: var) {
        const draft = JSON.parse(JSON.stringify(Harness.value(test.editor, "draft")));
        compare(Object.keys(draft).sort().join(" "),
                "anchor convertible description due due_early goal_id has_due id offset open recurring repeat "
                + "title variants weekdays");
        for (const key of Object.keys(expected))
            compare(JSON.stringify(draft[key]), JSON.stringify(expected[key]), key);
        for (const key of ["title", "description", "goal_id", "anchor", "offset", "due", "has_due", "due_early",
                           "repeat", "weekdays", "recurring"])
            compare(test.editor[key], expected[key], "the editor's " + key);
        let variants = [];
        for (let i = 0; i < Store.variants.count; ++i)
            variants.push(Store.variants.get(i));
        compare(JSON.stringify(variants), JSON.stringify(expected.variants), "the variants being edited");
    }

    function close_editor() {
        test.window.close_layer("drafting");
        tryVerify(() => test.find_editor() === null, 1000, "the editor closed");
        test.editor = null;
    }

    // Today (Monday): "A" done, "B" with a description and due in three days, "C"; "L" tomorrow and
    // "W" on Wednesday. Task drafts carry the day the task is shown on and that day's weekday bit.
    function test_editor_drafts_data() {
        return [
            { tag: "Edit chip, open task", how: "chip", day: 0, row: 1, title: "B", description: "- [ ] call back",
              anchor: 0, offset: 0, due: 3, has_due: true, due_early: true, weekdays: 1, open: true },
            { tag: "Return, done task", how: "return", day: 0, row: 0, title: "A", description: "", anchor: 0,
              offset: 0, due: 0, has_due: false, due_early: false, weekdays: 1, open: false },
            { tag: "double click, two days ahead", how: "double click", day: 2, row: 0, title: "W",
              description: "", anchor: 2, offset: 2, due: 0, has_due: false, due_early: false, weekdays: 4,
              open: true },
            { tag: "double click, planned day tomorrow", how: "planned", day: 1, row: 0, title: "L",
              description: "", anchor: 1, offset: 1, due: 0, has_due: false, due_early: false, weekdays: 2,
              open: true }
        ];
    }

    function test_editor_drafts(data) {
        const a = test.add("A", 0);
        test.new_task("B", "- [ ] call back");
        let due = Store.date(3);
        test.draft.due = due;
        test.draft.has_due = true;
        test.draft.due_early = true;
        Store.add(test.draft, 0, false);
        test.add("C", 0);
        Store.complete(a, 480, 540);
        test.add("L", 1);
        test.add("W", 2);
        if (data.how !== "planned")
            test.today.show(data.day);
        const task = data.how === "planned" ? Store.planned.get(0).tasks[data.row] : Store.tasks.get(data.row);
        compare(task.title, data.title);
        test.open_editor(data.how, data.row, data.day);
        test.check_draft({
            id: task.id, title: data.title, description: data.description, goal_id: Store.goals.get(0).id,
            variants: [], anchor: data.anchor, offset: data.offset, due: data.due, has_due: data.has_due,
            due_early: data.due_early, repeat: 0, weekdays: data.weekdays, recurring: false, open: data.open,
            convertible: true
        });
        test.close_editor();
    }

    // A routine's preview on a later day is edited as its routine; a routine's stored task as a task
    // that cannot become a routine.
    function test_editor_drafts_of_routines() {
        const goal = Store.goals.get(0).id;
        Store.routine_draft(["Push", "Pull"]);
        // Monthly on the 16th, from this Wednesday.
        Store.routine_save("", "Lift", 3, 0, 2, goal);
        Store.routine_draft([]);
        // Weekly on Monday: today's task is stored.
        Store.routine_save("", "Stretch", 0, 1, 0, goal);
        Harness.refresh();
        test.today.show(2);
        const preview = Store.tasks.get(0);
        verify(preview.preview);
        const lift = preview.routine_id;
        test.open_editor("double click", 0, 2);
        test.check_draft({
            id: lift, title: "Lift", description: "", goal_id: goal, variants: ["Push", "Pull"], anchor: 2,
            offset: 0, due: 0, has_due: false, due_early: false, repeat: 3, weekdays: 0, recurring: true,
            open: false, convertible: false
        });
        test.close_editor();

        test.today.show(0);
        const stored = Store.tasks.get(0);
        compare(stored.title, "Stretch");
        verify(!stored.preview);
        test.open_editor("return", 0, 0);
        test.check_draft({
            id: stored.id, title: "Stretch", description: "", goal_id: goal, variants: [], anchor: 0, offset: 0,
            due: 0, has_due: false, due_early: false, repeat: 0, weekdays: 1, recurring: false, open: true,
            convertible: false
        });
        test.close_editor();
        Store.routine_remove(lift);
        Store.routine_remove(stored.routine_id);
        test.clear_days();
    }

    // A long title is drawn as a bounded prefix, in the rows and on the Focus page alike; the editor gets the
    // whole stored title, of a task and of a routine's preview, and saves it whole.
    function test_long_titles_drawn_cut_and_edited_whole() {
        let title = "Call";
        while (title.length < 5000)
            title += " the supplier";
        Store.add(test.new_task(title), 0, false);
        const id = Store.tasks.get(0).id;
        const shown = title.slice(0, 1000) + "\u2026";
        compare(Store.tasks.get(0).title, shown);
        compare(Store.focus.title, shown);
        test.open_editor("return", 0, 0);
        compare(JSON.parse(JSON.stringify(Harness.value(test.editor, "draft"))).title, title);
        compare(test.editor.title, title);
        test.editor.save();
        tryVerify(() => test.find_editor() === null, 1000, "the editor closed");
        test.editor = null;
        compare(Store.whole_title(id), title, "stored whole");
        compare(Store.tasks.get(0).title, shown);

        // Weekly on Wednesday: its preview two days ahead.
        const routine_title = "Stretch" + title;
        Store.routine_save("", routine_title, 0, 4, 0, Store.goals.get(0).id);
        test.today.show(2);
        const preview = Store.tasks.get(0);
        verify(preview.preview);
        compare(preview.title, routine_title.slice(0, 1000) + "\u2026");
        test.open_editor("double click", 0, 2);
        compare(test.editor.title, routine_title);
        test.close_editor();
        Store.routine_remove(preview.routine_id);
    }

    // The page's own guards: nothing to edit without a row or on a past day.
    function test_edit_drafts() {
        test.seed_today();
        test.today.selected = 2;
        test.today.edit();
        verify(test.window.drafting);
        test.close_editor();
        test.today.selected = 9;
        test.today.edit();
        verify(!test.window.drafting, "no row selected");
        test.today.show(-1);
        test.today.selected = 0;
        test.today.edit();
        verify(!test.window.drafting, "no editing on a past day");
    }

    // A past day shows every row done and allows only the Today chip; a later day shows no "Next".
    function test_past_and_future_days() {
        test.seed_today();
        test.add("L", 2);
        Harness.set_now("2026-12-15T10:00");
        Harness.refresh();
        test.today.show(-1);
        // Open tasks move on to today; the completed one stays behind.
        compare(test.titles(), "A");
        compare(Store.done_count, Store.task_count);
        compare(test.row(0).is_done, true);
        compare(test.chips(), "today");
        test.today.selected = 0;
        test.today.remove();
        compare(Store.task_count, 1, "nothing deleted on a past day");
        compare(findChild(test.today, "today_header").past, true);

        test.today.show(1);
        compare(test.titles(), "L");
        verify(!test.row(0).is_next);
        compare(test.chips(), "today reorder edit delete");
        test.today.show(5);
        verify(findChild(test.today, "empty_state").active, "an empty day says so");
    }

    function test_header_names_data() {
        return [
            { tag: "English", language: 1, title: "Monday, 14 December", worked: "%1 worked" },
            { tag: "German", language: 2, title: "Montag, 14. Dezember", worked: "%1 gearbeitet" }
        ];
    }

    function test_header_names(data) {
        test.seed_today();
        Preferences.language = data.language;
        Preferences.save();
        const header = findChild(test.today, "today_header");
        tryCompare(header, "title", data.title);
        compare(test.today.summary, data.worked.arg(Names.duration(Store.worked)));
    }

    function test_day_picker() {
        test.seed_today();
        mouseClick(findChild(test.today, "today_header"), 20, 10);
        verify(test.today.picking);
        const picker = findChild(test.today, "day_picker");
        verify(picker.item !== null);
        keyClick(Qt.Key_Escape);
        verify(!test.today.picking);
        compare(Store.shown_day.offset, 0);
        verify(test.today.activeFocus);
        test.today.picking = true;
        mouseClick(test.today, test.today.width - 100, test.today.height - 100);
        verify(!test.today.picking, "a click beside the calendar closes it");
    }

    // A current row taller than the list keeps its top in view: it never scrolls on to the end of its
    // description.
    function test_tall_row_shows_its_top() {
        let text = "";
        for (let i = 0; i < 300; ++i)
            text += "- [ ] step " + i + "\n";
        test.add("B", 0);
        Store.add(test.new_task("Long", text), 0, false);
        compare(test.titles(), "BLong");
        test.today.selected = 1;
        const long_row = test.row(1);
        verify(long_row.height > findChild(test.today, "today_list").height);
        // As the list asks it again when the row moves.
        long_row.reveal();
        compare(test.today.viewport_y, 0, "its top is in view: nothing moves");
        test.today.selected = 0;
        compare(test.today.viewport_y, 0);
        test.today.set_viewport(-test.today.max_scroll);
        test.today.selected = 1;
        tryVerify(() => Math.abs(test.today.viewport_y + long_row.y - findChild(test.today, "today_list").originY) < 0.5,
                  1000, "scrolled back up to its top");
    }

    // One layer of description rows: a click on a box ticks it and leaves the selection; a click on the text
    // selects the row and a drag from the text moves it.
    function test_description_ticks_and_drags() {
        test.add("A", 0);
        Store.add(test.new_task("B", "- [ ] one\n- [ ] two"), 0, false);
        let item = test.row(1);
        const view = findChild(item, "description");
        verify(view.show_checkboxes && view.show_text);
        const at = view.mapToItem(item, 0, 0);
        mouseClick(item, at.x + 7, at.y + 9);
        compare(Store.tasks.get(1).description, "- [x] one\n- [ ] two");
        verify(Harness.value(view, "blocks").get(0).checked, "the row shows the tick");
        compare(test.today.selected, 0);
        item = test.row(1);
        mouseMove(item, at.x + 60, at.y + 9);
        verify(findChild(item, "hover").hovered, "the card shows the pointer over its text");
        mouseClick(item, at.x + 60, at.y + 9);
        compare(test.today.selected, 1);
        mousePress(item, at.x + 60, at.y + 9);
        for (let i = 1; i <= 6; ++i)
            mouseMove(item, at.x + 60, at.y + 9 - 10 * i, -1, Qt.LeftButton);
        compare(test.today.dragged, 1);
        mouseRelease(item, at.x + 60, at.y - 51);
        compare(test.titles(), "BA");
    }

    function test_scroll_thumb() {
        for (let i = 0; i < 14; ++i)
            test.add("T" + i, 0);
        tryVerify(() => test.today.max_scroll > 0, 1000, "the rows overflow the list area");
        const thumb = findChild(test.today, "scroll_thumb");
        verify(thumb.active);
        test.today.selected = 13;
        tryCompare(test.today, "viewport_y", -test.today.max_scroll, 1000, "the selected last row is revealed");
        test.today.selected = 0;
        tryCompare(test.today, "viewport_y", 0);
    }

    // A list area no taller than the thumb leaves it no travel: nothing divides by zero.
    function test_thumb_on_short_area_data() {
        return [
            { tag: "area 24", area: 24, content: 100 },
            { tag: "area 10", area: 10, content: 30 },
            { tag: "area 0", area: 0, content: 10 }
        ];
    }

    function test_thumb_on_short_area(data) {
        let scrolled = [];
        const thumb = createTemporaryObject(thumb_component, test, {
            area_height: data.area,
            content_height: data.content,
            max_scroll: data.content - data.area,
            viewport_y: -(data.content - data.area) / 2
        });
        thumb.scroll.connect(v => scrolled.push(v));
        verify(!thumb.can_travel);
        verify(isFinite(thumb.children[0].y));
        mousePress(thumb, 3, 1);
        mouseMove(thumb, 3, 8);
        mouseRelease(thumb, 3, 8);
        compare(scrolled.length, 0);
    }
}
