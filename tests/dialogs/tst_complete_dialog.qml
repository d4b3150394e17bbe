import QtQuick
import QtTest
import Brindlow

// The complete dialog against the real core: the prefilled end, the validation of the time texts, and
// that it closes only once the core has stored the range.
TestCase {
    id: test

    property task draft

    name: "CompleteDialog"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Component {
        id: dialog

        CompleteDialog {
            width: 480
            height: implicitHeight
        }
    }

    SignalSpy {
        id: closed

        signalName: "close"
    }

    function init() {
        Harness.set_now("2026-12-14T10:30:45");
        Harness.restart();
        closed.clear();
    }

    // A goal and one open task today; answers the task's id.
    function add_task(title: string): string {
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        const id = Store.add(test.draft, 0, false);
        verify(id !== "");
        return id;
    }

    function make(id: string): var {
        const row = Store.index_of(id);
        const item = createTemporaryObject(dialog, test, { task: row >= 0 ? Store.tasks.get(row) : test.draft });
        verify(item);
        closed.target = item;
        return item;
    }

    function done(id: string): bool {
        const row = Store.index_of(id);
        return row >= 0 && Store.tasks.get(row).done === true;
    }

    function test_prefill_data() {
        return [
            { tag: "seconds dropped", now: "2026-12-14T10:30:45", to: "10:30" },
            { tag: "no leading zero", now: "2026-12-14T09:05:00", to: "9:05" },
            { tag: "midnight", now: "2026-12-14T00:00:30", to: "0:00" },
            // 10 + 20 / 60 is not exact in a float; the minute must not fall back to 10:19.
            { tag: "third of an hour", now: "2026-12-14T10:20:00", to: "10:20" },
            { tag: "last minute", now: "2026-12-14T23:59:59", to: "23:59" }
        ];
    }

    function test_prefill(data) {
        Harness.set_now(data.now);
        Harness.refresh();
        const item = test.make(test.add_task("Write"));
        compare(item.to_field.text, data.to);
        compare(item.from_field.text, "");
        verify(item.from_field.activeFocus);
        verify(!item.valid);
    }

    // Now 10:30:45, so the current minute is 10:30.
    function test_validation_data() {
        return [
            { tag: "range", from: "9:00", to: "10:30", valid: true },
            { tag: "blanks around", from: " 9:00 ", to: "10:00", valid: true },
            { tag: "leading zero", from: "09:00", to: "10:00", valid: true },
            { tag: "one-digit minutes", from: "9:0", to: "9:5", valid: true },
            { tag: "from empty", from: "", to: "10:30", valid: false },
            { tag: "equal", from: "10:00", to: "10:00", valid: false },
            { tag: "reversed", from: "10:00", to: "9:00", valid: false },
            { tag: "ends next minute", from: "9:00", to: "10:31", valid: false },
            { tag: "hours suffix", from: "9h", to: "10:00", valid: false },
            { tag: "minute 60", from: "9:60", to: "10:00", valid: false },
            { tag: "hour 25", from: "25:00", to: "10:00", valid: false },
            { tag: "dot", from: "9.30", to: "10:00", valid: false },
            { tag: "no colon", from: "930", to: "10:00", valid: false },
            { tag: "to unreadable", from: "9:00", to: "later", valid: false }
        ];
    }

    function test_validation(data) {
        const id = test.add_task("Write");
        const item = test.make(id);
        item.from_field.text = data.from;
        item.to_field.text = data.to;
        compare(item.valid, data.valid);
        tryCompare(findChild(item, "done"), "opacity", data.valid ? 1 : 0.5);
        keyClick(Qt.Key_Return);
        compare(closed.count, data.valid ? 1 : 0);
        compare(test.done(id), data.valid);
    }

    function test_end_ahead_becomes_valid_when_the_minute_arrives() {
        const item = test.make(test.add_task("Write"));
        item.from_field.text = "10:00";
        item.to_field.text = "10:31";
        verify(!item.valid);
        Harness.set_now("2026-12-14T10:31:00");
        Harness.refresh();
        verify(item.valid);
    }

    function test_stored_range() {
        const id = test.add_task("Write");
        const item = test.make(id);
        item.from_field.text = "9:00";
        mouseClick(findChild(item, "done"));
        compare(closed.count, 1);
        verify(test.done(id));
        compare(Store.tasks.get(Store.index_of(id)).minutes, 90);
    }

    // The core refuses a range this dialog thought valid: the dialog stays open and says why.
    function test_refused_data() {
        return [
            // Its clock has moved back since the last refresh: 10:30 is not reached there.
            { tag: "minute not reached", now: "2026-12-14T10:30:45", core: "2026-12-14T10:10:00",
              from: "10:00", to: "10:30" },
            // On the spring change 2:00 to 3:00 does not exist in Berlin.
            { tag: "daylight-saving gap", now: "2026-03-29T10:00:00", core: "",
              from: "2:30", to: "4:00" }
        ];
    }

    function test_refused(data) {
        Harness.set_now(data.now);
        Harness.refresh();
        const id = test.add_task("Write");
        const item = test.make(id);
        if (data.core !== "")
            Harness.set_now(data.core);
        item.from_field.text = data.from;
        item.to_field.text = data.to;
        verify(item.valid);
        // Called directly: a clock tick between key events would refresh the stale minute first.
        item.save();
        compare(closed.count, 0);
        verify(!test.done(id));
        verify(item.problem !== "");
        verify(findChild(item, "problem"));
        // Editing a field clears the reason.
        item.from_field.text = "10:05";
        compare(item.problem, "");
    }

    function test_keys() {
        const id = test.add_task("Write");
        const item = test.make(id);
        item.from_field.text = "9:00";
        // Plain Return with the focus on the dialog itself does nothing; Ctrl+Return saves.
        item.from_field.focus = false;
        item.forceActiveFocus();
        verify(!item.from_field.activeFocus);
        keyClick(Qt.Key_Return);
        compare(closed.count, 0);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(closed.count, 1);
        verify(test.done(id));
    }

    // Tab and Shift+Tab walk the fields and buttons and stay in the dialog; Done, dimmed while the range
    // cannot be saved, is passed by until it can act.
    function test_tab_order_data() {
        return [
            { tag: "From empty", from: "", order: ["from", "to", "cancel"] },
            { tag: "valid range", from: "9:00", order: ["from", "to", "cancel", "done"] }
        ];
    }

    function test_tab_order(data) {
        const item = test.make(test.add_task("Write"));
        item.from_field.text = data.from;
        const named = name => name === "from" ? item.from_field : name === "to" ? item.to_field
                                                                                  : findChild(item, name);
        compare(test.Window.activeFocusItem, item.from_field);
        for (const backwards of [false, true]) {
            const order = backwards ? [data.order[0]].concat(data.order.slice(1).reverse()) : data.order;
            for (let i = 1; i <= order.length; ++i) {
                keyClick(Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier);
                compare(test.Window.activeFocusItem, named(order[i % order.length]),
                        (backwards ? "back " : "") + "after " + order[i - 1]);
            }
        }
    }

    function test_escape_and_cancel() {
        const id = test.add_task("Write");
        const item = test.make(id);
        item.from_field.text = "9:00";
        item.to_field.forceActiveFocus();
        keyClick(Qt.Key_Escape);
        compare(closed.count, 1);
        mouseClick(findChild(item, "cancel"));
        compare(closed.count, 2);
        verify(!test.done(id));
    }
}
