import QtQuick
import Brindlow

// Stand-in update dialog.
FocusScope {
    id: root

    signal close

    implicitHeight: 240
    Component.onCompleted: root.forceActiveFocus()
}
