import QtQuick
import Brindlow

// Stand-in completion dialog; remembers the task it was built with.
FocusScope {
    id: root

    property var task
    property string first_title: ""

    signal close

    implicitHeight: 200
    Component.onCompleted: {
        root.first_title = root.task ? root.task.title : "";
        root.forceActiveFocus();
    }
}
