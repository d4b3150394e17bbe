import QtQuick
import Brindlow

// A goal that counts in the statistics, with its hours in the shown period.
Item {
    id: root

    required property var goal
    property bool included: false
    property real hours: 0
    readonly property bool shown: root.included && (!root.goal.archived || root.hours > 0)

    visible: root.shown
    implicitWidth: 10 + 8 + name.implicitWidth + 8 + hours_text.implicitWidth
    implicitHeight: Math.max(10, name.implicitHeight, hours_text.implicitHeight)

    Rectangle {
        y: (root.height - 10) / 2
        width: 10
        height: 10
        radius: 5
        color: root.goal.color
    }

    Text {
        id: name

        x: 18
        height: root.height
        text: FieldText.shown(root.goal.name, FieldText.OneLine)
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 16
        Accessible.role: Accessible.StaticText
        Accessible.name: name.text
    }

    Text {
        id: hours_text

        x: 18 + name.implicitWidth + 8
        height: root.height
        text: Names.revision >= 0 ? Names.hours(root.hours) : ""
        color: Theme.grey
        font.pixelSize: 16
        Accessible.role: Accessible.StaticText
        Accessible.name: hours_text.text
    }
}
