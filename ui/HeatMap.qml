import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component (the tool tip), so delegates here reach outer ids.

// The days of a year in week columns, shaded in five levels by the hours worked, with a tool tip for
// the day under the pointer.
Item {
    id: root

    required property var period
    required property real content_width

    readonly property int weeks: Math.max(root.period.weeks, 1)
    // At least 4 px, so a very narrow window still draws 1 px cells instead of none or negative ones.
    readonly property real pitch: Math.max(Math.min((root.content_width - 52) / root.weeks, 18), 4)
    readonly property real cell: root.pitch - 3
    readonly property real grid_left: 52 + (root.content_width - 52 - (root.period.weeks * root.pitch - 3)) / 2
    // The cells' places and size on device pixels, once for each column and each row: the cells of one share them,
    // so each is as large and a change of the window's size computes 60 of them, not twice 366.
    readonly property var columns: {
        const list = [];
        for (let c = 0; c < root.period.weeks; ++c)
            list.push(pixels.across_by(root.grid_left + c * root.pitch, root.cell));
        return list;
    }
    readonly property var rows: {
        const list = [];
        for (let r = 0; r < 7; ++r)
            list.push(pixels.down_by(r * root.pitch, root.cell));
        return list;
    }
    property int hovered: -1
    readonly property var square: root.hovered >= 0 && root.hovered < root.period.squares.length
                                  ? root.period.squares[root.hovered] : null
    // The hovered square, or zeros while there is none.
    readonly property var shown_square: root.square ?? ({ column: 0, row: 0, day: 0, month: 0, weekday: 0, hours: 0 })

    function fill(level: int, dark: bool): color {
        if (level <= 0)
            return Theme.line;
        const base = dark ? Qt.color("#d6d2cb") : Qt.color("#363431");
        return Qt.rgba(base.r, base.g, base.b, Math.min(level, 4) / 4);
    }

    width: root.content_width
    implicitHeight: 7 * root.pitch - 3

    Repeater {
        model: [0, 2, 4, 6]

        delegate: Text {
            id: label

            required property int modelData

            objectName: "heat_label"
            x: root.grid_left - 52
            y: label.modelData * root.pitch + (root.cell - label.implicitHeight) / 2
            width: 40
            text: Names.weekdays_short[Preferences.week_start === 1 ? (label.modelData + 6) % 7 : label.modelData] ?? ""
            color: Theme.grey
            font.pixelSize: 14
            horizontalAlignment: Text.AlignRight
        }
    }

    Repeater {
        id: cells

        objectName: "heat_cells"
        model: root.period.squares

        delegate: PixelRectangle {
            id: cell

            required property int index
            required property var modelData

            readonly property var across: root.columns[cell.modelData.column] ?? { y: 0, height: 0, covered: 0 }
            readonly property var down: root.rows[cell.modelData.row] ?? { y: 0, height: 0, covered: 0 }

            objectName: "heat_cell"
            // From the device pixel nearest its place, every cell as large.
            x: cell.across.y
            y: cell.down.y
            width: Math.max(cell.across.height, 0)
            height: Math.max(cell.down.height, 0)
            radius: 3
            color: root.fill(cell.modelData.level, Theme.dark)

            MouseArea {
                id: area

                anchors.fill: parent
                hoverEnabled: true
                onContainsMouseChanged: {
                    if (area.containsMouse)
                        root.hovered = cell.index;
                    else if (root.hovered === cell.index)
                        root.hovered = -1;
                }
            }
        }
    }

    Loader {
        id: tooltip

        objectName: "heat_tooltip"
        active: root.square !== null
        z: 1

        sourceComponent: Item {
            id: tip

            readonly property real w: 10 + date.implicitWidth + 8 + hours.implicitWidth + 10
            readonly property real t: 12 + Math.max(date.implicitHeight, hours.implicitHeight)
            readonly property string date_text: date.text
            readonly property string hours_text: hours.text

            x: Math.max(Math.min(root.grid_left + root.shown_square.column * root.pitch + (root.cell - tip.w) / 2,
                                 root.content_width - tip.w), 0)
            y: root.shown_square.row * root.pitch - tip.t - 6
            width: tip.w
            height: tip.t

            Shadow {
                anchors.fill: box
                source: box
                horizontalOffset: 0
                verticalOffset: 6
                radius: 18
                samples: 37
                color: "#2a000000"
            }

            Rectangle {
                id: box

                anchors.fill: parent
                radius: 8
                color: Theme.surface
                border.width: 1
                border.color: Theme.line
            }

            Text {
                id: date

                x: 10
                y: 6
                height: tip.t - 12
                text: qsTr("%1, %2 %3").arg(Names.weekdays_short[root.shown_square.weekday] ?? "")
                                     .arg(root.shown_square.day).arg(Names.months_short[root.shown_square.month] ?? "")
                color: Theme.text
                font.pixelSize: 14
            }

            Text {
                id: hours

                x: 10 + date.implicitWidth + 8
                y: 6
                height: tip.t - 12
                text: Names.revision >= 0 ? Names.hours(root.shown_square.hours) : ""
                color: Theme.grey
                font.pixelSize: 14
            }
        }
    }

    // The map is its loader's item, and the page's layout moves the loader.
    DevicePixels {
        id: pixels

        levels: 2
    }
}
