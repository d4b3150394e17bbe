import QtQuick
import QtTest
import Brindlow

// The repeat rule beside a routine's task row, on the real core: its rows are built as the task list
// arrives, before the plan rows that say how each routine repeats.
TestCase {
    id: test

    name: "RoutineLabel"
    when: windowShown
    visible: true
    width: 600
    height: 400

    // Task rows made as the list arrives, as the Today page makes them.
    Column {
        id: rows

        width: 600

        Repeater {
            model: Store.tasks

            TodayTaskContent {
                required property var modelData

                width: 600
                task: modelData
            }
        }
    }

    function init() {
        Harness.set_now("2026-12-14T10:00:00"); // a Monday
        Harness.restart();
        Preferences.week_start = 0;
    }

    function cleanup() {
        if (Preferences.language !== 0) {
            Preferences.language = 0;
            Preferences.save();
        }
    }

    function label(): string {
        verify(Store.tasks.count === 1, "one task");
        const text = findChild(rows, "routine_label");
        verify(text && text.visible);
        return text.text;
    }

    // A routine that falls on today, anchored today; saving it makes today's task.
    function save_routine(id: string, repeat: int): string {
        if (Store.goal_count === 0)
            Store.goal_save("", "Health", "", "#8c9a7c");
        Store.routine_save(id, "Swim", repeat, 1, 0, Store.goals.get(0).id);
        return Store.tasks.get(0).routine_id;
    }

    function test_each_kind_data() {
        return [
            { tag: "daily", repeat: 1, english: "↻ Daily", german: "↻ Täglich" },
            { tag: "weekly", repeat: 0, english: "↻ Weekly", german: "↻ Wöchentlich" },
            { tag: "two weeks", repeat: 2, english: "↻ Every two weeks", german: "↻ Alle zwei Wochen" },
            { tag: "monthly", repeat: 3, english: "↻ Monthly on day 14", german: "↻ Monatlich am 14." },
            { tag: "yearly", repeat: 4, english: "↻ Yearly on 14 Dec", german: "↻ Jährlich am 14. Dez" }
        ];
    }

    // Right after the routine is made, after a start of the program on the same data, and in German.
    function test_each_kind(data) {
        test.save_routine("", data.repeat);
        compare(test.label(), data.english);
        Harness.reopen();
        compare(test.label(), data.english, "after a start");
        Preferences.language = 2;
        Preferences.save();
        compare(test.label(), data.german);
    }

    // A changed rule shows at once on the row that stays.
    function test_rule_changes() {
        const id = test.save_routine("", 1);
        compare(test.label(), "↻ Daily");
        test.save_routine(id, 3);
        compare(test.label(), "↻ Monthly on day 14");
        test.save_routine(id, 4);
        compare(test.label(), "↻ Yearly on 14 Dec");
    }
}
