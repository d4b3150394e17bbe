pragma ComponentBehavior: Bound

import QtQuick

// "−", a value and "+" in one row. It holds no value: the buttons only ask the host to change it,
// and the host clamps it and gives the new text back.
Item {
    id: root

    property string text


    signal decrement
    signal increment

    implicitWidth: 28 + 4 + value.implicitWidth + 4 + 28
    implicitHeight: Math.max(28, value.implicitHeight)

    component StepButton: Rectangle {
        id: button

        required property string glyph
        readonly property color fill: Theme.hover

        signal clicked

        width: 28
        height: 28
        radius: 8
        color: Qt.rgba(button.fill.r, button.fill.g, button.fill.b, area.containsMouse ? 1 : 0)

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        Text {
            x: (28 - width) / 2
            y: (28 - height) / 2
            text: button.glyph
            color: Theme.grey
            font.pixelSize: 16
        }

        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }

    StepButton {
        glyph: "\u2212"
        onClicked: root.decrement()
    }

    Text {
        id: value

        x: 32
        width: Math.max(root.width - 64, 0)
        height: root.height
        text: root.text
        color: Theme.text
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
    }

    StepButton {
        x: root.width - 28
        glyph: "+"
        onClicked: root.increment()
    }
}
