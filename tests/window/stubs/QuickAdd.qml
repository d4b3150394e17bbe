import QtQuick
import Brindlow

// Stand-in quick add: takes the focus when built.
FocusScope {
    id: root

    property int day: 0

    signal added(var task, int day)
    signal close

    implicitHeight: 120
    Component.onCompleted: root.forceActiveFocus()
}
