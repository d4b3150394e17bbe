import QtQuick
import QtQuick.Shapes
import Brindlow

// Names the focus task above the clock: its goal, and its title as a button that opens the description
// when there is one. The host places it so that it grows upward from its bottom edge; a title too long for the
// room above that edge is cut to the lines that fit, so the block never reaches over the page's top.
Item {
    id: root

    // The height the block may take: from the page's top down to the block's bottom edge.
    required property real room
    // The description panel is open: the title stays lit.
    property bool lit: false

    readonly property bool has_description: Store.focus.description !== ""
    // The title's lines that fit under the goal row; one at least.
    readonly property int title_lines: Math.max(1, Math.floor((root.room - goal_row.height - 10) / line.implicitHeight))

    signal open

    implicitHeight: goal_row.height + 10 + button.height

    Row {
        id: goal_row

        x: Math.max((root.width - width) / 2, 0)
        height: Math.max(10, goal_name.implicitHeight)
        spacing: 8

        GoalDot {
            id: dot

            height: goal_row.height
            color: Store.focus.color
        }

        // A name too long for the block is elided inside it, beside the dot.
        Text {
            id: goal_name

            objectName: "goal_name"
            width: Math.min(goal_name.implicitWidth, Math.max(root.width - dot.width - goal_row.spacing, 0))
            height: goal_row.height
            text: FieldText.shown(Store.focus.goal_name, FieldText.OneLine)
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 16
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.name: text
        }
    }

    Rectangle {
        id: button

        readonly property real glyph_room: root.has_description ? 10 + 18 : 0
        readonly property real natural: 8 + widest.implicitWidth + button.glyph_room + 8

        objectName: "title_button"
        x: Math.max((root.width - width) / 2, 0)
        y: goal_row.height + 10
        width: Math.max(Math.min(button.natural, root.width), 16 + button.glyph_room)
        height: Math.max(title.implicitHeight, 18)
        radius: 8
        color: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b,
                       root.has_description && (area.containsMouse || root.lit) ? 1 : 0)

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        // The title unwrapped: as wide as its widest line.
        Text {
            id: widest

            visible: false
            text: title.text
            textFormat: Text.PlainText
            font: title.font
        }

        Text {
            id: title

            objectName: "title"
            x: 8
            width: Math.max(button.width - 16 - button.glyph_room, 0)
            // Each line break of the stored title starts a line, as a multi-line field shows it.
            text: FieldText.shown(Store.focus.title, FieldText.Lines)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 26
            font.weight: 500
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: root.title_lines
            elide: Text.ElideRight
            Accessible.name: text
        }

        // The title on one line, as the text lays it: its lines lie whole pixels apart, a little more than the
        // font's height, and a line in a fallback face may be taller still. Its start is enough to tell, and a
        // title of megabytes is not laid out twice. Its line breaks are spaces here, or it would measure them all.
        Text {
            id: line

            visible: false
            text: FieldText.shown(title.text.slice(0, 1000), FieldText.OneLine)
            textFormat: Text.PlainText
            font: title.font
        }

        Loader {
            active: root.has_description
            x: title.x + title.width + 10
            y: (button.height - 18) / 2
            width: 18
            height: 18

            // An "i" in a circle, drawn in a 14 px box scaled to 18 px, its stroke with it.
            sourceComponent: Glyph {
                objectName: "info_glyph"

                ShapePath {
                    strokeColor: Theme.grey
                    strokeWidth: 1.5 * 18 / 14
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    scale: Qt.size(18 / 14, 18 / 14)
                    startX: 1
                    startY: 7

                    PathArc {
                        x: 13
                        y: 7
                        radiusX: 6
                        radiusY: 6
                    }
                    PathArc {
                        x: 1
                        y: 7
                        radiusX: 6
                        radiusY: 6
                    }
                    PathMove {
                        x: 7
                        y: 6.5
                    }
                    PathLine {
                        x: 7
                        y: 10
                    }
                    PathMove {
                        x: 7
                        y: 4
                    }
                    PathLine {
                        x: 7
                        y: 4.5
                    }
                }
            }
        }

        MouseArea {
            id: area

            anchors.fill: parent
            enabled: root.has_description
            hoverEnabled: true
            onClicked: {
                if (Store.has_focus && root.has_description)
                    root.open();
            }
        }
    }
}
