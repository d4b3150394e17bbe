import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the row delegates reach outer ids.

// One later planned day below the Today list, faded: its label and its tasks, numbered from 1. Its rows
// cannot be selected or dragged; a double click opens the editor on the task for the group's day.
Item {
    id: root

    required property var modelData

    readonly property var date: root.modelData.date
    readonly property var tasks: root.modelData.tasks

    // A double click on a row: the page opens the editor on the task for this group's day.
    signal edit(var task, var date)

    objectName: "planned_day_" + root.date.offset
    height: group.implicitHeight + 18
    opacity: 0.45

    Column {
        id: group

        y: 18
        width: root.width
        spacing: 6

        Text {
            width: group.width
            // The revision is part of the expression: compiled bindings drop a value read and not used.
            text: Names.revision >= 0 ? Names.day(root.date) : ""
            color: Theme.grey
            font.pixelSize: 15
            font.weight: 600
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Repeater {
            model: root.tasks

            delegate: Item {
                id: row

                required property int index
                required property var modelData

                objectName: "planned_row_" + row.index
                width: group.width
                height: content.card_height

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: touch.containsMouse ? Theme.hover : Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, 0)

                    Behavior on color {
                        enabled: Theme.animations

                        ColorAnimation {
                            duration: 120
                        }
                    }
                }

                TodayTaskContent {
                    id: content

                    width: row.width
                    height: row.height
                    task: row.modelData
                    number: Number(row.index + 1).toString()
                }

                DragTouch {
                    id: touch

                    anchors.fill: parent
                    draggable: false
                    onDoubleClicked: root.edit(row.modelData, root.date)
                }

                Loader {
                    active: content.has_description
                    x: content.description_x
                    y: content.description_y
                    width: content.description_width
                    height: content.description_height

                    sourceComponent: Markdown {
                        text: content.description
                        font_size: 15
                        show_text: false
                        onChecked: n => Store.check(row.modelData.id, n)
                    }
                }
            }
        }
    }
}
