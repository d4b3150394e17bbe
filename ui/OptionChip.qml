import QtQuick

// A choice of the task editor: a rounded box with a label and an optional goal dot, drawn as chosen or
// not. The owner decides what is chosen and what a click changes. Tab reaches it; Space or Return
// presses it.
Item {
    id: root

    property string text
    property bool selected: false
    property color color: "transparent"

    readonly property bool has_dot: root.color.a > 0
    readonly property bool hovered: area.containsMouse
    readonly property color hover_color: Theme.hover

    signal clicked

    // Whole pixels: the layout rounds widths down, which would elide a label that fits.
    implicitWidth: 12 + (root.has_dot ? 18 : 0) + Math.ceil(label.implicitWidth) + 1 + 12
    implicitHeight: 34
    activeFocusOnTab: true

    Keys.onPressed: event => {
        if (!ring.activates(event))
            return;
        event.accepted = true;
        root.clicked();
    }

    Rectangle {
        objectName: "chip_box"
        anchors.fill: parent
        radius: 8
        border.width: 1
        border.color: root.selected ? Theme.grey : Theme.line
        color: root.selected ? Theme.background
                             : root.hovered ? root.hover_color
                                            : Qt.rgba(root.hover_color.r, root.hover_color.g, root.hover_color.b, 0)

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        Behavior on border.color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }
    }

    // The content is centred when the chip is wider than it needs, and the label elided when narrower.
    Item {
        id: content

        x: Math.max((root.width - root.implicitWidth) / 2, 0) + 12
        width: Math.max(Math.min(root.width, root.implicitWidth) - 24, 0)
        height: root.height

        GoalDot {
            visible: root.has_dot
            height: content.height
            color: root.color
        }

        Text {
            id: label

            x: root.has_dot ? 18 : 0
            width: Math.max(content.width - label.x, 0)
            height: content.height
            text: root.text
            textFormat: Text.PlainText
            color: root.selected ? Theme.text : Theme.grey
            font.pixelSize: 15
            font.weight: root.selected ? 600 : 400
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
        }
    }

    FocusRing {
        id: ring
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
