import QtQuick
import Brindlow

// Stand-in quick add: takes the focus when built, and keeps the text of the keys it gets.
FocusScope {
    id: root

    property int day: 0
    property string typed: ""

    signal added(var task, int day)
    signal close

    implicitHeight: 120
    Keys.onPressed: event => root.typed += event.text
    Component.onCompleted: root.forceActiveFocus()
}
