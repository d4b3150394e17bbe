pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes

// Minimize, maximize/restore and close for a window without a system title bar, in the Windows look
// (flat 46 px buttons, red close) or the circle look. It only reports clicks; the host acts.
Row {
    id: root

    property bool windows: false
    property real title_height: 0
    property bool maximized: false


    signal minimize
    signal maximize
    signal close

    spacing: root.windows ? 0 : 12

    Repeater {
        model: [
            "M 0 5 L 10 5",
            "",
            "M 0.5 0.5 L 9.5 9.5 M 9.5 0.5 L 0.5 9.5"
        ]

        delegate: Rectangle {
            id: button

            required property int index
            required property string modelData

            readonly property bool closing: button.index === 2
            readonly property color rest: Theme.hover
            readonly property color line: Theme.line

            width: root.windows ? 46 : 24
            height: root.windows ? root.title_height : 24
            radius: root.windows ? 0 : height / 2
            color: {
                if (root.windows) {
                    const hover = button.closing ? Qt.color("#c42b1c") : button.rest;
                    return Qt.rgba(hover.r, hover.g, hover.b, area.containsMouse ? 1 : 0);
                }
                if (area.pressed)
                    return button.line;
                if (area.containsMouse)
                    return Qt.rgba(button.line.r, button.line.g, button.line.b, 0.7);
                return button.rest;
            }

            Behavior on color {
                enabled: Theme.animations

                ColorAnimation {
                    duration: 120
                }
            }

            Glyph {
                objectName: "control_icon"
                visible: !button.closing
                x: root.windows ? 18 : 7
                y: (button.height - 10) / 2
                width: 10
                height: 10

                ShapePath {
                    strokeWidth: 1
                    strokeColor: Theme.text
                    fillColor: "transparent"

                    PathSvg {
                        path: button.index !== 1 ? button.modelData
                                                 : root.maximized
                                                   ? "M 0 2.5 L 7.5 2.5 L 7.5 10 L 0 10 Z M 2.5 2.5 L 2.5 0 L 10 0 L 10 7.5 L 7.5 7.5"
                                                   : "M 0.5 0.5 L 9.5 0.5 L 9.5 9.5 L 0.5 9.5 Z"
                    }
                }
            }

            CloseCross {
                objectName: button.closing ? "close_cross" : ""
                visible: button.closing
                x: root.windows ? 18 : 7
                y: (button.height - 10) / 2
                color: root.windows && area.containsMouse ? "#ffffff" : Theme.text
            }

            MouseArea {
                id: area

                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    if (button.index === 0)
                        root.minimize();
                    else if (button.index === 1)
                        root.maximize();
                    else
                        root.close();
                }
            }
        }
    }
}
