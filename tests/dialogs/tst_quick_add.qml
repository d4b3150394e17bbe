import QtQuick
import QtTest
import Brindlow

// Quick add against the real core: goals cycled by Tab and the chip, days by Up and Down, the
// description field, and what Return and Escape hand to the host.
TestCase {
    id: test

    property task entry

    name: "QuickAdd"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Component {
        id: quick_add

        QuickAdd {
            width: 600
            height: 500
        }
    }

    SignalSpy {
        id: added

        signalName: "added"
    }

    SignalSpy {
        id: closed

        signalName: "close"
    }

    function init() {
        Harness.restart();
        added.clear();
        closed.clear();
    }

    // Three active goals and, between them in creation order, one that is archived.
    function add_goals() {
        for (const name of ["Health", "Old", "Work", "Home"])
            Store.goal_save("", name, "", "#8c9a7c");
        Store.goal_archive(Store.goals.get(1).id);
        compare(Store.goal_count, 3);
    }

    function make(day: int): var {
        const item = createTemporaryObject(quick_add, test, { day: day });
        verify(item);
        added.target = item;
        closed.target = item;
        tryVerify(() => item.activeFocus);
        return item;
    }

    function part(item: var, name: string): var {
        return findChild(item, name);
    }

    function type(text: string) {
        for (const c of text)
            keyClick(c);
    }

    function test_goal_cycling() {
        test.add_goals();
        const item = test.make(0);
        const chip = test.part(item, "goal_chip");
        const seen = [chip.text];
        for (let i = 0; i < 3; ++i) {
            keyClick(Qt.Key_Tab);
            seen.push(chip.text);
        }
        compare(seen, ["Health", "Work", "Home", "Health"]);
        mouseClick(chip);
        compare(chip.text, "Work");
        verify(test.part(item, "title").activeFocus, "Tab leaves the focus in the title");
    }

    function test_days_data() {
        return [
            { tag: "up at today", start: 0, keys: [Qt.Key_Up], day: 0, text: "Today" },
            { tag: "down from today", start: 0, keys: [Qt.Key_Down], day: 1, text: "Tomorrow" },
            { tag: "down, down, up", start: 0, keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up], day: 1, text: "Tomorrow" },
            { tag: "up from a later day", start: 3, keys: [Qt.Key_Up], day: 2, text: "" },
            { tag: "no upper bound", start: 400, keys: [Qt.Key_Down], day: 401, text: "" }
        ];
    }

    function test_days(data) {
        test.add_goals();
        const item = test.make(data.start);
        for (const key of data.keys)
            keyClick(key);
        compare(item.day, data.day);
        const chip = test.part(item, "day_chip");
        if (data.text !== "")
            compare(chip.text, data.text);
        compare(chip.text, Names.day(Store.date(data.day)));
        compare(Qt.colorEqual(chip.text_color, Theme.grey), data.day === 0, "hint colour only for today");
    }

    // Return hands the task on, also with a title of blanks only; an empty title closes and hands nothing on.
    function test_return_data() {
        return [
            { tag: "title", title: "Write letter", adds: true },
            { tag: "title with blanks around", title: "  Write  ", adds: true },
            { tag: "empty", title: "", adds: false },
            { tag: "blanks only", title: "   ", adds: true }
        ];
    }

    function test_return(data) {
        test.add_goals();
        const item = test.make(2);
        keyClick(Qt.Key_Tab);
        test.type(data.title);
        keyClick(Qt.Key_Return);
        compare(added.count, data.adds ? 1 : 0);
        compare(closed.count, data.adds ? 0 : 1);
        if (!data.adds)
            return;
        const task = added.signalArguments[0][0];
        compare(task.title, data.title, "passed as typed; the core trims");
        compare(task.goal_id, Store.goals.get(1).id, "active goals come first");
        compare(task.goal_name, "Work");
        compare(task.description, "");
        compare(task.id, "");
        compare(task.has_due, false);
        compare(added.signalArguments[0][1], 2);
        // What the host does with it: stored on that day, trimmed.
        Store.show_day(2);
        const id = Store.add(task, 2, false);
        const row = Store.index_of(id);
        verify(row >= 0);
        compare(Store.tasks.get(row).title, data.title.trim());
    }

    // A pasted title longer than the toolkit's default limit of 32,767 characters is handed on whole.
    function test_long_title() {
        test.add_goals();
        const item = test.make(0);
        const title = test.part(item, "title");
        title.insert(0, "a".repeat(40000));
        keyClick(Qt.Key_Return);
        compare(added.count, 1);
        compare(added.signalArguments[0][0].title.length, 40000);
    }

    // Without a goal (all of them gone while the card was open) nothing is handed on and the title stays.
    function test_no_goal() {
        const item = test.make(0);
        test.type("Orphan");
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Return);
        compare(added.count, 0);
        compare(closed.count, 0);
        compare(test.part(item, "title").text, "Orphan");
        compare(test.part(item, "goal_chip").text, "");
    }

    function test_description() {
        test.add_goals();
        const item = test.make(0);
        const title = test.part(item, "title");
        test.type("Plan");
        keyClick(Qt.Key_Return, Qt.AltModifier);
        verify(item.describing);
        let field = test.part(item, "description");
        verify(field);
        tryVerify(() => field.activeFocus, 1000, "the description takes the focus");
        // Alt+Return in the description breaks the line instead.
        test.type("ab");
        keyClick(Qt.Key_Return, Qt.AltModifier);
        test.type("c");
        compare(item.description, "ab\nc");
        // Up and Down change the day, also from the multi-line field.
        keyClick(Qt.Key_Down);
        compare(item.day, 1);
        compare(field.text, "ab\nc");
        // Backspace deletes until the field is empty, then closes it.
        for (let i = 0; i < 4; ++i)
            keyClick(Qt.Key_Backspace);
        compare(item.description, "");
        verify(item.describing);
        keyClick(Qt.Key_Backspace);
        verify(!item.describing);
        verify(title.activeFocus);
        compare(title.text, "Plan", "the title keeps its text");
        // Opened again, a description is handed on as typed.
        keyClick(Qt.Key_Return, Qt.AltModifier);
        field = test.part(item, "description");
        tryVerify(() => field.activeFocus);
        test.type("x");
        keyClick(Qt.Key_Return);
        compare(added.count, 1);
        compare(added.signalArguments[0][0].description, "x");
    }

    // The description field and the day picker keep their own geometry inside their loaders.
    function test_layout_data() {
        return [
            { tag: "wide", width: 600 },
            { tag: "narrower than the calendar", width: 200 },
            { tag: "too narrow for the description", width: 40 }
        ];
    }

    function test_layout(data) {
        test.add_goals();
        const item = createTemporaryObject(quick_add, test, { width: data.width });
        verify(item);
        tryVerify(() => item.activeFocus);
        const title = test.part(item, "title");
        keyClick(Qt.Key_Return, Qt.AltModifier);
        const field = test.part(item, "description");
        verify(field);
        compare(field.x, title.x, "the description starts under the title text");
        compare(field.width, Math.max(data.width - title.x - 20, 0));
        compare(field.height, field.implicitHeight);
        compare(item.implicitHeight, 60 + field.height + 18);

        mouseClick(test.part(item, "day_chip"));
        const picker = test.part(item, "navigator");
        verify(picker);
        verify(picker.width > 0, "the calendar keeps its preferred width");
        compare(picker.height, picker.implicitHeight);
        const at = picker.mapToItem(item, 0, 0);
        compare(at.x, Math.max(data.width - picker.width, 0));
        compare(at.y, 60 + field.height + 18 + 8);
        compare(item.implicitHeight, at.y + picker.height);
    }

    function test_alt_return_with_description_open_keeps_the_focus() {
        test.add_goals();
        const item = test.make(0);
        keyClick(Qt.Key_Return, Qt.AltModifier);
        const title = test.part(item, "title");
        title.forceActiveFocus();
        keyClick(Qt.Key_Return, Qt.AltModifier);
        verify(item.describing);
        verify(title.activeFocus);
    }

    function test_escape_data() {
        return [{ tag: "title", describe: false }, { tag: "description", describe: true }];
    }

    function test_escape(data) {
        test.add_goals();
        const before = Store.task_count;
        const item = test.make(0);
        test.type("Nothing");
        if (data.describe) {
            keyClick(Qt.Key_Return, Qt.AltModifier);
            tryVerify(() => test.part(item, "description").activeFocus);
            test.type("more");
        }
        keyClick(Qt.Key_Escape);
        compare(closed.count, 1);
        compare(added.count, 0);
        compare(Store.task_count, before);
    }

    function test_day_picker() {
        test.add_goals();
        const item = test.make(1);
        const chip = test.part(item, "day_chip");
        mouseClick(chip);
        verify(item.picking);
        const picker = test.part(item, "navigator");
        verify(picker);
        compare(picker.day, 1);
        compare(picker.minimum, 0);
        // Keys belong to the picker now; Escape closes it without changing the day.
        keyClick(Qt.Key_Escape);
        verify(!item.picking);
        compare(item.day, 1);
        compare(closed.count, 0);
        verify(test.part(item, "title").activeFocus);
        // Chosen with Return: the day is taken and the title has the keys again.
        mouseClick(chip);
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Return);
        verify(!item.picking);
        compare(item.day, 2);
        compare(added.count, 0, "Return in the picker only chooses");
        // A second click on the chip closes the picker.
        mouseClick(chip);
        verify(item.picking);
        mouseClick(chip);
        verify(!item.picking);
        verify(test.part(item, "title").activeFocus);
        keyClick(Qt.Key_Escape);
        compare(closed.count, 1);
    }
}
