import QtQuick
import Brindlow

// A goal of the Statistics filter: a click takes the goal out of the statistics or puts it back.
Rectangle {
    id: root

    required property var goal
    property bool included: false
    property real hours: 0
    readonly property bool shown: !root.goal.archived || root.hours > 0

    signal clicked

    visible: root.shown
    implicitWidth: 10 + 10 + 8 + name.implicitWidth + 12
    implicitHeight: 6 + Math.max(10, name.implicitHeight) + 6
    radius: 8
    color: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, area.containsMouse ? 1 : 0)

    Behavior on color {
        enabled: Theme.animations

        ColorAnimation {
            duration: 120
        }
    }

    Rectangle {
        id: dot

        x: 10
        y: Math.max(root.height - 12 - 10, 0) / 2 + 6
        width: 10
        height: 10
        radius: 5
        border.width: 1.5
        border.color: root.goal.color
        color: root.included ? root.goal.color : Qt.rgba(root.goal.color.r, root.goal.color.g, root.goal.color.b, 0)
    }

    Text {
        id: name

        x: 28
        y: 6
        height: Math.max(root.height - 12, 0)
        text: FieldText.shown(root.goal.name, FieldText.OneLine)
        textFormat: Text.PlainText
        color: root.included ? Theme.text : Theme.grey
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: name.text
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
