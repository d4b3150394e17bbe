import QtQuick
import Brindlow

// Stand-in Today page: the interface the window uses, recording the calls it gets.
FocusScope {
    id: root

    property int selected: 0
    property bool placing: false
    property string pending: ""
    property bool pending_top: false
    property bool picking: false
    // Calls received, kept in this engine: tests read them through `count`.
    property var calls: []
    readonly property bool can_complete: Store.shown_day.offset === 0 && root.selected >= Store.done_count
                                         && root.selected < Store.task_count
    readonly property alias field: field

    signal add_task
    signal complete_task(var task)
    signal edit_draft(var draft)
    signal start_focus

    function reset() {
        root.calls = [];
    }

    function count(call: string): int {
        return root.calls.filter(c => c === call).length;
    }

    function note(call: string) {
        root.calls = root.calls.concat([call]);
    }

    function confirm() {
        root.note("confirm");
        root.selected = Store.index_of(root.pending);
        root.placing = false;
    }

    function settle() {
        if (root.placing)
            root.confirm();
    }

    function start_top() {
        root.note("start_top");
        if (Store.shown_day.offset === 0 && Store.has_focus)
            root.start_focus();
    }

    function show(day: int) {
        root.note("show " + day);
        root.placing = false;
        root.picking = false;
        Store.show_day(day);
    }

    function turn(step: int) {
        root.show(Store.shown_day.offset + step);
    }

    function edit() {
        root.note("edit");
        root.edit_draft({ title: "draft" });
    }

    function complete() {
        root.note("complete");
        if (root.can_complete)
            root.complete_task(Store.tasks.get(root.selected));
    }

    function remove() {
        root.note("remove");
    }

    TextInput {
        id: field

        width: 200
        height: 20
    }
}
