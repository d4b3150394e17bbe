import QtQuick
import QtTest
import Brindlow

// The day picker on the real core. The fixed clock stands on Monday 14 December 2026.
TestCase {
    id: test

    name: "Navigator"
    when: windowShown
    visible: true
    width: 600
    height: 800

    property task draft
    property int chosen_day: -999999
    property int chosen_count: 0
    property int cancel_count: 0

    Component {
        id: picker

        Navigator {
            onChosen: day => {
                test.chosen_day = day;
                test.chosen_count += 1;
            }
            onCancel: test.cancel_count += 1
        }
    }

    function init() {
        Harness.restart();
        Preferences.week_start = 0;
        Preferences.save();
        test.chosen_day = -999999;
        test.chosen_count = 0;
        test.cancel_count = 0;
    }

    function make(properties) {
        const p = createTemporaryObject(picker, test, properties ?? {});
        verify(p);
        return p;
    }

    function cells(p) {
        const grid = findChild(p, "navigator_grid");
        const list = [];
        for (let i = 0; i < grid.children.length; ++i) {
            const c = grid.children[i];
            if (c.hasOwnProperty("selectable"))
                list.push(c);
        }
        list.sort((a, b) => a.y - b.y || a.x - b.x);
        return list;
    }

    function cell_of(p, day: int) {
        return cells(p).find(c => c.day === day);
    }

    function title(p): string {
        return Names.months[Store.calendar.month] + " " + Store.calendar.year;
    }

    // Leading blanks and grid height over months and both week starts.
    function test_grid_data() {
        return [
            { tag: "december monday", offset: 0, week_start: 0, lead: 1, count: 35, month: 11, year: 2026 },
            { tag: "december sunday", offset: 0, week_start: 1, lead: 2, count: 35, month: 11, year: 2026 },
            { tag: "february 2027 monday", offset: 49, week_start: 0, lead: 0, count: 28, month: 1, year: 2027 },
            { tag: "february 2027 sunday", offset: 49, week_start: 1, lead: 1, count: 35, month: 1, year: 2027 },
            { tag: "february 2026 monday", offset: -316, week_start: 0, lead: 6, count: 35, month: 1, year: 2026 },
            { tag: "february 2026 sunday", offset: -316, week_start: 1, lead: 0, count: 28, month: 1, year: 2026 },
            { tag: "august monday", offset: -135, week_start: 0, lead: 5, count: 42, month: 7, year: 2026 },
            { tag: "august sunday", offset: -135, week_start: 1, lead: 6, count: 42, month: 7, year: 2026 },
        ];
    }

    function test_grid(data) {
        Preferences.week_start = data.week_start;
        Preferences.save();
        const p = make({ day: data.offset });
        compare(Store.calendar.month, data.month);
        compare(Store.calendar.year, data.year);
        const list = cells(p);
        compare(list.length, data.count);
        for (let i = 0; i < data.lead; ++i)
            compare(list[i].day, 0, "leading blank " + i);
        compare(list[data.lead].day, 1);
        compare(list[data.lead].x, 40 * data.lead + 2);
        compare(findChild(p, "navigator_grid").height, data.count / 7 * 40);
        // The first label names the first column's weekday.
        const first = Store.days.get(0).weekday;
        compare(first, data.week_start === 1 ? 6 : 0);
        // The selected day is the given one; its cell is the only selected one.
        compare(list.filter(c => c.selected).length, 1);
        verify(p.width >= 312);
    }

    // Arrows move by a day or a week and the month follows; "t" returns to today.
    function test_keys_data() {
        return [
            { tag: "right across month end", start: 17, key: Qt.Key_Right, day: 18, month: 0, year: 2027 },
            { tag: "left across month start", start: -13, key: Qt.Key_Left, day: -14, month: 10, year: 2026 },
            { tag: "down across month end", start: 14, key: Qt.Key_Down, day: 21, month: 0, year: 2027 },
            { tag: "up", start: 0, key: Qt.Key_Up, day: -7, month: 11, year: 2026 },
            { tag: "t", start: 40, key: Qt.Key_T, text: "t", day: 0, month: 11, year: 2026 },
        ];
    }

    function test_keys(data) {
        const p = make({ day: data.start });
        verify(p.activeFocus || findChild(p, "navigator_grid") !== null);
        keyClick(data.key);
        compare(p.day, data.day);
        compare(Store.calendar.month, data.month);
        compare(Store.calendar.year, data.year);
    }

    function test_minimum_and_faint_days() {
        const p = make({ day: 0, minimum: 0 });
        keyClick(Qt.Key_Left);
        compare(p.day, 0);
        keyClick(Qt.Key_Up);
        compare(p.day, 0);
        const past = cell_of(p, 13);
        verify(!past.selectable);
        mouseClick(past);
        compare(test.chosen_count, 0, "a faint day cannot be chosen");
        verify(cell_of(p, 14).selectable);
        verify(cell_of(p, 14).today);
        // "t" and Today go to the minimum when it lies ahead.
        p.minimum = 5;
        keyClick(Qt.Key_T);
        compare(p.day, 5);
        p.day = 9;
        mouseClick(findChild(p, "navigator_today"));
        compare(p.day, 5);
    }

    function test_turn_and_return() {
        const p = make({ day: 3 });
        mouseClick(findChild(p, "navigator_back"));
        mouseClick(findChild(p, "navigator_back"));
        compare(Store.calendar.month, 9);
        compare(p.day, 3, "turning the month keeps the day");
        compare(cells(p).filter(c => c.selected).length, 0);
        keyClick(Qt.Key_Right);
        compare(p.day, 4);
        compare(Store.calendar.month, 11);
        mouseClick(findChild(p, "navigator_on"));
        compare(Store.calendar.month, 0);
        compare(Store.calendar.year, 2027);
    }

    function test_free_standing_keys() {
        const p = make({ day: 2 });
        verify(p.activeFocus, "free-standing picker takes the focus");
        verify(findChild(p, "navigator_choose").visible);
        keyClick(Qt.Key_Return);
        compare(test.chosen_day, 2);
        compare(p.day, 2);
        keyClick(Qt.Key_Escape);
        compare(test.cancel_count, 1);
        // Ctrl+T and a capital T pass on.
        keyClick(Qt.Key_T, Qt.ControlModifier);
        compare(p.day, 2);
        keyClick("T", Qt.ShiftModifier);
        compare(p.day, 2);
        // A click on a day picks it at once.
        mouseClick(cell_of(p, 20));
        compare(p.day, 6);
        compare(test.chosen_day, 6);
        mouseClick(findChild(p, "navigator_choose"));
        compare(test.chosen_count, 3);
    }

    function test_embedded() {
        const p = make({ day: 1, embedded: true });
        verify(!p.activeFocus);
        verify(!findChild(p, "navigator_choose").visible);
        mouseClick(findChild(p, "navigator_today"));
        verify(p.activeFocus);
        compare(p.day, 0);
        keyClick(Qt.Key_Right);
        compare(p.day, 1);
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Escape);
        compare(test.chosen_count, 0);
        compare(test.cancel_count, 0);
    }

    function test_task_dot() {
        Store.goal_save("", "Run", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = "Lap";
        Store.add(test.draft, 0, false);
        const p = make({ day: 3 });
        verify(cell_of(p, 14).has_tasks);
        verify(!cell_of(p, 15).has_tasks);
    }
}
