import QtQuick

// A form label with an on/off switch beside it. Only the track is clickable; Tab reaches the switch and
// Space or Return toggles it. The owner negates the value behind `on`.
Item {
    id: root

    property string text
    property string subtitle
    property bool on: false

    signal toggled

    implicitWidth: caption.implicitWidth + 16 + 40
    implicitHeight: Math.max(caption.implicitHeight, 24)
    activeFocusOnTab: true

    Keys.onPressed: event => {
        if (!ring.activates(event))
            return;
        event.accepted = true;
        root.toggled();
    }

    Label {
        id: caption

        width: Math.max(root.width - 16 - 40, 0)
        text: root.text
        subtitle: root.subtitle
    }

    Rectangle {
        id: track

        x: root.width - 40
        y: Math.max((root.height - 24) / 2, 0)
        width: 40
        height: 24
        radius: 12
        color: root.on ? Theme.pair("#d6d2cb", "#363431") : Theme.line

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        Rectangle {
            objectName: "knob"
            x: root.on ? 19 : 3
            y: 3
            width: 18
            height: 18
            radius: 9
            color: Theme.surface

            Behavior on x {
                enabled: Theme.animations

                NumberAnimation {
                    duration: 120
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            }
        }

        FocusRing {
            id: ring

            target: root
            control_radius: 12
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.toggled()
        }
    }
}
