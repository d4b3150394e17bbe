import QtQuick
import Brindlow

// One line across the window while the open database stands nowhere else and cannot be saved: the program keeps it
// and tries again, and a close waits for the save.
Rectangle {
    id: root

    // Store.unsaved: 1 unsaved, 2 unsaved and the close waits.
    property int state_shown: Store.unsaved

    // A narrow window (or the longer German text) wraps the line rather than cut off what the program does about it.
    height: root.visible ? Math.max(28, line.implicitHeight + 12) : 0
    visible: root.state_shown > 0
    color: "#b0614f"

    Text {
        id: line

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: root.state_shown === 2
            ? qsTr("The database is gone from its file and cannot be saved: Brindlow ends once it is put back or saved.")
            : qsTr("The database is gone from its file and cannot be saved: Brindlow keeps it open and tries again.")
        color: "white"
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
}
