import QtQuick
import Brindlow

// One row of a settings card: a label (elided) with an optional wrapped hint on the left, a control at
// the right end, and a divider under every row but the last of its card.
Item {
    id: root

    property string label
    property string hint
    property bool divider: true
    property real control_width: 0
    property real control_height: 0
    default property alias control: slot.data

    readonly property real column_width: Math.max(root.width - 36 - (root.control_width + 16), 0)
    readonly property real column_height: title.implicitHeight + (root.hint !== "" ? 2 + hint_text.implicitHeight : 0)

    implicitHeight: Math.max(root.column_height + 24, 60)

    Item {
        x: 18
        y: (root.height - root.column_height) / 2
        width: root.column_width
        height: root.column_height
        clip: root.column_width <= 0

        Text {
            id: title

            width: parent.width
            text: root.label
            color: Theme.text
            font.pixelSize: 15
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: root.label
        }

        Text {
            id: hint_text

            y: title.implicitHeight + 2
            width: parent.width
            visible: root.hint !== ""
            text: root.hint
            color: Theme.grey
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: root.hint
        }
    }

    Item {
        id: slot

        x: root.width - 18 - root.control_width
        y: (root.height - root.control_height) / 2
        width: root.control_width
        height: root.control_height
    }

    Rectangle {
        x: 18
        y: root.height - 1
        width: Math.max(root.width - 18, 0)
        height: 1
        visible: root.divider
        color: Theme.line
    }
}
