import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the loaded layers reach outer ids.

// One row of the shown day's list: selected by a click, opened by a double click, reordered by dragging
// an open stored task. Whether it shows as done depends on its index alone. The drag state lives on the
// page, which computes the drop row, draws the ghost and scrolls near the edges; the row gets the page's
// state as properties and reports its gestures as signals (a property of the page's own type would
// make the two files depend on each other, which Qt 6.4 refuses).
Item {
    id: root

    required property int index
    required property var modelData
    required property Flickable scroller
    // The page's state (TodayView).
    property bool placing: false
    property string pending: ""
    property int selected: 0
    property int dragged: -1
    property int drop_row: 0
    property real max_scroll: 0

    readonly property var task: root.modelData
    readonly property bool is_done: root.index < Store.done_count
    readonly property bool is_next: Store.shown_day.offset === 0 && root.index === Store.done_count
    readonly property bool is_pending: root.placing && root.task.id === root.pending
    readonly property bool is_selected: root.index === root.selected && !root.placing && root.dragged < 0
    readonly property bool is_current: root.placing ? root.task.id === root.pending : root.index === root.selected
    readonly property bool draggable: Store.done_count <= root.index && root.index < Store.task_count
                                      && !root.placing
    readonly property int drop_mark: root.dragged < 0 || root.index !== root.drop_row
                                     || root.index === root.dragged ? 0 : root.dragged > root.index ? 1 : 2
    readonly property color strong: Theme.pair("#d6d2cb", "#363431")

    // A click and a double click on the row.
    signal tapped(int row)
    signal opened(int row)
    // Each move of a drag: the pointer's window y, its distance below the row's top when it was pressed,
    // its travel since the press, and the row's window x and width.
    signal drag_moved(int row, real pointer_y, real grab_y, real dy, real x, real width)
    signal dropped
    // The row went away while it was dragged, so its release will never come.
    signal drag_lost

    // Scrolls the list so that the current row is fully visible.
    function reveal() {
        if (!root.is_current)
            return;
        const v = -root.scroller.contentY;
        const h_area = root.scroller.height;
        const m = root.max_scroll;
        let target = v;
        if (root.y + v < 0)
            target = Math.max(-m, Math.min(-root.y, 0));
        else if (root.y + root.height + v > h_area)
            target = Math.max(-m, Math.min(h_area - root.y - root.height, 0));
        if (target !== v)
            root.scroller.contentY = -target;
    }

    objectName: "task_row_" + root.index
    height: content.card_height
    opacity: root.task.preview ? 0.6 : 1

    Behavior on opacity {
        enabled: Theme.animations

        NumberAnimation {
            duration: 120
        }
    }

    onIs_currentChanged: root.reveal()
    onYChanged: root.reveal()
    Component.onCompleted: root.reveal()
    // A row taken away mid-drag cannot report its release: end the drag here, so no ghost or
    // auto-scroll stays behind.
    Component.onDestruction: {
        if (touch && touch.dragging)
            root.drag_lost();
    }

    Rectangle {
        id: card

        width: root.width
        height: root.height
        radius: 8
        color: root.is_selected || root.is_pending ? Theme.surface
                                                   : touch.containsMouse ? Theme.hover
                                                                         : Qt.rgba(Theme.hover.r, Theme.hover.g,
                                                                                   Theme.hover.b, 0)
        border.width: root.is_pending ? 1.5 : root.is_selected ? 1 : 0
        border.color: root.is_pending ? root.strong : Theme.line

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
        task: root.task
        number: root.is_done ? "✓" : Number(root.index + 1).toString()
        done: root.is_done
        next: root.is_next
        show_minutes: root.is_done
    }

    DragTouch {
        id: touch

        width: root.width
        height: root.height
        draggable: root.draggable

        onTapped: root.tapped(root.index)
        onDoubleClicked: root.opened(root.index)
        onDragged: (x, y, dx, dy) => {
            const at = root.mapToItem(null, 0, 0);
            root.drag_moved(root.index, at.y + y, y - dy, dy, at.x, root.width);
        }
        onDropped: root.dropped()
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
            onChecked: n => Store.check(root.task.id, n)
        }
    }

    Loader {
        objectName: "drop_line"
        active: root.drop_mark !== 0
        y: root.drop_mark === 1 ? -4 : root.height + 2
        width: root.width
        height: 2

        sourceComponent: Rectangle {
            radius: 1
            color: root.strong
        }
    }
}
