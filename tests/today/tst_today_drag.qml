import QtQuick
import QtTest
import Brindlow

// Row drags one after another in one window of 47 tasks of several heights, as a user reorders a long day: drops at
// either edge of the list while it scrolls, drops after the list has scrolled up or down, plain drags, grabs away from
// a row's middle. For each drag, the drop line, the ghost and the landing agree with the row under the pointer, and a
// drop onto a row in full view leaves the list where it stands on every frame after it. The suite also runs scaled and
// on X servers under both renderers.
TestCase {
    id: test

    name: "TodayDrag"
    when: windowShown

    readonly property QtObject window: Harness.root()
    readonly property Item today: test.window.today
    readonly property Item list: findChild(test.today, "today_list")
    // A record written field by field: a copy held in a plain variable would drop the writes.
    property task draft

    SignalSpy {
        id: frames

        target: test.window
        signalName: "frameSwapped"
    }

    function initTestCase() {
        Harness.set_now("2026-12-14T10:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
    }

    function cleanup() {
        if (test.today.dragged >= 0)
            Harness.mouse(test.window.contentItem, "release", 1, 1);
        test.today.end_drag();
        Preferences.language = 1;
        Preferences.theme = 0;
        Preferences.save();
        while (Store.task_count > 0)
            Store.remove(Store.tasks.get(0).id);
    }

    // The live row of an index as it stands now: null when the list has not built it.
    function row_now(i: int): var {
        const rows = test.list.contentItem.children;
        for (let k = 0; k < rows.length; ++k) {
            if (rows[k].objectName === "task_row_" + i && rows[k].visible && !rows[k].pooled)
                return rows[k];
        }
        return null;
    }

    // Where a row stands in the window, or null.
    function place(i: int): var {
        const row = test.row_now(i);
        if (!row)
            return null;
        const top = row.mapToItem(null, 0, 0).y;
        return { top, bottom: top + row.height, height: row.height };
    }

    function area(): var {
        const top = test.list.mapToItem(null, 0, 0).y;
        return { top, bottom: top + test.list.height };
    }

    // Half a pixel is let pass: the list's guess at its length, from the rows it has built, may leave its end that
    // far beyond the reach of its scrolling.
    function in_full_view(i: int): bool {
        const at = test.place(i);
        const shown = test.area();
        return at !== null && at.top >= shown.top - 0.51 && at.bottom <= shown.bottom + 0.51;
    }

    // The open stored row under a pointer at window y: a gap between rows counts to the row on its side of its middle,
    // a pointer beyond an edge of the list to the row at that edge, and a done row or what follows the stored rows to
    // the nearest open stored row.
    function row_under(y: real): int {
        const shown = test.area();
        const at = Math.max(shown.top, Math.min(y, shown.bottom - 0.5));
        let found = Store.task_count - 1;
        for (let i = 0; i < Store.tasks.count; ++i) {
            const row = test.place(i);
            if (row && at >= row.top - 3 && at < row.bottom + 3) {
                found = i;
                break;
            }
        }
        return Math.max(Store.done_count, Math.min(found, Store.task_count - 1));
    }

    // The dragged row in full view, and the row it goes to away from the edges where a drag scrolls the list, by the
    // wheel as a user scrolls.
    function bring_into_view(from: int, onto: int) {
        const still = () => !test.list.moving && !isPolishScheduled(test.list);
        const rows = [{ row: from, margin: 0 }, { row: onto, margin: 45 }].filter(r => r.row >= 0);
        for (let turn = 0; turn < 300; ++turn) {
            tryVerify(still, 5000, "the list comes to rest");
            const shown = test.area();
            let first_built = 0;
            while (first_built < Store.tasks.count && !test.row_now(first_built))
                ++first_built;
            let step = 0;
            for (const r of rows) {
                const at = test.place(r.row);
                // Five notches at a time towards a row far away.
                const far = !at || at.bottom < shown.top - 200 || at.top > shown.bottom + 200 ? 5 : 1;
                if (!at)
                    step = r.row < first_built ? 120 * far : -120 * far;
                else if (at.top < shown.top + r.margin - 0.51)
                    step = 120 * far;
                else if (at.bottom > shown.bottom - r.margin + 0.51)
                    step = -120 * far;
                if (step !== 0)
                    break;
            }
            if (step === 0)
                return;
            mouseWheel(test.list, test.list.width / 2, test.list.height / 2, 0, step);
        }
        const named = onto >= 0 ? `rows ${from + 1} and ${onto + 1}` : `row ${from + 1}`;
        fail(`the wheel brought ${named} into view in no 300 turns`);
    }

    // The line as it should show for the drop row: in the gap above it when the task moves up, else below it, kept
    // inside the list area's end gaps; in the line's own coordinates.
    function line_place(row: int, above: bool): real {
        const line = findChild(test.today, "drop_line");
        const item = test.row_now(row);
        const y = item.mapToItem(line.parent, 0, 0).y + (above ? -4 : item.height + 2);
        return Math.max(-4, Math.min(y, test.list.height + 2));
    }

    // Whether the screen shows the line's ink down a column of the list clear of the rows' content, and only in the
    // line's own device rows: a check of what is drawn, as the screen of an X server holds it.
    function line_drawn(line: Item): bool {
        const shown = Harness.shown_column(test.list, 41);
        const ratio = shown.ratio;
        const ink = line.item.color;
        const top = line.mapToItem(null, 0, 0).y;
        const ghost = findChild(test.today, "drag_ghost").item;
        const ghost_top = ghost.mapToItem(null, 0, 0).y;
        // Where the ghost or its shadow lies over the line, the screen shows the ghost: nothing to read there.
        if (top + 2 > ghost_top - 14 && top < ghost_top + ghost.height + 24)
            return true;
        // The list area and the gaps at its two ends, where the line shows beyond the first and the last row.
        const shown_area = test.area();
        let inked = 0;
        for (let y = Math.ceil((shown_area.top - 4) * ratio); y < Math.floor((shown_area.bottom + 4) * ratio); ++y) {
            const pixel = Qt.color(shown.colors[y]);
            const near = Math.abs(pixel.r - ink.r) + Math.abs(pixel.g - ink.g) + Math.abs(pixel.b - ink.b) < 0.15;
            if (!near)
                continue;
            if (y < Math.floor((top - 0.5) * ratio) || y >= Math.ceil((top + 2.5) * ratio))
                return false;
            ++inked;
        }
        return inked > 0;
    }

    // The drags, in one window one after another. `from` is the dragged row, pressed at `grab` of its height. A drag
    // either goes to `onto` at `at` of its height (also beyond: a gap), or is held at an `edge` until the list has
    // scrolled `scroll` px ("end": until it stops at that end) and is then released there or moved over the middle
    // of a row: `then` "middle" is the row in the middle of the list area, a number that row. `lands` is the row the
    // case means.
    readonly property var drags: [
        { what: "row 3 dropped at the bottom edge while the list scrolls", from: 2, grab: 0.5, edge: "bottom",
          scroll: 300 },
        { what: "row 36 held at the top edge until the list is at its top, then over the middle of row 6", from: 35,
          grab: 0.5, edge: "top", scroll: "end", then: 5, lands: 5 },
        { what: "row 15 over the middle of row 13", from: 14, grab: 0.5, onto: 12, at: 0.5, lands: 12 },
        { what: "row 13, held near its top, over the foot of row 17", from: 12, grab: 0.08, onto: 16, at: 0.95,
          lands: 16 },
        { what: "row 20, held near its foot, over the top of row 18", from: 19, grab: 0.92, onto: 17, at: 0.05,
          lands: 17 },
        { what: "row 21 over the upper half of the gap below row 23", from: 20, grab: 0.5, onto: 22, at: "gap_upper",
          lands: 22 },
        { what: "row 21 over the lower half of the gap below row 23", from: 20, grab: 0.5, onto: 22, at: "gap_lower",
          lands: 23 },
        { what: "row 8 held at the bottom edge, then over the middle of the row in the list's middle", from: 7,
          grab: 0.5, edge: "bottom", scroll: 500, then: "middle" },
        { what: "row 40 held at the top edge, then over the middle of the row in the list's middle", from: 39,
          grab: 0.3, edge: "top", scroll: 500, then: "middle" },
        { what: "row 44 dropped at the top edge while the list scrolls", from: 43, grab: 0.5, edge: "top",
          scroll: 300 },
        { what: "row 10 held at the bottom edge until the list is at its end, then over the middle of the row in the "
                + "list's middle", from: 9, grab: 0.5, edge: "bottom", scroll: "end", then: "middle" },
        { what: "row 47 over the middle of row 44", from: 46, grab: 0.5, onto: 43, at: 0.5, lands: 43 }
    ]

    function test_drags_in_one_window_data() {
        return [
            { tag: "English, light", language: 1, theme: 1 },
            { tag: "German, dark", language: 2, theme: 2 }
        ];
    }

    function test_drags_in_one_window(data) {
        const w = test.window;
        w.visible = true;
        verify(Harness.resize(w, 1120, 760), "the window at its first size");
        w.requestActivate();
        tryVerify(() => w.active);
        w.tab = 0;
        Preferences.language = data.language;
        Preferences.theme = data.theme;
        Preferences.save();
        Store.show_day(0);
        const descriptions = ["", "", "- [ ] first step", "", "Some context\n- [ ] one\n- [x] two", ""];
        for (let i = 0; i < 47; ++i) {
            test.draft = Store.focus;
            test.draft.goal_id = Store.goals.get(0).id;
            test.draft.title = "T" + (i + 1);
            test.draft.description = descriptions[i % descriptions.length];
            test.draft.has_due = false;
            test.draft.due_early = false;
            Store.add(test.draft, 0, false);
        }
        compare(Store.task_count, 47);
        // A fresh day's list, at its top with the first row selected.
        test.today.selected = 0;
        test.today.set_viewport(0);
        w.focus_tab();
        tryVerify(() => test.today.max_scroll > 2000, 2000, "the rows overflow the list area by far");
        for (const drag of test.drags)
            test.run(drag);
    }

    // A task dragged down onto a row in full view while the list stands at its top, then back: the list stays at its
    // top on every frame after each drop, with no room above its first row, and the moved task stands where the row
    // it was dropped on stood; so the drag back lands where its pointer is. A list that fits its area, and one that
    // runs far past it.
    function test_drops_at_the_top_keep_the_list_there_data() {
        return [
            { tag: "8 rows, the list fits its area", rows: 8 },
            { tag: "47 rows, the list at its top", rows: 47 }
        ];
    }

    function test_drops_at_the_top_keep_the_list_there(data) {
        const w = test.window;
        w.visible = true;
        verify(Harness.resize(w, 1120, 760), "the window at its first size");
        w.requestActivate();
        tryVerify(() => w.active);
        w.tab = 0;
        Store.show_day(0);
        for (let i = 0; i < data.rows; ++i) {
            test.draft = Store.focus;
            test.draft.goal_id = Store.goals.get(0).id;
            test.draft.title = "T" + (i + 1);
            test.draft.description = "";
            test.draft.has_due = false;
            test.draft.due_early = false;
            Store.add(test.draft, 0, false);
        }
        compare(Store.task_count, data.rows);
        test.today.selected = 0;
        test.today.set_viewport(0);
        w.focus_tab();
        verify(waitForItemPolished(test.list), "the list laid out");
        const screen = w.contentItem;
        const x = Math.round(test.list.mapToItem(null, 60, 0).x);
        const shown = test.area();
        const titles = () => [0, 1, 2, 3, 4].map(i => Store.tasks.get(i).title).join(",");
        const before = titles();
        for (const [from, onto] of [[2, 4], [4, 2]]) {
            const where = `row ${from + 1} over row ${onto + 1}: `;
            const title = Store.tasks.get(from).title;
            const at = test.place(from);
            const landed = test.place(onto).top;
            const start = Math.round(at.top + at.height / 2);
            const y = Math.round(landed + at.height / 2);
            Harness.mouse(screen, "press", x, start);
            for (let i = 1; i <= 8; ++i)
                Harness.mouse(screen, "move", x, Math.round(start + (y - start) * i / 8));
            compare(test.today.drop_row, onto, where + "the drop row is the row under the pointer");
            Harness.mouse(screen, "release", x, y);
            compare(Store.tasks.get(onto).title, title, where + "the task landed on the row under the pointer");
            for (let frame = 0; frame < 4; ++frame) {
                frames.clear();
                test.window.update();
                frames.wait(2000);
                verify(waitForItemPolished(test.list), where + "the list laid out");
                const at_frame = `${where}frame ${frame}: `;
                fuzzyCompare(test.today.viewport_y, 0, 0.01, at_frame + "the list at its top");
                fuzzyCompare(test.place(0).top, shown.top, 0.01, at_frame + "the first row at the list's top");
                fuzzyCompare(test.place(onto).top, landed, 0.01, at_frame + "the moved task where the row stood");
            }
        }
        compare(titles(), before, "the drag back undid the first");
    }

    function run(drag: var) {
        const page = test.today;
        const screen = test.window.contentItem;
        const where = drag.what + ": ";
        test.bring_into_view(drag.from, drag.onto ?? -1);
        const from = test.place(drag.from);
        const title = Store.tasks.get(drag.from).title;
        const x = Math.round(test.list.mapToItem(null, 60, 0).x);
        const start = Math.round(from.top + from.height * drag.grab);
        Harness.mouse(screen, "press", x, start);
        const shown = test.area();
        let y;
        if (drag.edge !== undefined) {
            y = Math.round(drag.edge === "top" ? shown.top + 2 : shown.bottom - 2);
        } else {
            const onto = test.place(drag.onto);
            y = Math.round(drag.at === "gap_upper" ? onto.bottom + 1.5
                           : drag.at === "gap_lower" ? onto.bottom + 4.5 : onto.top + onto.height * drag.at);
        }
        for (let i = 1; i <= 8; ++i)
            Harness.mouse(screen, "move", x, Math.round(start + (y - start) * i / 8));
        compare(page.dragged, drag.from, where + "the drag started");
        if (drag.edge !== undefined) {
            const before = test.list.contentY;
            const top = drag.edge === "top";
            const at_end = () => top ? page.viewport_y > -0.5 : page.viewport_y + page.max_scroll < 0.5;
            tryVerify(() => drag.scroll === "end" ? at_end() : Math.abs(test.list.contentY - before) >= drag.scroll,
                      20000, where + "the list scrolled");
            if (drag.then !== undefined) {
                const middle = (shown.top + shown.bottom) / 2;
                const onto = drag.then === "middle" ? test.row_under(middle) : drag.then;
                const at = test.place(onto);
                verify(at !== null, where + "row " + onto + " shows");
                y = Math.round(at.top + at.height / 2);
                Harness.mouse(screen, "move", x, y);
                compare(page.scroll_speed, 0, where + "the pointer clear of the edges");
            }
        }
        // As a user sees it before letting go: the list laid out and drawn. A drop while the list scrolls is let go
        // of at once.
        const scrolling = page.scroll_speed !== 0;
        if (!scrolling) {
            verify(waitForItemPolished(test.list), where + "the list laid out");
            frames.clear();
            test.window.update();
            frames.wait(2000);
        }
        const target = test.row_under(y);
        if (drag.lands !== undefined)
            compare(target, drag.lands, where + "the case's row is under the pointer");
        compare(page.drop_row, target, where + "the drop row is the row under the pointer");
        const line = findChild(page, "drop_line");
        compare(line.active, target !== drag.from, where + "a line unless the task stays");
        if (target !== drag.from) {
            fuzzyCompare(line.y, test.line_place(target, target < drag.from), 0.01, where + "the line by the row");
            if (!scrolling)
                verify(test.line_drawn(line), where + "the screen shows the line there and nowhere else");
        }
        const ghost = findChild(page, "drag_ghost").item;
        fuzzyCompare(ghost.mapToItem(null, 0, page.grab_y).y, y, 0.01,
                     where + "the ghost keeps its grabbed point under the pointer");
        compare(ghost.number, drag.from + 1, where + "the ghost's number");
        // Where the moved task will stand: in the place of the row it is dropped on when it moves up, else in the gap
        // below it. The list stays where it stands unless that is out of view; then it scrolls as little as it takes.
        const onto = test.place(target);
        const landed = target < drag.from ? onto.top : onto.bottom + 6;
        // The row the moved task will stand right below, followed where it shows.
        const above_row = target > drag.from ? target : target - 1;
        const above = above_row >= 0 ? Store.tasks.get(above_row).title : "";
        const above_place = above_row >= 0 ? test.place(above_row) : null;
        const above_at = above_place && above_place.bottom > shown.top ? above_place : null;

        Harness.mouse(screen, "release", x, y);
        compare(page.dragged, -1, where + "the drag ended");
        compare(Store.tasks.get(target).title, title, where + "the task landed on the row under the pointer");
        compare(page.selected, target, where + "the moved task selected");
        // Frame after frame, with the list's and the rows' deferred steps run between them.
        for (let frame = 0; frame < 6; ++frame) {
            frames.clear();
            test.window.update();
            frames.wait(2000);
            verify(waitForItemPolished(test.list), where + "the list laid out");
            const at = `${where}frame ${frame}: `;
            verify(test.in_full_view(target), at + "the moved task in full view");
            const moved = test.place(target);
            const bottom = landed + moved.height;
            const scroll = landed < shown.top ? shown.top - landed : bottom > shown.bottom ? shown.bottom - bottom : 0;
            fuzzyCompare(moved.top, landed + scroll, 0.01, at + `the moved task where it landed, scrolled ${scroll}`);
            if (above_at !== null) {
                compare(Store.tasks.get(target - 1).title, above, at + "the row above the landing");
                const now = test.place(target - 1);
                verify(now !== null, at + "the row above the landing stays built");
                fuzzyCompare(now.top, above_at.top + scroll, 0.01, at + "the row above the landing moves only with it");
            }
        }
    }
}
