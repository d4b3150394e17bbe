import QtQuick
import QtQuick.Window
import QtTest
import Brindlow

// The task editor against the real core on a fresh database each test.
TestCase {
    id: test

    name: "TaskEditor"
    when: windowShown
    visible: true
    width: 1000
    height: 900

    property var editor: null
    // A record written field by field: one read from another property would not keep the fields.
    property task record

    Component {
        id: editor_component

        TaskEditor {
            width: 880
            height: 860
        }
    }

    SignalSpy {
        id: close_spy
        signalName: "close"
    }

    function init() {
        Harness.restart();
        Preferences.week_start = 0;
    }

    // The editor goes before the next test restarts the core under it.
    function cleanup() {
        if (test.editor)
            test.editor.destroy();
        test.editor = null;
        wait(0);
        if (Preferences.language !== 0) {
            Preferences.language = 0;
            Preferences.save();
        }
        // The Today page reads routines while the core restarts; it must have none left then.
        for (const routine of test.routines())
            Store.routine_remove(routine.id);
        Store.show_day(0);
        while (Store.tasks.count > 0) {
            const before = Store.tasks.count;
            Store.remove(Store.tasks.get(0).id);
            if (Store.tasks.count === before)
                break;
        }
    }

    function add_goal(name: string): string {
        Store.goal_save("", name, "", "#8c9a7c");
        return Store.goals.get(Store.goals.count - 1).id;
    }

    // A draft as the Today view hands it over; fields given override the defaults.
    function draft(fields: var): var {
        let d = { id: "", title: "", description: "", goal_id: "", variants: [], anchor: 0, offset: 0, due: 0,
                  repeat: 0, weekdays: 0, has_due: false, due_early: false, recurring: false, open: true,
                  convertible: true };
        for (const key in fields)
            d[key] = fields[key];
        return d;
    }

    function open_editor(fields: var): var {
        test.editor = editor_component.createObject(test, { draft: test.draft(fields) });
        verify(test.editor);
        close_spy.target = test.editor;
        close_spy.clear();
        // Positioners place their children when the frame is prepared.
        waitForRendering(test.editor);
        return test.editor;
    }

    // Clicks an element once the frame has placed it (positioners lay out when a frame is prepared).
    function click(item: var) {
        waitForRendering(test.editor);
        mouseClick(item);
    }

    function child(name: string): var {
        const item = findChild(test.editor, name);
        verify(item, "found " + name);
        return item;
    }

    // Tasks of a day as the core lists them (Store.tasks shows the shown day).
    function tasks_titles(): var {
        let titles = [];
        for (let i = 0; i < Store.tasks.count; ++i)
            titles.push(Store.tasks.get(i).title);
        return titles;
    }

    // Every routine in the plan, once each.
    function routines(): var {
        let found = {};
        let list = [];
        for (let i = 0; i < Store.days.count; ++i) {
            const row = Store.days.get(i).routines;
            for (let j = 0; j < row.length; ++j) {
                if (found[row[j].id])
                    continue;
                found[row[j].id] = true;
                list.push(row[j]);
            }
        }
        return list;
    }

    function type_text(text: string) {
        for (const c of text)
            keyClick(c);
    }

    function test_new_task_saved() {
        const goal = test.add_goal("Health");
        const e = test.open_editor({});
        compare(e.heading, "New task");
        compare(e.goal, 0);
        verify(!e.can_save);
        verify(e.wide);
        const field = test.child("title_field");
        verify(field.activeFocus);
        keyClick(Qt.Key_R);
        keyClick(Qt.Key_U);
        keyClick(Qt.Key_N);
        compare(e.title, "run");
        verify(e.can_save);
        keyClick(Qt.Key_Return);
        compare(close_spy.count, 1);
        compare(test.tasks_titles(), ["run"]);
        compare(Store.tasks.get(0).goal_id, goal);
    }

    // A title of blanks is a title: Save is enabled, the Store gets it as typed and the core stores it
    // trimmed. Return and Control+Return in the title each save exactly once.
    function test_title_rules_data() {
        return [
            { tag: "blanks, Return", title: "   ", modifiers: Qt.NoModifier, recurring: false, stored: "" },
            { tag: "a word in blanks, Control+Return", title: " x  ", modifiers: Qt.ControlModifier,
              recurring: false, stored: "x" },
            { tag: "routine of blanks", title: "  ", modifiers: Qt.NoModifier, recurring: true, stored: "" }
        ];
    }

    function test_title_rules(data) {
        test.add_goal("Health");
        const e = test.open_editor({ recurring: data.recurring, weekdays: 1, convertible: !data.recurring,
                                     open: !data.recurring });
        verify(!e.can_save);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 0, "an empty title saves nothing");
        test.type_text(data.title);
        compare(e.title, data.title);
        verify(e.can_save);
        tryCompare(test.child("save_button"), "opacity", 1);
        keyClick(Qt.Key_Return, data.modifiers);
        compare(close_spy.count, 1);
        e.save();
        if (data.recurring) {
            const list = test.routines();
            compare(list.length, 1, "one routine");
            compare(list[0].title, data.stored);
        } else {
            compare(e.record.title, data.title, "handed to the Store as typed");
            compare(test.tasks_titles(), [data.stored], "one task");
        }
    }

    function test_no_active_goal_cannot_save() {
        const e = test.open_editor({ title: "Run" });
        verify(!e.can_save);
        e.save();
        compare(close_spy.count, 0);
        compare(Store.task_count, 0);
        keyClick(Qt.Key_Escape);
        compare(close_spy.count, 1);
    }

    // An existing open task is edited and moved to the chosen day.
    function test_edit_moves_open_task() {
        const goal = test.add_goal("Health");
        const second = test.add_goal("Work");
        test.add_task_record("Run", goal);
        const id = Store.tasks.get(0).id;
        const e = test.open_editor({ id: id, title: "Run", goal_id: goal });
        compare(e.heading, "Task");
        compare(e.goal, 0);
        verify(test.child("delete_button").visible);
        test.click(test.child("goal_1"));
        compare(e.goal, 1);
        e.title = "Run far";
        e.offset = 2;
        test.child("save_button").clicked();
        compare(close_spy.count, 1);
        compare(Store.task_count, 0);
        Store.show_day(2);
        compare(test.tasks_titles(), ["Run far"]);
        compare(Store.tasks.get(0).goal_id, second);
    }

    function add_task_record(title: string, goal: string) {
        test.record.id = "";
        test.record.goal_id = goal;
        test.record.title = title;
        Store.add(test.record, 0, false);
    }

    // A typo fixed in yesterday's completed task leaves the task on yesterday.
    function test_completed_task_stays_on_its_day() {
        const goal = test.add_goal("Health");
        Harness.set_now("2026-12-13T10:00");
        test.add_task_record("Rnu", goal);
        const id = Store.tasks.get(0).id;
        Store.complete(id, 540, 600);
        Harness.set_now("2026-12-14T10:00");
        Harness.refresh();
        const e = test.open_editor({ id: id, title: "Rnu", goal_id: goal, offset: -1, open: false,
                                     convertible: false });
        verify(!e.day_column);
        verify(!e.wide);
        compare(findChild(e, "day_field"), null);
        e.title = "Run";
        e.save();
        Store.show_day(-1);
        compare(test.tasks_titles(), ["Run"]);
        Store.show_day(0);
        compare(test.tasks_titles(), []);
    }

    // The due option adds a due day on the task's day; the block sets "early" and removes it again.
    function test_due_day() {
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Tax", goal_id: goal, offset: 1 });
        const day = test.child("day_field");
        const due_option = test.child("due_option");
        compare(due_option.text, "Due day");
        compare(test.child("day_option").text, "Day: Tomorrow");
        test.click(due_option);
        verify(e.has_due);
        compare(e.due, 1);
        compare(due_option.text, "Due: Tomorrow");
        verify(day.picking_due);
        compare(test.child("due_calendar").minimum, 0);
        e.due = 3;
        test.click(test.child("early_switch").children[1]);
        verify(e.due_early);
        test.click(test.child("remove_due"));
        verify(!e.has_due);
        verify(!e.due_early);
        verify(!day.picking_due);
        compare(e.due, 3, "the due day keeps its last value");
        compare(due_option.text, "Due day");
        test.click(due_option);
        compare(e.due, 1, "a new due day starts on the task's day");
        // A due day far enough out that "a day early" does not pull the task to today.
        e.due = 4;
        test.click(test.child("early_switch").children[1]);
        e.save();
        Store.show_day(1);
        const task = Store.tasks.get(0);
        verify(task.has_due);
        verify(task.due_early);
        compare(task.due.offset, 4);
    }

    // A stored task switched to recurring becomes a routine and the task goes away.
    function test_task_to_routine() {
        const goal = test.add_goal("Health");
        test.add_task_record("Stretch", goal);
        const id = Store.tasks.get(0).id;
        const e = test.open_editor({ id: id, title: "Stretch", goal_id: goal, weekdays: 1 });
        verify(e.day_column);
        test.click(test.child("recurring_switch").children[1]);
        verify(e.recurring);
        compare(e.heading, "Recurring task");
        verify(!e.day_column, "weekly has no day column");
        tryVerify(() => findChild(e, "description_field") === null);
        verify(test.child("routine_section"));
        e.save();
        compare(Store.task_count, 0);
        const list = test.routines();
        compare(list.length, 1);
        compare(list[0].title, "Stretch");
        compare(list[0].repeat, 0);
        compare(list[0].weekdays, 1);
    }

    // Switching back restores the task form with what was typed; nothing was stored.
    function test_recurring_switch_back() {
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Read", goal_id: goal, description: "two pages" });
        const toggle = test.child("recurring_switch").children[1];
        test.click(toggle);
        compare(e.heading, "New recurring task");
        test.click(toggle);
        compare(e.heading, "New task");
        compare(test.child("description_field").text, "two pages");
        verify(test.child("day_field"));
        compare(test.routines().length, 0);
    }

    // Each repeat kind: the groups shown, the summary and the stored values.
    function test_repeat_kinds_data() {
        return [
            { tag: "daily", kind: 1, days: false, starts: false, column: false, summary: "Daily" },
            { tag: "weekly", kind: 0, days: true, starts: false, column: false, summary: "Weekly" },
            { tag: "two weeks", kind: 2, days: true, starts: true, column: false, summary: "Every two weeks" },
            { tag: "monthly", kind: 3, days: false, starts: false, column: true, summary: "Monthly on day 17" },
            { tag: "yearly", kind: 4, days: false, starts: false, column: true, summary: "" }
        ];
    }

    function test_repeat_kinds(data) {
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Swim", goal_id: goal, recurring: true, convertible: false,
                                     repeat: 0, weekdays: 4, anchor: 3 });
        compare(findChild(e, "recurring_switch"), null);
        test.click(test.child("repeat_" + data.kind));
        compare(e.repeat, data.kind);
        tryVerify(() => (findChild(e, "weekday_0") !== null) === data.days, 5000, "weekday_0");
        tryVerify(() => (findChild(e, "this_week") !== null) === data.starts, 5000, "this_week");
        compare(e.day_column, data.column);
        tryVerify(() => (findChild(e, "anchor_field") !== null) === data.column, 5000, "anchor_field");
        if (data.summary !== "" && data.column)
            compare(test.child("anchor_label").subtitle, data.summary);
        e.save();
        const list = test.routines();
        compare(list.length, 1);
        compare(list[0].repeat, data.kind);
        compare(list[0].weekdays, 4);
        if (data.summary !== "")
            compare(Names.repeats(list[0]), data.summary);
        if (data.column)
            compare(test.child("anchor_label").subtitle, Names.repeats(list[0]), "reads back the same");
        if (data.kind >= 3)
            compare(list[0].day.offset, 3);
        if (data.kind === 2)
            verify(Math.floor(list[0].day.offset / 7) % 2 === 0, "anchored in this week's parity");
    }

    function test_repeat_order() {
        test.add_goal("Health");
        const e = test.open_editor({ recurring: true, convertible: false });
        const first = test.child("repeat_1");
        const names = [];
        for (const kind of [1, 0, 2, 3, 4])
            names.push(test.child("repeat_" + kind).text);
        compare(names, ["Daily", "Weekly", "Every two weeks", "Monthly", "Yearly"]);
        verify(first.x < test.child("repeat_0").x);
    }

    // The anchor day picked in the embedded calendar is stored and read back.
    function test_anchor_picked_in_calendar() {
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Rent", goal_id: goal, recurring: true, convertible: false, repeat: 3 });
        const calendar = test.child("anchor_calendar");
        calendar.choose(-4);
        compare(e.anchor, -4, "days before today can be chosen");
        compare(test.child("anchor_label").subtitle, "Monthly on day 10");
        test.click(test.child("repeat_4"));
        const yearly = test.child("anchor_label").subtitle;
        verify(yearly.startsWith("Yearly on 10 Dec"), yearly);
        e.save();
        compare(Names.repeats(test.routines()[0]), yearly);
    }

    // Weekday chips toggle their bit and keep the last one.
    function test_weekday_chips_data() {
        return [
            { tag: "last day stays", start: 1, clicks: [0], mask: 1 },
            { tag: "add wednesday", start: 1, clicks: [2], mask: 5 },
            { tag: "remove monday", start: 1, clicks: [2, 0], mask: 4 },
            { tag: "no day then sunday", start: 0, clicks: [6], mask: 64 },
            { tag: "toggle twice", start: 3, clicks: [4, 4], mask: 3 }
        ];
    }

    function test_weekday_chips(data) {
        test.add_goal("Health");
        const e = test.open_editor({ title: "Gym", recurring: true, convertible: false, weekdays: data.start });
        for (const weekday of data.clicks)
            test.click(test.child("weekday_" + weekday));
        compare(e.weekdays, data.mask);
        for (let w = 0; w < 7; ++w)
            compare(test.child("weekday_" + w).selected, (data.mask & (1 << w)) !== 0);
    }

    function test_weekday_chips_follow_week_start() {
        test.add_goal("Health");
        Preferences.week_start = 1;
        Harness.refresh();
        const e = test.open_editor({ title: "Gym", recurring: true, convertible: false, weekdays: 1 });
        const sunday = test.child("weekday_6");
        const saturday = test.child("weekday_5");
        compare(sunday.text, "Sun");
        verify(sunday.x < test.child("weekday_0").x);
        verify(saturday.x > test.child("weekday_4").x);
        test.click(sunday);
        compare(e.weekdays, 65);
    }

    // A weekly or two-weekly routine with no weekday would stand in no plan row.
    function test_weekly_without_weekday_cannot_save() {
        test.add_goal("Health");
        const e = test.open_editor({ title: "Gym", recurring: true, convertible: false, repeat: 3, weekdays: 0 });
        verify(e.can_save);
        test.click(test.child("repeat_2"));
        verify(!e.can_save);
        e.save();
        compare(test.routines().length, 0);
        test.click(test.child("weekday_3"));
        verify(e.can_save);
    }

    // Without a weekday a line beside the Days row says why Save is dimmed, in the chosen language.
    function test_days_hint_data() {
        return [
            { tag: "English", language: 1, hint: "Choose at least one day to save the routine." },
            { tag: "German", language: 2, hint: "Wähle mindestens einen Tag, um die Aufgabe zu speichern." }
        ];
    }

    function test_days_hint(data) {
        test.add_goal("Health");
        Preferences.language = data.language;
        Preferences.save();
        const e = test.open_editor({ title: "Gym", recurring: true, convertible: false, repeat: 0, weekdays: 0 });
        const hint = test.child("days_hint");
        verify(hint.visible);
        compare(hint.text, data.hint);
        test.click(test.child("weekday_2"));
        verify(!hint.visible);
        verify(e.can_save);
    }

    // "This week" and "Next week" over the weekdays of today (Monday 14 December 2026 onwards).
    function test_start_week_data() {
        return [
            { tag: "monday anchor 3", now: "2026-12-14T10:00", anchor: 3, this_week: true },
            { tag: "friday anchor 3", now: "2026-12-18T10:00", anchor: 3, this_week: false },
            { tag: "sunday anchor 0", now: "2026-12-20T10:00", anchor: 0, this_week: true },
            { tag: "monday anchor -1", now: "2026-12-14T10:00", anchor: -1, this_week: false },
            { tag: "sunday anchor -1", now: "2026-12-20T10:00", anchor: -1, this_week: true },
            { tag: "wednesday anchor 7", now: "2026-12-16T10:00", anchor: 7, this_week: false },
            { tag: "saturday anchor 14", now: "2026-12-19T10:00", anchor: 14, this_week: true }
        ];
    }

    function test_start_week(data) {
        Harness.set_now(data.now);
        Harness.refresh();
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Long run", goal_id: goal, recurring: true, convertible: false,
                                     repeat: 2, weekdays: 64, anchor: data.anchor });
        compare(e.this_week, data.this_week);
        compare(test.child("this_week").selected, data.this_week);
        compare(test.child("next_week").selected, !data.this_week);
        test.click(test.child("next_week"));
        compare(e.anchor, 7);
        verify(!e.this_week);
        test.click(test.child("this_week"));
        compare(e.anchor, 0);
        verify(e.this_week);
        test.click(test.child("next_week"));
        e.save();
        compare(test.routines()[0].day.offset, 7, "stored seven days after today");
    }

    // Variants are added with the focus in the new row, edited in place, removed and renumbered.
    function test_variants() {
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Intervals", goal_id: goal, recurring: true, convertible: false,
                                     repeat: 1, variants: ["LT2"] });
        compare(Store.variants.count, 1);
        const add = test.child("add_variant");
        test.click(add);
        test.click(add);
        compare(Store.variants.count, 3);
        verify(!e.focus_new_variant);
        test.type_text("VO2");
        compare(Store.variants.get(2), "VO2");
        compare(Store.variants.get(1), "");
        // The second row's remove button: the rows after it move up and keep their text.
        const section = test.child("routine_section");
        const removes = test.all_named(section, "remove_variant");
        compare(removes.length, 3);
        test.click(removes[1]);
        compare(Store.variants.count, 2);
        tryCompare(test.all_named(section, "variant_number"), "length", 2);
        const numbers = test.all_named(section, "variant_number").map(t => t.text).sort();
        compare(numbers, ["1", "2"]);
        const fields = test.all_named(section, "variant_field").map(f => f.text).sort();
        compare(fields, ["LT2", "VO2"]);
        test.click(add);
        keyClick(Qt.Key_Return);
        compare(close_spy.count, 1, "Return in a variant saves");
        compare(test.routines()[0].variants, ["LT2", "VO2"]);
    }

    // A stored daily routine with these variants; its id. The Store's list is left empty, as at the start.
    function add_routine(title: string, goal: string, variants: var): string {
        Store.routine_draft(variants);
        Store.routine_save("", title, 1, 0, 0, goal);
        Store.routine_draft([]);
        return test.routines().find(r => r.title === title).id;
    }

    // The editor on a stored routine, as the Plan view opens it.
    function open_routine(id: string): var {
        const routine = test.routines().find(r => r.id === id);
        return test.open_editor({ id: id, title: routine.title, goal_id: routine.goal_id, variants: routine.variants,
                                  repeat: routine.repeat, weekdays: routine.weekdays, recurring: true, open: false,
                                  convertible: false });
    }

    // The variant rows as shown: index, number and text of each, in the order of their indexes.
    function variant_rows(): var {
        const fields = test.all_named(test.child("routine_section"), "variant_field");
        return fields.map(f => ({ index: f.parent.parent.index, text: f.text }))
                     .sort((a, b) => a.index - b.index);
    }

    // Every row shows its entry of the Store's list, one row for each.
    function verify_rows_show_the_list(when: string) {
        waitForRendering(test.editor);
        const rows = test.variant_rows();
        let entries = [];
        for (let i = 0; i < Store.variants.count; ++i)
            entries.push({ index: i, text: Store.variants.get(i) });
        compare(JSON.stringify(rows), JSON.stringify(entries), when);
    }

    function stored_variants(id: string): string {
        return Harness.sql("SELECT variants FROM routines WHERE id = ?", [id])[0];
    }

    // The editor opened on a routine after another one shows the second's variants, whichever way the first
    // was closed and whatever the counts; removing a row above others, adding one and typing keep every row on
    // its own entry, and what is saved is what was shown.
    function test_routine_after_another_data() {
        const a = ["A1", "A2", "A3"];
        const b = ["B1", "B2", "B3"];
        return [
            { tag: "first saved", first: a, close: "save", second: b, change: "type", row: 2,
              stored: "B1\nB2\nB3!" },
            { tag: "first cancelled", first: a, close: "cancel", second: b, change: "type", row: 2,
              stored: "B1\nB2\nB3!" },
            { tag: "first closed with Escape", first: a, close: "escape", second: b, change: "type", row: 2,
              stored: "B1\nB2\nB3!" },
            { tag: "first with fewer variants", first: ["A1"], close: "escape", second: b, change: "type", row: 2,
              stored: "B1\nB2\nB3!" },
            { tag: "first with more variants", first: ["A1", "A2", "A3", "A4"], close: "save", second: ["B1", "B2"],
              change: "type", row: 1, stored: "B1\nB2!" },
            { tag: "a variant above others removed", first: a, close: "escape", second: b, change: "remove", row: 0,
              stored: "B2\nB3!" },
            { tag: "a variant added", first: a, close: "escape", second: b, change: "add", row: 3,
              stored: "B1\nB2\nB3\n!" }
        ];
    }

    function test_routine_after_another(data) {
        const goal = test.add_goal("Health");
        const first = test.add_routine("First", goal, data.first);
        const second = test.add_routine("Second", goal, data.second);

        test.open_routine(first);
        test.verify_rows_show_the_list("the first opened");
        if (data.close === "save")
            keyClick(Qt.Key_Return, Qt.ControlModifier);
        else if (data.close === "cancel")
            test.click(test.child("cancel_button"));
        else
            keyClick(Qt.Key_Escape);
        compare(close_spy.count, 1, "the first closed");
        test.editor.destroy();
        wait(0);

        const e = test.open_routine(second);
        compare(e.heading, "Recurring task");
        compare(test.child("title_field").text, "Second");
        compare(test.variant_rows().map(r => r.text), data.second, "the second's variants");
        test.verify_rows_show_the_list("the second opened");
        if (data.change === "remove") {
            const removes = test.all_named(test.child("routine_section"), "remove_variant");
            test.click(removes.find(r => r.parent.index === data.row));
            tryCompare(Store.variants, "count", data.second.length - 1);
            test.verify_rows_show_the_list("a row removed");
            // The row that was last is typed into.
            test.click(test.all_named(test.child("routine_section"), "variant_field")
                       .find(f => f.parent.parent.index === data.second.length - 2));
        } else if (data.change === "add") {
            test.click(test.child("add_variant"));
            test.verify_rows_show_the_list("a row added");
        } else {
            test.click(test.all_named(test.child("routine_section"), "variant_field")
                       .find(f => f.parent.parent.index === data.row));
        }
        keyClick(Qt.Key_End);
        keyClick("!");
        test.verify_rows_show_the_list("typed into one row");
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 1, "saved");
        compare(test.stored_variants(second), data.stored);
        compare(test.stored_variants(first), data.first.join("\n"), "the first routine is left as it was");
    }

    // 40,000 characters: more than a one-line field of the toolkit holds unless told otherwise.
    function long_text(start: string): string {
        let text = start;
        while (text.length < 40000)
            text += " and again";
        return text;
    }

    function hex_of(text: string): string {
        return Harness.sql("SELECT hex(?)", [text])[0];
    }

    // The stored bytes of one column of one row, in hexadecimal.
    function stored_hex(table: string, column: string, id: string): string {
        return Harness.sql("SELECT hex(" + column + ") FROM " + table + " WHERE id = ?", [id])[0];
    }

    // A save changes only what the user changed. A text left alone is stored again byte for byte: one longer
    // than a one-line field holds by default, one that is not UTF-8 (put there by another program, here straight
    // into the database), a description the multi-line field would write otherwise and one with blanks around
    // it, and variants beside the edited one with their line breaks and blanks. An edited text is stored whole
    // however long.
    function test_save_changes_only_what_was_edited_data() {
        const lengthy = test.long_text("Call the supplier");
        return [
            { tag: "long task title left, description edited", title: lengthy, edit: "description" },
            { tag: "task title not UTF-8 left, description edited", title: "Run", broken: "52756EFF20C328",
              edit: "description" },
            { tag: "long task title edited", title: lengthy, edit: "title" },
            { tag: "description of no-break spaces and CR LF left, title edited", title: "Run",
              description: "Warm up\u00a0first\r\n- [ ] stretch", edit: "title" },
            { tag: "description with blanks around left, title edited", title: "Run",
              description: "  Warm up first\n\n", edit: "title" },
            { tag: "long routine title left, variant edited", routine: true, title: lengthy, edit: "variant" },
            { tag: "routine title and variant not UTF-8 left, another variant edited", routine: true,
              title: "Intervals", broken: "52756EFF20C328", broken_variants: "4C54320A564FFF32",
              variants_after: "4C5432780A564FFF32", edit: "variant" },
            { tag: "long variant edited", routine: true, title: "Intervals", variants: [lengthy], edit: "variant" },
            { tag: "variants of CR LF, not UTF-8 and blanks left, the middle one edited", routine: true,
              title: "Intervals", broken_variants: "56617220410D0A56617220FE20420A202056617220432020", row: 1,
              variants_after: "56617220410D0A56617220EFBFBD2042780A202056617220432020", edit: "variant" }
        ];
    }

    function test_save_changes_only_what_was_edited(data) {
        failOnWarning(/Binding loop/);
        const goal = test.add_goal("Health");
        const table = data.routine ? "routines" : "tasks";
        const variants = data.variants ?? ["LT2"];
        let id;
        if (data.routine) {
            Store.routine_draft(variants);
            Store.routine_save("", data.title, 1, 0, 0, goal);
            id = test.routines()[0].id;
        } else {
            test.add_task_record(data.title, goal);
            id = Store.tasks.get(0).id;
        }
        if (data.broken)
            Harness.sql("UPDATE " + table + " SET title = CAST(X'" + data.broken + "' AS TEXT) WHERE id = ?", [id]);
        if (data.description)
            Harness.sql("UPDATE tasks SET description = ? WHERE id = ?", [data.description, id]);
        if (data.broken_variants)
            Harness.sql("UPDATE routines SET variants = CAST(X'" + data.broken_variants + "' AS TEXT) WHERE id = ?",
                        [id]);
        Harness.refresh();
        const title = test.stored_hex(table, "title", id);
        const description = data.routine ? "" : test.stored_hex("tasks", "description", id);

        // Opened as the Today and Plan views open it.
        if (data.routine) {
            const routine = test.routines()[0];
            test.open_editor({ id: id, title: Store.whole_title(id), goal_id: goal, variants: routine.variants,
                               repeat: routine.repeat, recurring: true, open: false, convertible: false });
        } else {
            const task = Store.tasks.get(0);
            test.open_editor({ id: id, title: Store.whole_title(id), description: task.description,
                               goal_id: goal });
        }
        if (data.edit === "description")
            test.click(test.child("description_field"));
        else if (data.edit === "variant")
            test.click(test.all_named(test.child("routine_section"), "variant_field")
                       .find(f => f.parent.parent.index === (data.row ?? 0)));
        keyClick(Qt.Key_End);
        keyClick(Qt.Key_X);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 1, "saved");

        const title_after = test.stored_hex(table, "title", id);
        const title_wanted = data.edit === "title" ? test.hex_of(data.title + "x") : title;
        verify(title_after === title_wanted, "title: " + title_after.length / 2 + " bytes stored, "
               + title_wanted.length / 2 + " wanted");
        if (data.routine) {
            const wanted = data.variants_after ?? test.hex_of(variants[0] + "x");
            const stored = test.stored_hex("routines", "variants", id);
            verify(stored === wanted, "variants: " + stored.length / 2 + " bytes stored, " + wanted.length / 2
                   + " wanted");
        } else {
            compare(test.stored_hex("tasks", "description", id),
                    data.edit === "description" ? test.hex_of("x") : description);
        }
    }

    // Typing in a description changes only what was typed: the line breaks and no-break spaces that the text
    // edit shows its own way keep their form wherever the user did not type.
    function test_description_keeps_what_was_not_typed_data() {
        return [
            { tag: "typed at the end", cursor: 15, keys: [Qt.Key_Space, Qt.Key_X],
              stored: "line1\r\nline2\u00a0end x" },
            { tag: "a space typed before the no-break space", cursor: 11, keys: [Qt.Key_Space],
              stored: "line1\r\nline2 \u00a0end" },
            { tag: "a line break typed after the first line", cursor: 5, keys: [Qt.Key_Return],
              stored: "line1\n\r\nline2\u00a0end" },
            { tag: "the line break deleted", cursor: 6, keys: [Qt.Key_Backspace], stored: "line1line2\u00a0end" },
            { tag: "a selection across the line break replaced", select: [3, 8], keys: [Qt.Key_Z],
              stored: "linzne2\u00a0end" }
        ];
    }

    function test_description_keeps_what_was_not_typed(data) {
        const goal = test.add_goal("Health");
        test.add_task_record("Run", goal);
        const id = Store.tasks.get(0).id;
        Harness.sql("UPDATE tasks SET description = ? WHERE id = ?", ["line1\r\nline2\u00a0end", id]);
        Harness.refresh();
        test.open_editor({ id: id, title: "Run", description: Store.tasks.get(0).description, goal_id: goal });
        const field = test.child("description_field");
        field.forceActiveFocus();
        if (data.select)
            field.select(data.select[0], data.select[1]);
        else
            field.cursorPosition = data.cursor;
        for (const key of data.keys)
            keyClick(key);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 1, "saved");
        compare(test.stored_hex("tasks", "description", id), test.hex_of(data.stored));
    }

    // The title field shows each stored line break as a space and changes in the store only what was typed or
    // deleted, as the goal editor's fields do: one Backspace removes a CR LF. Undo and redo ("undo", "redo") give
    // back the stored text of the state they return to, in the title and in the description, where a line break
    // shows as one and a no-break space as a space.
    function test_stored_bytes_kept_data() {
        const title = "Title\r\nsecond line";
        const description = "line1\r\nline2\u00a0end";
        return [
            { tag: "title: Backspace after the break", title: "A\r\nB", cursor: 2, keys: [Qt.Key_Backspace],
              shown: "AB", stored: "AB" },
            { tag: "title: typed at the end", cursor: 17, keys: [Qt.Key_X], shown: "Title second linex",
              stored: "Title\r\nsecond linex" },
            { tag: "title: lone LF, a space typed before it", title: "alpha\nbeta", cursor: 5, keys: [Qt.Key_Space],
              shown: "alpha  beta", stored: "alpha \nbeta" },
            { tag: "title: the break deleted, undone", cursor: 6, keys: [Qt.Key_Backspace, "undo"],
              shown: "Title second line", stored: title },
            { tag: "title: the break deleted, undone, redone", cursor: 6, keys: [Qt.Key_Backspace, "undo", "redo"],
              shown: "Titlesecond line", stored: "Titlesecond line" },
            { tag: "title: a selection across the break replaced, undone", select: [3, 8], keys: [Qt.Key_Z, "undo"],
              shown: "Title second line", stored: title },
            { tag: "title: typed, the break deleted, both undone, one redone", cursor: 5,
              keys: [Qt.Key_X, Qt.Key_Delete, "undo", "undo", "redo"], shown: "Titlex second line",
              stored: "Titlex\r\nsecond line" },
            { tag: "description: the break deleted, undone", field: "description_field", cursor: 6,
              keys: [Qt.Key_Backspace, "undo"], shown: "line1\nline2 end", stored: description },
            { tag: "description: the no-break space deleted, undone", field: "description_field", cursor: 12,
              keys: [Qt.Key_Backspace, "undo"], shown: "line1\nline2 end", stored: description },
            { tag: "description: the no-break space deleted, undone, redone", field: "description_field", cursor: 12,
              keys: [Qt.Key_Backspace, "undo", "redo"], shown: "line1\nline2end", stored: "line1\r\nline2end" },
            { tag: "description: typed, the no-break space deleted, both undone, one redone",
              field: "description_field", cursor: 12,
              keys: [Qt.Key_X, Qt.Key_Left, Qt.Key_Backspace, "undo", "undo", "redo"], shown: "line1\nline2 xend",
              stored: "line1\r\nline2\u00a0xend" }
        ];
    }

    function test_stored_bytes_kept(data) {
        const goal = test.add_goal("Health");
        test.add_task_record("Run", goal);
        const id = Store.tasks.get(0).id;
        Harness.sql("UPDATE tasks SET title = ?, description = ? WHERE id = ?",
                    [data.title ?? "Title\r\nsecond line", "line1\r\nline2\u00a0end", id]);
        Harness.refresh();
        const title = test.stored_hex("tasks", "title", id);
        const description = test.stored_hex("tasks", "description", id);
        test.open_editor({ id: id, title: Store.whole_title(id), description: Store.tasks.get(0).description,
                           goal_id: goal });
        const field = test.child(data.field ?? "title_field");
        if (!data.field)
            compare(field.text, (data.title ?? "Title\r\nsecond line").replace(/\r\n|[\r\n]/g, " "),
                    "each line break a space");
        field.forceActiveFocus();
        if (data.select)
            field.select(data.select[0], data.select[1]);
        else
            field.cursorPosition = data.cursor;
        for (const key of data.keys) {
            if (key === "undo" || key === "redo")
                keySequence(key === "undo" ? StandardKey.Undo : StandardKey.Redo);
            else
                keyClick(key);
        }
        compare(field.text, data.shown);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 1, "saved");
        compare(test.stored_hex("tasks", "title", id), data.field ? title : test.hex_of(data.stored), "title");
        compare(test.stored_hex("tasks", "description", id), data.field ? test.hex_of(data.stored) : description,
                "description");
    }

    // A variant field shows a stored line break as a space on its one line and changes in the Store's list, and so
    // in the saved routine, only what was typed or deleted: one Backspace after a CR removes the CR the user sees as
    // a space. Variants are stored one a line, so a break within one is a CR or a line or paragraph separator.
    function test_variant_keeps_its_stored_breaks_data() {
        return [
            { tag: "Backspace after a CR", stored: "Var\rA", cursor: 4, keys: [Qt.Key_Backspace], shown: "VarA",
              after: "VarA" },
            { tag: "Backspace before a CR", stored: "Var\rA", cursor: 3, keys: [Qt.Key_Backspace], shown: "Va A",
              after: "Va\rA" },
            { tag: "typed at the end after a CR", stored: "Var A\r", cursor: 6, keys: [Qt.Key_X], shown: "Var A x",
              after: "Var A\rx" },
            { tag: "line separator deleted, undone", stored: "Var\u2028A", cursor: 4, keys: [Qt.Key_Backspace, "undo"],
              shown: "Var A", after: "Var\u2028A" },
            { tag: "paragraph separator, typed before it", stored: "Var\u2029A", cursor: 3, keys: [Qt.Key_X],
              shown: "Varx A", after: "Varx\u2029A" }
        ];
    }

    function test_variant_keeps_its_stored_breaks(data) {
        const goal = test.add_goal("Health");
        const id = test.add_routine("Intervals", goal, ["LT2", "VO2"]);
        Harness.sql("UPDATE routines SET variants = ? WHERE id = ?", ["LT2\n" + data.stored, id]);
        Harness.refresh();
        test.open_routine(id);
        const field = test.variant_rows().length === 2
                ? test.all_named(test.child("routine_section"), "variant_field").find(f => f.parent.parent.index === 1)
                : null;
        verify(field, "two variant rows");
        compare(field.text, data.stored.replace(/[\r\u2028\u2029]/g, " "), "each break a space");
        field.forceActiveFocus();
        field.cursorPosition = data.cursor;
        for (const key of data.keys) {
            if (key === "undo")
                keySequence(StandardKey.Undo);
            else
                keyClick(key);
        }
        compare(field.text, data.shown);
        compare(Store.variants.get(1), data.after, "the Store's entry");
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 1, "saved");
        compare(test.stored_hex("routines", "variants", id), test.hex_of("LT2\n" + data.after));
    }

    function all_named(item: var, name: string): var {
        let found = [];
        const visit = node => {
            if (node.objectName === name)
                found.push(node);
            for (let i = 0; i < node.children.length; ++i)
                visit(node.children[i]);
        };
        visit(item);
        return found;
    }

    // The chosen goal follows its id when a refresh reorders the goals.
    function test_goal_kept_by_id() {
        const first = test.add_goal("Health");
        const second = test.add_goal("Work");
        const e = test.open_editor({ title: "Plan", goal_id: second });
        compare(e.goal, 1);
        Store.goal_move(1, 0);
        compare(Store.goals.get(0).id, second);
        compare(e.goal, 0);
        verify(test.child("goal_0").selected);
        e.save();
        compare(Store.tasks.get(0).goal_id, second);
    }

    // A draft whose goal is not listed (deleted on another device) starts on the first goal and saves it.
    function test_unknown_goal_selects_first() {
        const first = test.add_goal("Health");
        test.add_goal("Work");
        const e = test.open_editor({ title: "Plan", goal_id: "gone" });
        compare(e.goal, 0);
        verify(test.child("goal_0").selected);
        e.save();
        compare(Store.tasks.get(0).goal_id, first);
    }

    // The focused element; a ring shows on every focused control that is not a text field.
    function focused(): var {
        return test.Window.activeFocusItem;
    }

    // Tab (or Shift+Tab) walks the named controls in this order and then comes back to the first.
    function walk(names: var, backwards: bool) {
        for (let i = 1; i <= names.length; ++i) {
            keyClick(Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier);
            const name = names[i % names.length];
            const item = test.focused();
            verify(item, "something has the focus after " + names[i - 1]);
            compare(item.objectName, name, "after " + names[i - 1]);
            const ring = findChild(item, "focus_ring");
            if (ring)
                verify(ring.visible, "ring on " + name);
        }
    }

    // Every control of the task form, then the day column, then the buttons, in reading order both ways.
    function test_tab_order_data() {
        const calendar = ["navigator_back", "navigator_on", "navigator_grid", "navigator_today"];
        return [
            { tag: "new task", fields: { title: "Run" },
              order: ["title_field", "description_field", "goal_0", "goal_1", "recurring_switch", "day_option",
                      "due_option"].concat(calendar, ["cancel_button", "save_button"]) },
            // Save cannot act without a title: Tab passes it by.
            { tag: "new task without a title", fields: { title: "" },
              order: ["title_field", "description_field", "goal_0", "goal_1", "recurring_switch", "day_option",
                      "due_option"].concat(calendar, ["cancel_button"]) },
            { tag: "task with a due day", fields: { id: "x", title: "Tax", has_due: true, due: 2 },
              order: ["title_field", "description_field", "goal_0", "goal_1", "recurring_switch", "day_option",
                      "due_option"].concat(calendar, ["early_switch", "remove_due", "delete_button", "cancel_button",
                                                      "save_button"]) },
            { tag: "two-weekly routine", fields: { title: "Swim", recurring: true, convertible: false, repeat: 2,
                                                  weekdays: 1, variants: ["A"] },
              order: ["title_field", "goal_0", "goal_1", "repeat_1", "repeat_0", "repeat_2", "repeat_3", "repeat_4",
                      "weekday_0", "weekday_1", "weekday_2", "weekday_3", "weekday_4", "weekday_5", "weekday_6",
                      "this_week", "next_week", "variant_field", "remove_variant", "add_variant", "cancel_button",
                      "save_button"] },
            { tag: "monthly routine", fields: { title: "Rent", recurring: true, convertible: false, repeat: 3 },
              order: ["title_field", "goal_0", "goal_1", "repeat_1", "repeat_0", "repeat_2", "repeat_3", "repeat_4",
                      "add_variant"].concat(calendar, ["cancel_button", "save_button"]) }
        ];
    }

    function test_tab_order(data) {
        test.add_goal("Health");
        test.add_goal("Work");
        test.open_editor(data.fields);
        compare(test.focused().objectName, "title_field");
        test.walk(data.order, false);
        test.walk([data.order[0]].concat(data.order.slice(1).reverse()), true);
    }

    // Keys after Tab reach the control that shows the focus: Space and Return press it, Escape and
    // Control+Return still reach the sheet.
    function test_keys_after_tab() {
        test.add_goal("Health");
        const work = test.add_goal("Work");
        const e = test.open_editor({ title: "Plan" });
        keyClick(Qt.Key_Tab);
        keyClick("x");
        compare(test.child("description_field").text, "x", "typed into the field Tab reached");
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        compare(test.focused().objectName, "goal_1");
        keyClick(Qt.Key_Space);
        compare(e.goal, 1);
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Return);
        verify(e.recurring, "Return toggles the switch");
        keyClick(Qt.Key_Space);
        verify(!e.recurring);
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        compare(test.focused().objectName, "due_option");
        keyClick(Qt.Key_Space);
        verify(e.has_due);
        keyClick(Qt.Key_Return, Qt.ControlModifier);
        compare(close_spy.count, 1, "Control+Return saves from a control");
        compare(Store.tasks.get(0).goal_id, work);
        compare(Store.tasks.get(0).description, "x");
        verify(Store.tasks.get(0).has_due);
    }

    function test_escape_from_a_control() {
        test.add_goal("Health");
        test.open_editor({ title: "Plan" });
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Tab);
        compare(test.focused().objectName, "recurring_switch");
        keyClick(Qt.Key_Escape);
        compare(close_spy.count, 1);
        compare(Store.task_count, 0);
    }

    // A control Tab reaches below the visible part of the body scrolls into view.
    function test_tab_scrolls_the_body() {
        test.add_goal("Health");
        const e = test.open_editor({ title: "Intervals", recurring: true, convertible: false, repeat: 2, weekdays: 1,
                                     variants: ["a", "b", "c", "d", "e"] });
        e.height = 420;
        const body = test.child("body");
        compare(body.contentY, 0);
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        const add = test.child("add_variant");
        compare(test.focused(), add);
        const top = add.mapToItem(body.contentItem, 0, 0).y;
        verify(top >= body.contentY && top + add.height <= body.contentY + body.height, "shown whole");
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        compare(test.focused().objectName, "title_field");
        compare(body.contentY, 0, "back at the top with the title's label");
    }

    // Deleting uses the draft's kind, not the switch.
    function test_delete() {
        const goal = test.add_goal("Health");
        test.add_task_record("Old", goal);
        const id = Store.tasks.get(0).id;
        const e = test.open_editor({ id: id, title: "Old", goal_id: goal });
        test.click(test.child("recurring_switch").children[1]);
        test.click(test.child("delete_button"));
        compare(close_spy.count, 1);
        compare(Store.task_count, 0);
        compare(test.routines().length, 0);
    }

    // A sheet lower than its form scrolls; a body no taller than the thumb never divides by zero.
    function test_scroll_bar() {
        const goal = test.add_goal("Health");
        const e = test.open_editor({ title: "Intervals", goal_id: goal, recurring: true, convertible: false,
                                     repeat: 2, weekdays: 1, variants: ["a", "b", "c", "d", "e"] });
        e.height = 420;
        verify(e.scroll_range > 0);
        const thumb = test.child("thumb");
        const body = test.child("body");
        compare(thumb.height, Math.max(body.height * body.height / body.contentHeight, 24));
        const bar = thumb.parent;
        mousePress(bar, 2, 2);
        mouseMove(bar, 2, 2 + (body.height - thumb.height));
        mouseRelease(bar, 2, 2 + (body.height - thumb.height));
        fuzzyCompare(body.contentY, e.scroll_range, 3);
        e.height = 2 * 28 + 40 + 22 + 22 + test.child("heading").implicitHeight + 20;
        verify(body.height <= 24);
        const before = body.contentY;
        mousePress(bar, 2, 1);
        mouseMove(bar, 2, 15);
        mouseRelease(bar, 2, 15);
        verify(isFinite(body.contentY));
        verify(body.contentY >= 0 && body.contentY <= e.scroll_range);
        verify(isFinite(thumb.y));
    }
}
