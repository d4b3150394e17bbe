import QtQuick
import QtQuick.Window
import QtTest
import Brindlow

// The Goals page and the goal editor on the real core. Both are built in the test's own engine:
// driving the window's page from here would cross engines.
TestCase {
    id: test

    name: "Goals"
    when: windowShown
    visible: true
    width: 900
    height: 700

    property var page: null
    property var edited: null
    property int edit_count: 0
    property int saved_count: 0
    property int close_count: 0

    Component {
        id: page_component

        GoalsView {
            width: 900
            height: 700
            onEdit_goal: goal => {
                test.edited = goal;
                test.edit_count += 1;
            }
        }
    }

    Component {
        id: editor_component

        GoalEditor {
            width: 560
            height: implicitHeight
            onSaved: test.saved_count += 1
            onClose: test.close_count += 1
        }
    }

    function init() {
        Harness.restart();
        test.edited = null;
        test.edit_count = 0;
        test.saved_count = 0;
        test.close_count = 0;
        test.page = createTemporaryObject(page_component, test);
        verify(test.page);
        test.page.forceActiveFocus();
    }

    function open_editor(goal) {
        const e = createTemporaryObject(editor_component, test, { goal: goal });
        verify(e);
        return e;
    }

    // A new goal as the page hands it to the editor.
    function new_record(): var {
        return { id: "", name: "", description: "", color: Store.palette.get(0), hours: 0, archived: false };
    }

    function add(name: string, archived: bool) {
        Store.goal_save("", name, "", Store.palette.get(0));
        if (archived)
            Store.goal_archive(Store.goals.get(Store.goal_count - 1).id);
    }

    function names(): string {
        const list = [];
        for (let i = 0; i < Store.goals.count; ++i)
            list.push(Store.goals.get(i).name);
        return list.join(",");
    }

    // Lets the page lay its rows out before the pointer goes near them.
    function settle() {
        waitForRendering(test.page);
        tryVerify(() => Store.goals.count < 2 || row(Store.goals.count - 1).y > 0);
    }

    function row(i: int) {
        return findChild(test.page, "goal_row_" + i);
    }

    function test_create_with_next_colour_data() {
        return [
            { tag: "first goal", active: 0, archived: 0, colour: 0 },
            { tag: "two active four archived", active: 2, archived: 4, colour: 0 },
            { tag: "five goals", active: 3, archived: 2, colour: 5 },
        ];
    }

    function test_create_with_next_colour(data) {
        for (let i = 0; i < data.active; ++i)
            add("A" + i, false);
        for (let i = 0; i < data.archived; ++i)
            add("Z" + i, true);
        test.page.new_goal();
        compare(test.edit_count, 1);
        compare(test.edited.id, "");
        verify(Qt.colorEqual(test.edited.color, Store.palette.get(data.colour)));
        const e = open_editor(test.edited);
        verify(Qt.colorEqual(e.color, Store.palette.get(data.colour)));
        verify(findChild(e, "goal_name").input.activeFocus);
        verify(!findChild(e, "goal_archive").visible, "no archive button for a new goal");
        keyClick("R");
        keyClick("u");
        keyClick("n");
        keyClick(Qt.Key_Return);
        compare(test.saved_count, 1);
        compare(test.close_count, 1);
        compare(Store.goals.count, data.active + data.archived + 1);
        compare(Store.goals.get(data.active).name, "Run", "a new goal ends the active ones");
    }

    function test_editor_guards() {
        const e = open_editor(test.new_record());
        verify(!e.can_save);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        mouseClick(findChild(e, "goal_save"));
        compare(Store.goals.count, 0, "an empty name saves nothing");
        compare(test.close_count, 0);
        // Ctrl+Return in the name field stores exactly one goal.
        keyClick("X");
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(test.saved_count, 1);
        compare(test.close_count, 1);
        compare(Store.goals.count, 1);
        compare(Store.goals.get(0).name, "X");
    }

    // A name of blanks is not empty: Save is enabled, and the core stores the name trimmed to nothing. The
    // nameless goal is then listed and opens like any other.
    function test_blank_name_saves() {
        const e = open_editor(test.new_record());
        keyClick(Qt.Key_Space);
        keyClick(Qt.Key_Space);
        verify(e.can_save);
        tryCompare(findChild(e, "goal_save"), "opacity", 1);
        keyClick(Qt.Key_Return);
        compare(test.saved_count, 1);
        compare(test.close_count, 1);
        compare(Store.goals.count, 1);
        compare(Store.goals.get(0).name, "");
        settle();
        verify(row(0), "the page shows the goal");
        test.page.edit();
        compare(test.edited.name, "");
        verify(!open_editor(test.edited).can_save, "a second editor starts from the empty name");
    }

    function test_escape_cancel_and_swatch() {
        add("Run", false);
        test.page.edit();
        compare(test.edited.name, "Run");
        let e = open_editor(test.edited);
        compare(findChild(e, "goal_name").text, "Run");
        keyClick("s");
        keyClick(Qt.Key_Escape, Qt.ShiftModifier);
        compare(test.close_count, 1);
        compare(test.saved_count, 0);
        compare(Store.goals.get(0).name, "Run");
        e.destroy();
        // Choose the third swatch and save: the colour is stored, the name stays.
        e = open_editor(Store.goals.get(0));
        const swatches = findChild(e, "goal_swatches");
        mouseClick(swatches.children[2]);
        verify(Qt.colorEqual(e.color, Store.palette.get(2)));
        compare(swatches.children[2].border.width, 2);
        compare(swatches.children[0].border.width, 0);
        mouseClick(findChild(e, "goal_save"));
        compare(test.saved_count, 1);
        verify(Qt.colorEqual(Store.goals.get(0).color, Store.palette.get(2)));
        compare(Store.goals.get(0).name, "Run");
    }

    // A long name is listed as a bounded prefix; the editor edits and saves it whole.
    function test_long_name_edited_whole() {
        let name = "Learn";
        while (name.length < 5000)
            name += " another language";
        add(name, false);
        const shown = Store.goals.get(0).name;
        compare(shown, name.slice(0, 1000) + "\u2026");
        const e = open_editor(Store.goals.get(0));
        compare(findChild(e, "goal_name").text, name);
        mouseClick(findChild(e, "goal_save"));
        compare(test.saved_count, 1);
        compare(Store.whole_title(Store.goals.get(0).id), name, "stored whole");
        compare(Store.goals.get(0).name, shown);
    }

    function hex_of(text: string): string {
        return Harness.sql("SELECT hex(?)", [text])[0];
    }

    // A save changes only what the user changed: a name left alone is stored again byte for byte, one longer
    // than a one-line field holds by default (40,000 characters) and one that is not UTF-8 (put straight into the
    // database, as another program may), and so is a description with blanks around it; an edited name is stored
    // whole however long.
    function test_save_changes_only_what_was_edited_data() {
        let lengthy = "Learn";
        while (lengthy.length < 40000)
            lengthy += " another language";
        return [
            { tag: "long name left, description edited", name: lengthy, edit: "goal_description" },
            { tag: "name not UTF-8 left, description edited", name: "Run", broken: "52756EFF20C328",
              edit: "goal_description" },
            { tag: "long name edited", name: lengthy, edit: "goal_name" },
            { tag: "description with blanks around left, name edited", name: "Run", description: "  Why it matters\n ",
              edit: "goal_name" }
        ];
    }

    function test_save_changes_only_what_was_edited(data) {
        failOnWarning(/Binding loop/);
        add(data.name, false);
        const id = Store.goals.get(0).id;
        const stored = () => Harness.sql("SELECT hex(name) FROM goals WHERE id = ?", [id])[0];
        if (data.broken)
            Harness.sql("UPDATE goals SET name = CAST(X'" + data.broken + "' AS TEXT) WHERE id = ?", [id]);
        if (data.description)
            Harness.sql("UPDATE goals SET description = ? WHERE id = ?", [data.description, id]);
        Harness.refresh();
        const name = stored();
        const e = open_editor(Store.goals.get(0));
        const field = findChild(e, data.edit).input;
        field.forceActiveFocus();
        keyClick(Qt.Key_End);
        keyClick(Qt.Key_X);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(test.saved_count, 1);
        const wanted = data.edit === "goal_name" ? test.hex_of(data.name + "x") : name;
        const after = stored();
        verify(after === wanted, "name: " + after.length / 2 + " bytes stored, " + wanted.length / 2 + " wanted");
        compare(Harness.sql("SELECT description FROM goals WHERE id = ?", [id])[0],
                data.edit === "goal_description" ? "x" : data.description ?? "");
    }

    // A goal whose stored description has this text, put straight into the database as sync or an older file
    // leaves it.
    function add_described(name: string, description: string): string {
        add(name, false);
        const id = Store.goals.get(Store.goals.count - 1).id;
        Harness.sql("UPDATE goals SET description = ? WHERE id = ?", [description, id]);
        Harness.refresh();
        return id;
    }

    // The description field shows each stored line break as a space and changes in the store only what was typed
    // or deleted: one Backspace removes a CR LF, and the line breaks and no-break spaces elsewhere keep their bytes.
    // A pasted line break is stored as pasted and shows as a space too. Undo and redo ("undo", "redo") give back the
    // stored text of the state they return to.
    function test_description_line_breaks_data() {
        const crlf = "line1\r\nline2\u00a0end";
        return [
            { tag: "CR LF removed by one Backspace", stored: crlf, cursor: 6, keys: [Qt.Key_Backspace],
              shown: "line1line2\u00a0end", after: "line1line2\u00a0end" },
            { tag: "CR LF removed by one Delete", stored: crlf, cursor: 5, keys: [Qt.Key_Delete],
              shown: "line1line2\u00a0end", after: "line1line2\u00a0end" },
            { tag: "typed at the end", stored: crlf, cursor: 15, keys: [Qt.Key_X],
              shown: "line1 line2\u00a0endx", after: "line1\r\nline2\u00a0endx" },
            { tag: "a space typed before the line break", stored: crlf, cursor: 5, keys: [Qt.Key_Space],
              shown: "line1  line2\u00a0end", after: "line1 \r\nline2\u00a0end" },
            { tag: "a selection across the line break replaced", stored: crlf, select: [3, 8], keys: [Qt.Key_Z],
              shown: "linzne2\u00a0end", after: "linzne2\u00a0end" },
            { tag: "lone LF removed", stored: "alpha\nbeta", cursor: 6, keys: [Qt.Key_Backspace],
              shown: "alphabeta", after: "alphabeta" },
            { tag: "lone LF kept", stored: "alpha\nbeta", cursor: 0, keys: [Qt.Key_A],
              shown: "aalpha beta", after: "aalpha\nbeta" },
            { tag: "lone CR removed", stored: "alpha\rbeta", cursor: 6, keys: [Qt.Key_Backspace],
              shown: "alphabeta", after: "alphabeta" },
            { tag: "lone CR kept", stored: "alpha\rbeta", cursor: 9, keys: [Qt.Key_Backspace],
              shown: "alpha bea", after: "alpha\rbea" },
            { tag: "CR LF pasted", stored: "alpha\u2029beta", cursor: 5, paste: "x\r\ny",
              shown: "alphax y beta", after: "alphax\r\ny\u2029beta", cursor_after: 8 },
            { tag: "CR LF removed, undone", stored: crlf, cursor: 6, keys: [Qt.Key_Backspace, "undo"],
              shown: "line1 line2\u00a0end", after: crlf },
            { tag: "CR LF removed, undone, redone", stored: crlf, cursor: 6, keys: [Qt.Key_Backspace, "undo", "redo"],
              shown: "line1line2\u00a0end", after: "line1line2\u00a0end" },
            { tag: "a selection across the line break replaced, undone", stored: crlf, select: [3, 8],
              keys: [Qt.Key_Z, "undo"], shown: "line1 line2\u00a0end", after: crlf },
            { tag: "typed, the line break deleted, both undone, one redone", stored: crlf, cursor: 5,
              keys: [Qt.Key_X, Qt.Key_Delete, "undo", "undo", "redo"], shown: "line1x line2\u00a0end",
              after: "line1x\r\nline2\u00a0end" },
            { tag: "lone CR removed, undone", stored: "alpha\rbeta", cursor: 6, keys: [Qt.Key_Backspace, "undo"],
              shown: "alpha beta", after: "alpha\rbeta" }
        ];
    }

    function test_description_line_breaks(data) {
        const id = test.add_described("Run", data.stored);
        const name = Harness.sql("SELECT hex(name) FROM goals WHERE id = ?", [id])[0];
        const e = open_editor(Store.goals.get(0));
        const field = findChild(e, "goal_description");
        compare(field.input.text, data.stored.replace(/\r\n|[\r\n\u2029]/g, " "), "each line break a space");
        field.input.forceActiveFocus();
        if (data.select)
            field.input.select(data.select[0], data.select[1]);
        else
            field.input.cursorPosition = data.cursor;
        if (data.paste)
            field.input.insert(data.cursor, data.paste);
        for (const key of data.keys ?? []) {
            if (key === "undo" || key === "redo")
                keySequence(key === "undo" ? StandardKey.Undo : StandardKey.Redo);
            else
                keyClick(key);
        }
        compare(field.input.text, data.shown);
        if (data.cursor_after !== undefined)
            compare(field.input.cursorPosition, data.cursor_after);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(test.saved_count, 1);
        compare(Harness.sql("SELECT hex(description) FROM goals WHERE id = ?", [id])[0], test.hex_of(data.after));
        compare(Harness.sql("SELECT hex(name) FROM goals WHERE id = ?", [id])[0], name);
    }

    // A description with line breaks lies on one line below the name, each break a space, the two centred in the
    // row; it is elided only where it is wider than its column. A name with a line break keeps to one line alike.
    function test_row_description_on_one_line_data() {
        let lengthy = "";
        while (lengthy.length < 400)
            lengthy += "A longer line\r\nand the next ";
        return [
            { tag: "CR LF and no-break space", description: "line1\r\nline2\u00a0end",
              shown: "line1 line2\u00a0end", elided: false },
            { tag: "LF, in the name too", name: "Half\nmarathon", description: "alpha\nbeta", shown: "alpha beta",
              elided: false },
            { tag: "CR and separators", description: "a\rb\u2028c\u2029d", shown: "a b c d", elided: false },
            { tag: "wider than the column", description: lengthy, shown: lengthy.replace(/\r\n/g, " "), elided: true }
        ];
    }

    function test_row_description_on_one_line(data) {
        test.add_described(data.name ?? "Run", data.description);
        settle();
        const r = row(0);
        const name = findChild(r, "row_name");
        const description = findChild(r, "row_description");
        compare(name.text, (data.name ?? "Run").replace("\n", " "));
        compare(name.lineCount, 1);
        compare(description.text, data.shown);
        verify(description.visible);
        compare(description.lineCount, 1);
        compare(description.truncated, data.elided);
        if (!data.elided)
            compare(description.contentWidth, description.implicitWidth, "shown whole");
        verify(description.width > 0 && description.height > 0);
        const top = name.mapToItem(r, 0, 0).y;
        const bottom = description.mapToItem(r, 0, description.height).y;
        verify(top > 0 && bottom < 54, "inside the row: " + top + ", " + bottom);
        verify(Math.abs(top - (54 - bottom)) <= 1, "centred: " + top + ", " + bottom);
    }

    // Tab and Shift+Tab walk every control in reading order, never leave the editor and show a ring on
    // each control that is not a text field; Space picks the focused colour, Return presses a button.
    function test_tab_order() {
        add("Run", false);
        const e = open_editor(Store.goals.get(0));
        const swatches = findChild(e, "goal_swatches");
        const order = [findChild(e, "goal_name").input, findChild(e, "goal_description").input];
        for (let i = 0; i < 6; ++i)
            order.push(swatches.children[i]);
        order.push(findChild(e, "goal_archive"), findChild(e, "goal_cancel"), findChild(e, "goal_save"));
        compare(test.Window.activeFocusItem, order[0]);
        for (const backwards of [false, true]) {
            const steps = backwards ? [order[0]].concat(order.slice(1).reverse()) : order;
            for (let i = 1; i <= steps.length; ++i) {
                keyClick(Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier);
                const item = steps[i % steps.length];
                compare(test.Window.activeFocusItem, item, (backwards ? "back " : "") + i);
                const ring = findChild(item, "focus_ring");
                verify(order.indexOf(item) < 2 || (ring && ring.visible), "ring " + i);
            }
        }
        keyClick(Qt.Key_Tab);
        keyClick("x");
        compare(findChild(e, "goal_description").text, "x");
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Space);
        verify(Qt.colorEqual(e.color, Store.palette.get(1)));
        for (let i = 0; i < 7; ++i)
            keyClick(Qt.Key_Tab);
        compare(test.Window.activeFocusItem, findChild(e, "goal_save"));
        keyClick(Qt.Key_Return);
        compare(test.saved_count, 1);
        compare(Store.goals.get(0).description, "x");
        verify(Qt.colorEqual(Store.goals.get(0).color, Store.palette.get(1)));
    }

    // Save cannot act while the name is empty: Tab and Shift+Tab pass it by, and reach it once a name is typed.
    function test_tab_skips_save_without_a_name() {
        add("Run", false);
        const e = open_editor(Store.goals.get(0));
        const name = findChild(e, "goal_name");
        name.input.text = "";
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        compare(test.Window.activeFocusItem, findChild(e, "goal_cancel"));
        keyClick(Qt.Key_Tab);
        compare(test.Window.activeFocusItem, name.input);
        keyClick("W");
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        compare(test.Window.activeFocusItem, findChild(e, "goal_save"));
    }

    function test_archive_and_restore() {
        add("A", false);
        add("B", false);
        test.page.selected = 0;
        mouseClick(findChild(test.page, "goals_archive"));
        compare(names(), "B,A");
        verify(Store.goals.get(1).archived);
        compare(test.page.selected, 0, "the row keeps its number");
        // Restore from the editor, which drops unsaved edits.
        test.page.selected = 1;
        compare(findChild(test.page, "goals_archive").label, "Restore");
        const e = open_editor(Store.goals.get(1));
        const button = findChild(e, "goal_archive");
        compare(button.text, "Restore");
        keyClick("x");
        mouseClick(button);
        compare(test.close_count, 1);
        compare(test.saved_count, 0);
        compare(names(), "B,A");
        verify(!Store.goals.get(1).archived);
        compare(Store.goal_count, 2);
    }

    function test_reorder_by_drag_data() {
        return [
            { tag: "short drag stays", from: 0, dy: 30, order: "A,B,C,Z,Y", selected: 0 },
            { tag: "half a row moves one", from: 0, dy: 31, order: "B,A,C,Z,Y", selected: 1 },
            { tag: "one and a half rows move two", from: 0, dy: 93, order: "B,C,A,Z,Y", selected: 2 },
            { tag: "active stops at last active", from: 1, dy: 400, order: "A,C,B,Z,Y", selected: 2 },
            { tag: "archived stops at first archived", from: 4, dy: -400, order: "A,B,C,Y,Z", selected: 3 },
        ];
    }

    function test_reorder_by_drag(data) {
        for (const n of ["A", "B", "C"])
            add(n, false);
        add("Z", true);
        add("Y", true);
        settle();
        const r = row(data.from);
        verify(r);
        mousePress(r, 50, 20);
        for (let step = 1; step <= 10; ++step)
            mouseMove(r, 50, 20 + data.dy * step / 10);
        compare(test.page.dragged, data.from);
        verify(findChild(test.page, "goals_ghost").item !== null);
        mouseRelease(r, 50, 20 + data.dy);
        compare(names(), data.order);
        compare(test.page.selected, data.selected);
        compare(test.page.dragged, -1);
        compare(test.edit_count, 0, "a drag opens no editor");
        verify(test.page.activeFocus);
    }

    function test_click_selects_and_edits() {
        add("A", false);
        add("B", false);
        settle();
        mouseClick(row(1), 50, 20);
        compare(test.page.selected, 1);
        compare(test.edit_count, 1);
        compare(test.edited.name, "B");
    }

    // A drag whose grab is taken away ends without a drop: the order stays as it was, though the
    // pointer stood two rows further down, and the held pointer's rest is ignored.
    function test_cancelled_drag() {
        for (const n of ["A", "B", "C"])
            add(n, false);
        settle();
        const r = row(0);
        mousePress(r, 50, 20);
        for (let step = 1; step <= 10; ++step)
            mouseMove(r, 50, 20 + step * 13);
        compare(test.page.dragged, 0);
        compare(test.page.target, 2);
        // Hiding the area takes its grab away, as a popup or the system would.
        const touch = findChild(r, "goal_touch");
        touch.visible = false;
        touch.visible = true;
        compare(test.page.dragged, -1);
        verify(findChild(test.page, "goals_ghost").item === null);
        compare(names(), "A,B,C");
        // Moves and the release of the pointer that is still held start or drop nothing.
        mouseMove(r, 50, 20 + 140);
        compare(test.page.dragged, -1);
        mouseRelease(r, 50, 20 + 140);
        compare(names(), "A,B,C");
        compare(test.page.selected, 0);
        compare(test.edit_count, 0);
        // The next drag works as usual.
        mousePress(r, 50, 20);
        for (let step = 1; step <= 10; ++step)
            mouseMove(r, 50, 20 + step * 7);
        compare(test.page.dragged, 0);
        mouseRelease(r, 50, 20 + 70);
        compare(names(), "B,A,C");
        compare(test.page.selected, 1);
    }

    // Only the release ends a drag: Escape, with the page holding the keys, leaves it under way, and
    // the release then drops at the target.
    function test_escape_leaves_the_drag() {
        for (const n of ["A", "B", "C"])
            add(n, false);
        settle();
        const r = row(0);
        test.page.forceActiveFocus();
        mousePress(r, 50, 20);
        for (let step = 1; step <= 10; ++step)
            mouseMove(r, 50, 20 + step * 13);
        compare(test.page.dragged, 0);
        compare(test.page.target, 2);
        verify(test.page.activeFocus);
        keyClick(Qt.Key_Escape);
        compare(test.page.dragged, 0, "Escape leaves the drag under way");
        verify(findChild(test.page, "goals_ghost").item !== null, "the ghost stays");
        compare(names(), "A,B,C");
        mouseRelease(r, 50, 20 + 130);
        compare(test.page.dragged, -1);
        compare(names(), "B,C,A");
        compare(test.page.selected, 2);
        compare(test.edit_count, 0, "the drag opens no editor");
        verify(test.page.activeFocus);
    }

    function test_edit_and_archive_past_the_end() {
        test.page.edit();
        compare(test.edited.id, "", "with no goal Edit starts a new one");
        add("A", false);
        test.page.selected = 3;
        test.edit_count = 0;
        test.page.edit();
        test.page.archive();
        compare(test.edit_count, 0);
        verify(!Store.goals.get(0).archived);
        compare(findChild(test.page, "goals_archive").label, "Archive");
    }

    function test_selection_follows_goal_by_id() {
        add("A", false);
        add("B", false);
        add("C", false);
        test.page.selected = 2;
        Store.goal_move(2, 0);
        compare(names(), "C,A,B");
        compare(test.page.selected, 0);
    }

    function test_page_scrolls() {
        for (let i = 0; i < 14; ++i)
            add("G" + i, false);
        settle();
        const flick = findChild(test.page, "goals_flick");
        verify(flick.contentHeight > flick.height);
        test.page.selected = 13;
        tryVerify(() => flick.contentY > 0, 1000, "the last goal is brought into view");
        verify(row(13).mapToItem(flick, 0, 0).y + 54 <= flick.height);
    }

    // The page holds every goal's row at once, and each frame draws only the rows it shows: at the top, with a row cut
    // by the top edge, further down and at the bottom, every row that the page leaves a part of is drawn and none
    // other.
    function test_only_the_rows_in_view_are_drawn_data() {
        return [
            { tag: "top", top: () => 0 },
            { tag: "row cut by the top", top: () => row(10).mapToItem(findChild(test.page, "goals_flick").contentItem,
                                                                      0, 27).y },
            { tag: "middle", top: flick => (flick.contentHeight - flick.height) / 2 },
            { tag: "bottom", top: flick => flick.contentHeight - flick.height },
        ];
    }

    function test_only_the_rows_in_view_are_drawn(data) {
        for (let i = 0; i < 40; ++i)
            add("G" + i, i % 7 === 6);
        settle();
        const flick = findChild(test.page, "goals_flick");
        verify(flick.contentHeight > 2 * flick.height, "the page is longer than two views");
        flick.contentY = data.top(flick);
        let drawn = 0;
        for (let i = 0; i < 40; ++i) {
            const r = row(i);
            const top = r.mapToItem(flick, 0, 0).y;
            const shown = top < flick.height && top + r.height > 0;
            compare((findChild(r, "goal_frame") as Item).visible, shown, i + " at " + top);
            compare((findChild(r, "row_name") as Item).visible, shown, i + " at " + top);
            drawn += shown ? 1 : 0;
        }
        verify(drawn > 0 && drawn < 40, drawn + " rows drawn");
    }
}
