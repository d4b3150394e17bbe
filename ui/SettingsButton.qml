import QtQuick
import Brindlow

// The push button of the account pages: bordered, or filled for the confirming action.
Rectangle {
    id: root

    property string text
    property bool primary: false

    signal clicked()

    readonly property color filled: Theme.pair("#d6d2cb", "#363431")

    implicitWidth: label.implicitWidth + 36
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: root.primary
        ? (area.containsMouse ? Qt.hsva(root.filled.hsvHue, root.filled.hsvSaturation, root.filled.hsvValue / 1.2, 1) : root.filled)
        : (area.containsMouse ? Theme.hover : Theme.surface)
    border.width: root.primary ? 0 : 1
    border.color: Theme.line

    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.onPressAction: if (root.enabled) root.clicked()

    Behavior on color {
        ColorAnimation { duration: Theme.duration(120) }
    }

    Text {
        id: label

        anchors.centerIn: parent
        text: root.text
        // A button that is not live (a sign-out under way) shows its label in the hint colour.
        color: !root.enabled ? Theme.grey : root.primary ? Theme.pair("#1c1b1a", "#f4f3f0") : Theme.text
        font.pixelSize: 15
        font.weight: root.primary ? 600 : 400
        maximumLineCount: 1
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true

        onClicked: root.clicked()
    }
}
