import QtQuick
import Brindlow

// One day of the picker's month grid, 36 x 36 px inside its 40 px slot. Blank cells (day 0) pad the
// weeks before and after the month: they draw nothing and take no clicks.
Item {
    id: root

    property int day: 0
    property int offset: 0
    property bool has_tasks: false
    property int selected_day: 0
    property int minimum: -100000

    readonly property bool blank: root.day === 0
    readonly property bool selectable: root.day >= 1 && root.offset >= root.minimum
    readonly property bool selected: !root.blank && root.offset === root.selected_day
    readonly property bool today: !root.blank && root.offset === 0
    readonly property color hover_color: Theme.hover

    signal picked(int day)

    width: 36
    height: 36
    visible: !root.blank

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.selected ? Theme.pair("#d6d2cb", "#363431")
                             : Qt.rgba(root.hover_color.r, root.hover_color.g, root.hover_color.b,
                                       area.containsMouse && root.selectable ? 1 : 0)
        border.width: root.today && !root.selected ? 1 : 0
        border.color: Theme.grey

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }
    }

    Text {
        id: number

        x: (36 - width) / 2
        y: (36 - height) / 2 - 2
        text: root.day
        font.pixelSize: 15
        font.weight: root.today || root.selected ? Font.DemiBold : Font.Normal
        color: root.selected ? Theme.pair("#1c1b1a", "#f4f3f0") : root.selectable ? Theme.text : Theme.line
        Accessible.role: Accessible.StaticText
        Accessible.name: number.text
    }

    Rectangle {
        x: 16
        y: 27
        width: 4
        height: 4
        radius: 2
        visible: root.has_tasks
        color: root.selected ? Theme.pair("#1c1b1a", "#f4f3f0") : Theme.grey
    }

    MouseArea {
        id: area

        anchors.fill: parent
        enabled: root.selectable && !root.blank
        hoverEnabled: true
        onClicked: root.picked(root.offset)
    }
}
