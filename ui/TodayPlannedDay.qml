import QtQuick
import Brindlow

// The label of a later planned day below the Today list, faded like the day's rows, which follow it as
// rows of the list. The shown day's own rows come first, under an empty section that shows nothing.
Item {
    id: root

    // The planned day's offset from today as text; empty for the shown day's rows.
    required property string section

    readonly property bool planned: root.section !== ""

    objectName: root.planned ? "planned_day_" + root.section : ""
    // The group's top padding, its label, and the list's spacing before its first row.
    height: root.planned ? 18 + label.implicitHeight + 6 : 0
    visible: root.planned
    opacity: 0.45

    Text {
        id: label

        y: 18
        width: root.width
        // The revision is part of the expression: compiled bindings drop a value read and not used.
        text: Names.revision >= 0 && root.planned ? Names.day(Store.date(Number(root.section))) : ""
        color: Theme.grey
        font.pixelSize: 15
        font.weight: 600
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
