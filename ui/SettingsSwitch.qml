import QtQuick
import Brindlow

// An on/off switch that only reports clicks: its owner binds `on` to the state it shows.
Rectangle {
    id: root

    property bool on: false

    signal toggled()

    implicitWidth: 40
    implicitHeight: 24
    width: implicitWidth
    height: implicitHeight
    radius: 12
    color: root.on ? Theme.pair("#d6d2cb", "#363431") : Theme.line

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: root.on
    Accessible.onToggleAction: root.toggled()
    Accessible.onPressAction: root.toggled()

    Behavior on color {
        ColorAnimation { duration: Theme.duration(120) }
    }

    Rectangle {
        x: root.on ? 19 : 3
        y: 3
        width: 18
        height: 18
        radius: 9
        color: Theme.surface

        Behavior on x {
            NumberAnimation {
                duration: Theme.duration(120)
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }

    MouseArea {
        anchors.fill: parent

        onClicked: root.toggled()
    }
}
