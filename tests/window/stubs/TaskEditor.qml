import QtQuick
import Brindlow

// Stand-in task editor.
FocusScope {
    id: root

    property var draft
    property bool wide: false

    signal close

    implicitHeight: 900
    Component.onCompleted: root.forceActiveFocus()
}
