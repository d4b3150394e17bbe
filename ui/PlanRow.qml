import QtQuick
import QtQuick.Shapes
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the chip delegates reach outer ids.

// One plan row: the "Monthly and Yearly" heading above the monthly row, then the row box with the day
// name, the routine chips, "Nothing" for an empty row and the add button. During a drag the row and its
// chips tell the page where the pointer points.
Item {
    id: root

    // The Plan page that owns the selection and the drag.
    required property var page
    required property int index
    required property int weekday
    required property bool today
    required property var routines

    readonly property bool selected: root.index === root.page.selected_day
    readonly property int count: root.routines ? root.routines.length : 0
    // The row box's top in the list's content and its height: the monthly row's heading lies above it.
    readonly property real box_top: root.y + box.y
    readonly property real box_height: box.height
    // The part of the chips' flow that the list shows, in the flow's own terms: the chips outside it are not drawn.
    // Both stay put while the row lies wholly outside, so that scrolling asks nothing of the chips of that row.
    readonly property real shown_top: Math.max(0, Math.min(flow.height, root.flow_y_of(0)))
    readonly property real shown_bottom: Math.max(0, Math.min(flow.height, root.flow_y_of(root.page.list_height)))
    readonly property bool over: root.page.drag_day >= 0 && root.page.list_pointer_y >= 0
                                 && root.page.list_pointer_y < root.page.list_height
                                 && root.page.content_x >= 0 && root.page.content_x < root.width
                                 && root.page.content_y >= root.box_top
                                 && root.page.content_y < root.box_top + root.box_height

    // Where the line `list_y` below the list's top lies in the chips' flow.
    function flow_y_of(list_y: real): real {
        return list_y - root.page.scroll_offset - root.box_top - flow.y;
    }

    function chip_at(i: int): Item {
        return chips.itemAt(i);
    }

    // Entering a row points at its end, unless the pointer already lies on one of its chips.
    function retarget() {
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i);
            if (chip && chip.side >= 0) {
                root.page.set_drop(root.index, i + chip.side);
                return;
            }
        }
        root.page.set_drop(root.index, root.count);
    }

    implicitHeight: column.implicitHeight

    onOverChanged: {
        if (root.over)
            root.retarget();
    }

    Column {
        id: column

        width: root.width
        spacing: 8

        Loader {
            active: root.weekday === 7
            width: root.width

            sourceComponent: Column {
                topPadding: 16
                spacing: 16

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.line
                }

                Text {
                    width: parent.width
                    text: qsTr("Monthly and Yearly")
                    color: Theme.grey
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            id: box

            readonly property real side: Theme.compact ? 12 : 16

            width: root.width
            // Compact rows keep the day name as high as their chip column.
            height: Math.max(Theme.compact ? (root.count + 1) * 30 + 24 + root.count * 8 : 0, name.contentHeight,
                             flow.implicitHeight)
            radius: 8
            color: root.today ? Theme.surface : "transparent"
            border.width: root.over || root.selected || root.today ? 1 : 0
            border.color: root.over && root.count === 0 ? Theme.pair("#d6d2cb", "#363431")
                        : root.selected && root.page.selected_routine < 0 ? Theme.grey : Theme.line

            MouseArea {
                anchors.fill: parent
                onClicked: root.page.select_row(root.index)
                onDoubleClicked: root.page.add_to(root.index)
            }

            Text {
                id: name

                x: box.side
                width: Theme.compact ? 40 : 48
                height: box.height
                text: Names.revision >= 0 ? Names.row(root.weekday) : ""
                color: root.today ? Theme.text : Theme.grey
                font.pixelSize: 15
                font.weight: root.today ? Font.DemiBold : Font.Normal
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Flow {
                id: flow

                x: name.x + name.width + 8
                width: Math.max(0, box.width - x - box.side)
                topPadding: 12
                bottomPadding: 12
                spacing: 8

                Loader {
                    active: root.count === 0 && !Theme.compact
                    visible: active

                    sourceComponent: Text {
                        height: 30
                        text: qsTr("Nothing")
                        color: Theme.line
                        font.pixelSize: 15
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                Repeater {
                    id: chips

                    model: root.routines

                    delegate: RoutineChip {
                        id: chip

                        required property int index
                        required property var modelData
                        // Which half of the chip the dragging pointer is over: -1 none, 0 left, 1 right.
                        readonly property int side: {
                            if (!root.over)
                                return -1;
                            const left = flow.x + chip.x;
                            const top = root.box_top + flow.y + chip.y;
                            const px = root.page.content_x;
                            const py = root.page.content_y;
                            if (px < left || px >= left + chip.width || py < top || py >= top + chip.height)
                                return -1;
                            return px < left + chip.width / 2 ? 0 : 1;
                        }

                        // Compact rows stack their chips in one column.
                        width: Theme.compact ? flow.width : Math.min(chip.implicitWidth, flow.width)
                        height: implicitHeight
                        routine: chip.modelData
                        drawn: chip.y + chip.height > root.shown_top && chip.y < root.shown_bottom
                        selected: root.selected && chip.index === root.page.selected_routine
                        dragged: root.index === root.page.drag_day && chip.index === root.page.drag_row
                        marker: root.page.marker_of(root.index, chip.index, root.count)

                        onSideChanged: {
                            if (chip.side >= 0)
                                root.page.set_drop(root.index, chip.index + chip.side);
                        }
                        onSelect: root.page.select_routine(root.index, chip.index)
                        onEdit: root.page.edit_routine(root.index, chip.index)
                        onDrag: (x, y, dx, dy) => root.page.drag_move(chip, root.index, chip.index, x, y, dx, dy)
                        onDrop: root.page.drag_end(chip)

                        // A chip rebuilt by a refresh in the middle of its drag never reports the drop.
                        Component.onDestruction: root.page.chip_gone(chip)
                    }
                }

                Rectangle {
                    objectName: "add"
                    width: 30
                    height: 30
                    radius: 8
                    color: add_area.containsMouse ? Theme.hover
                                                  : Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, 0)

                    Behavior on color {
                        enabled: Theme.animations

                        ColorAnimation {
                            duration: 120
                        }
                    }

                    Glyph {
                        objectName: "plus"
                        x: 9
                        y: 9
                        width: 12
                        height: 12

                        ShapePath {
                            strokeWidth: 1.5
                            strokeColor: Theme.grey
                            fillColor: "transparent"
                            capStyle: ShapePath.FlatCap
                            scale: Qt.size(12 / 14, 12 / 14)

                            PathMove { x: 7; y: 1 }
                            PathLine { x: 7; y: 13 }
                            PathMove { x: 1; y: 7 }
                            PathLine { x: 13; y: 7 }
                        }
                    }

                    MouseArea {
                        id: add_area

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.page.add_to(root.index)
                    }
                }
            }
        }
    }
}
