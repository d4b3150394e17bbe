import QtQuick
import Brindlow

// Stand-in Focus page.
FocusScope {
    id: root

    property bool showing_description: false
    // Calls received, kept in this engine: tests read them through `count`.
    property var calls: []

    signal add_task
    signal finished

    function reset() {
        root.calls = [];
    }

    function count(call: string): int {
        return root.calls.filter(c => c === call).length;
    }

    function done() {
        root.calls = root.calls.concat(["done"]);
        Store.done();
        root.finished();
    }
}
