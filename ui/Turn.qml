import QtQuick
import Brindlow

// The pager of the Statistics page: "‹" and "›" report a step back or forward; the host moves the
// period. Neither button is ever disabled: the receiver clamps.
Item {
    id: root

    signal turn(int step)
    signal previous
    signal next

    implicitWidth: back.preferred_width + 8 + forward.preferred_width
    implicitHeight: Math.max(back.preferred_height, forward.preferred_height)

    onPrevious: root.turn(-1)
    onNext: root.turn(1)

    component TurnButton: Item {
        id: button

        required property string glyph
        readonly property real preferred_width: Math.max(cap.implicitWidth, 24) + 8
        readonly property real preferred_height: Math.max(cap.implicitHeight, 24) + 8

        signal clicked

        width: button.preferred_width

        Rectangle {
            id: face

            y: (button.height - face.height) / 2
            width: button.width
            height: Math.max(Math.min(button.height, button.preferred_height), 32)
            radius: 8
            color: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, area.containsMouse ? 1 : 0)

            Behavior on color {
                enabled: Theme.animations

                ColorAnimation {
                    duration: 120
                }
            }

            KeyCap {
                id: cap

                x: 4
                y: 4
                width: Math.max(face.width - 8, 24)
                height: Math.max(face.height - 8, 24)
                text: button.glyph
            }

            MouseArea {
                id: area

                anchors.fill: parent
                hoverEnabled: true
                onClicked: button.clicked()
            }
        }
    }

    TurnButton {
        id: back

        objectName: "turn_previous"
        height: root.height
        glyph: "‹"
        onClicked: root.previous()
    }

    TurnButton {
        id: forward

        objectName: "turn_next"
        x: back.width + 8
        height: root.height
        glyph: "›"
        onClicked: root.next()
    }
}
