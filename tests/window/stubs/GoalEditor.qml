import QtQuick
import Brindlow

// Stand-in goal editor: saves like the real one (store, saved, close).
FocusScope {
    id: root

    property var goal

    signal saved
    signal close

    function save(name: string) {
        Store.goal_save(root.goal.id, name, "", "#8c9a7c");
        root.saved();
        root.close();
    }

    implicitHeight: 300
    Component.onCompleted: root.forceActiveFocus()
}
