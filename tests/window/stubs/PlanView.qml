import QtQuick
import Brindlow

// Stand-in Plan page.
FocusScope {
    id: root

    property int selected_day: 0
    property int selected_routine: -1
    property int routine_count: 0
    // Calls received, kept in this engine: tests read them through `count`.
    property var calls: []

    signal edit_draft(var draft)
    signal add_goal

    function reset() {
        root.calls = [];
    }

    function count(call: string): int {
        return root.calls.filter(c => c === call).length;
    }

    function note(call: string) {
        root.calls = root.calls.concat([call]);
    }

    function move_to(row: int) {
        root.note("move_to " + row);
    }

    function reorder(step: int) {
        root.note("reorder " + step);
    }

    function edit() {
        root.note("edit");
    }

    function remove() {
        root.note("remove");
    }
}
