import QtQuick
import Brindlow

// The Today page's foot while a new task is placed: move it to the top or bottom, confirm, or cancel.
// The key caps name the page's placement keys; the bar itself handles none. The row never wraps.
Row {
    id: root

    property bool pending_top: false

    signal move(bool top)
    signal confirm
    signal cancel

    spacing: 4

    KeyButton {
        objectName: "move_chip"
        key: "tab"
        label: root.pending_top ? qsTr("Move to bottom") : qsTr("Move to top")
        onClicked: root.move(!root.pending_top)
    }

    KeyButton {
        objectName: "confirm_chip"
        return_glyph: true
        label: qsTr("Confirm")
        onClicked: root.confirm()
    }

    KeyButton {
        objectName: "cancel_chip"
        key: "esc"
        label: qsTr("Cancel")
        onClicked: root.cancel()
    }
}
