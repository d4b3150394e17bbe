import QtQuick
import Brindlow

// The raised copy of a dragged Today row that follows the pointer. It only shows; the drop is the row's.
Item {
    id: root

    property var task: ({})
    property int number: 0

    height: content.card_height

    // The part of the ghost on screen, in its own coordinates: a long description draws only its rows there,
    // and the shadow is cast by the card's outline cut to it (the whole card could be taller than any
    // texture).
    property real shown_top: 0
    property real shown_bottom: 1e9

    Rectangle {
        id: outline

        readonly property real from: Math.max(0, root.shown_top - 64)
        readonly property real to: Math.min(root.height, root.shown_bottom + 64)

        y: outline.from
        width: root.width
        height: Math.max(outline.to - outline.from, 0)
        radius: 8
        color: Theme.surface
        visible: false
    }

    Shadow {
        anchors.fill: outline
        source: outline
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
                has_description: root.task.has_description ?? false,
                color: root.task.color ?? "transparent",
                due: root.task.due,
                has_due: root.task.has_due ?? false,
                recurring: root.task.recurring ?? false,
                routine_id: root.task.routine_id ?? ""
            })
        number: root.number.toString()
        shown_top: root.shown_top
        shown_bottom: root.shown_bottom
        show_checkboxes: true
        onChecked: n => Store.check(root.task.id ?? "", n)

        DragTouch {
            width: root.width
            height: root.height
            draggable: false
        }
    }
}
