import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the check-box layer reaches outer ids.

// The raised copy of a dragged Today row that follows the pointer. It only shows; the drop is the row's.
Item {
    id: root

    property var task: ({})
    property int number: 0

    height: content.card_height

    Shadow {
        anchors.fill: card
        source: card
        horizontalOffset: 0
        verticalOffset: 6
        radius: 18
        samples: 37
        color: "#2a000000"
    }

    Rectangle {
        id: card

        width: root.width
        height: root.height
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: Theme.line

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

    TodayTaskContent {
        id: content

        width: root.width
        height: root.height
        task: ({
                title: root.task.title ?? "",
                description: root.task.description ?? "",
                color: root.task.color ?? "transparent",
                due: root.task.due,
                has_due: root.task.has_due ?? false,
                recurring: root.task.recurring ?? false,
                routine_id: root.task.routine_id ?? ""
            })
        number: root.number.toString()
    }

    DragTouch {
        width: root.width
        height: root.height
        draggable: false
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
            onChecked: n => Store.check(root.task.id ?? "", n)
        }
    }
}
