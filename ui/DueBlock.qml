import QtQuick
import Brindlow

// The lower part of the Day field while the task has a due day: what a due day does, the "A day early"
// switch and the button that removes the due day. It owns no state; the Day field answers its signals.
Column {
    id: root

    property bool early: false

    signal toggle_early
    signal remove

    spacing: 10

    Text {
        width: root.width
        text: qsTr("From its due day, the task moves up right below the recurring tasks")
        color: Theme.grey
        font.pixelSize: 14
        wrapMode: Text.WordWrap
    }

    SwitchRow {
        objectName: "early_switch"
        width: root.width
        text: qsTr("A day early")
        subtitle: qsTr("Moves up the day before")
        on: root.early
        onToggled: root.toggle_early()
    }

    Item {
        width: root.width
        height: 40

        SheetButton {
            objectName: "remove_due"
            width: Math.min(implicitWidth, root.width)
            height: 40
            text: qsTr("Remove due day")
            onClicked: root.remove()
        }
    }
}
