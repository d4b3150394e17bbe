import QtQuick
import Brindlow

// Stand-in goal editor: saves like the real one (store, saved, close), and keeps the text of the keys it gets.
FocusScope {
    id: root

    property var goal
    property string typed: ""

    signal saved
    signal close

    function save(name: string) {
        Store.goal_save(root.goal.id, name, "", "#8c9a7c");
        root.saved();
        root.close();
    }

    implicitHeight: 300
    Keys.onPressed: event => root.typed += event.text
    Component.onCompleted: root.forceActiveFocus()
}
