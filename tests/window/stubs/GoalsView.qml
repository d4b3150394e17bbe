import QtQuick
import Brindlow

// Stand-in Goals page: new goals come with an empty id.
FocusScope {
    id: root

    property int selected: 0
    // Calls received, kept in this engine: tests read them through `count`.
    property var calls: []

    signal edit_goal(var goal)

    function reset() {
        root.calls = [];
    }

    function count(call: string): int {
        return root.calls.filter(c => c === call).length;
    }

    function note(call: string) {
        root.calls = root.calls.concat([call]);
    }

    function new_goal() {
        root.note("new_goal");
        root.edit_goal({ id: "", name: "" });
    }

    function edit() {
        root.note("edit");
        if (root.selected < Store.goals.count)
            root.edit_goal(Store.goals.get(root.selected));
        else
            root.new_goal();
    }

    function archive() {
        root.note("archive");
    }
}
