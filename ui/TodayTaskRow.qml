import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the loaded layers reach outer ids.

// One row of the Today list. A row of the shown day is selected by a click, opened by a double click and
// reordered by dragging an open stored task; whether it shows as done depends on its index alone. A row
// of a later planned day is drawn faded, numbered within its day, and only opens on a double click. The
// drag state lives on the page, which computes the drop row, draws the ghost and the drop line and
// scrolls near the edges; the row gets the page's state as properties and reports its gestures as
// signals (a property of the page's own type would make the two files depend on each other, which Qt
// 6.4 refuses).
Item {
    id: root

    required property int index
    required property var task
    required property bool planned
    required property var date
    required property int number
    required property ListView scroller
    // The page's state (TodayView).
    property bool placing: false
    property string pending: ""
    property int selected: 0
    property int dragged: -1
    property real max_scroll: 0
    // Put aside by the list for reuse: not drawn, and its index is a row it stood for before.
    property bool pooled: false
    // Whether the current row stood as fully in view as the list allows when the list last settled: only
    // such a row is kept in view when its place, its own height or the list area's changes, so a list scrolled
    // away from it keeps its place.
    property bool was_shown: false
    // A reveal waits for the list to settle.
    property bool revealing: false

    readonly property bool shown_day: !root.planned
    readonly property bool is_done: root.shown_day && root.index < Store.done_count
    readonly property bool is_next: root.shown_day && Store.shown_day.offset === 0 && root.index === Store.done_count
    readonly property bool is_pending: root.shown_day && root.placing && root.task.id === root.pending
    readonly property bool is_selected: root.shown_day && root.index === root.selected && !root.placing
                                        && root.dragged < 0
    readonly property bool is_current: root.shown_day && (root.placing ? root.task.id === root.pending
                                                                       : root.index === root.selected)
    readonly property bool draggable: root.shown_day && Store.done_count <= root.index
                                      && root.index < Store.task_count && !root.placing
    readonly property color strong: Theme.pair("#d6d2cb", "#363431")
    // The part of the row inside the list area.
    readonly property real shown_top: root.scroller.contentY - root.y
    readonly property real shown_bottom: root.shown_top + root.scroller.height
    // The list area's height: a bar below it that changes its height can hide the current row.
    readonly property real area_height: root.scroller.height

    // A click and a double click on the row.
    signal tapped(int row)
    signal opened(int row)
    // A double click on a planned row: the task for its group's day.
    signal planned_opened(var task, var date)
    // Each move of a drag: the pointer's window y, its distance below the row's top when it was pressed,
    // its travel since the press, and the row's window x and width.
    signal drag_moved(int row, real pointer_y, real grab_y, real dy, real x, real width)
    signal dropped
    // The row went away while it was dragged, so its release will never come.
    signal drag_lost

    // The list's offset from its origin: 0 at its top, negative when scrolled down.
    function viewport(): real {
        return root.scroller.originY - root.scroller.contentY;
    }

    // Which edge of the current row a reveal brings to the list area's edge: 1 its top, 2 its bottom, 0 none (it
    // shows fully). A row taller than the area shows its top (its title and the start of its description) and stays
    // where it is while that is in view.
    function reveal_edge(): int {
        const v = root.viewport();
        const y = root.y - root.scroller.originY;
        const h_area = root.scroller.height;
        if (y + v < 0 || (root.height > h_area && y + v > h_area))
            return 1;
        if (root.height <= h_area && y + root.height + v > h_area)
            return 2;
        return 0;
    }

    // The list's offset that brings the row's top (or bottom) edge to the list area's, within the list's reach.
    function edge_target(top: bool): real {
        const y = root.y - root.scroller.originY;
        const v = top ? -y : root.scroller.height - y - root.height;
        return Math.max(-root.max_scroll, Math.min(v, 0));
    }

    // The list's offset that shows the current row fully.
    function reveal_target(): real {
        const edge = root.reveal_edge();
        return edge === 0 ? root.viewport() : root.edge_target(edge === 1);
    }

    // Scrolls the list so that the current row is fully visible. Not during a drag, which scrolls the list
    // itself: the list's guess at the place of a current row out of view changes as it scrolls, and a reveal
    // there pulled the list back to the dragged row. Scrolling builds rows and may move the list's origin, and the
    // offset the list then takes can miss by a fraction of a pixel: the row is set at that edge again once it stands.
    function reveal() {
        if (!root.is_current || root.pooled || root.dragged >= 0)
            return;
        const edge = root.reveal_edge();
        for (let turn = 0; edge !== 0 && turn < 3; ++turn) {
            const target = root.edge_target(edge === 1);
            if (Math.abs(target - root.viewport()) < 0.01)
                return;
            root.scroller.contentY = root.scroller.originY - target;
        }
    }

    objectName: root.planned ? "planned_row_" + root.date.offset + "_" + root.number : "task_row_" + root.index
    height: content.card_height
    opacity: root.planned ? 0.45 : root.task.preview ? 0.6 : 1

    Behavior on opacity {
        enabled: Theme.animations

        NumberAnimation {
            duration: 120
        }
    }

    // A row taken away mid-drag cannot report its release: end the drag here, so no ghost or
    // auto-scroll stays behind.
    function leave() {
        if (touch && touch.dragging)
            root.drag_lost();
    }

    // The list places, makes and reuses rows while it lays itself out; scrolling it from there makes it
    // refill under its own hands (a row it lets go of stays drawn, a gap opens above the current row), so
    // the row is revealed, and where it stands is noted, once the layout is done.
    function settle_later(reveal: bool) {
        if (!root.is_current || root.pooled)
            return;
        if (reveal)
            root.revealing = true;
        settle_timer.restart();
    }

    function settle() {
        // The list's length follows a row's new height only at its next layout: its end bounds the reveal.
        if (root.revealing) {
            root.scroller.forceLayout();
            root.reveal();
        }
        root.revealing = false;
        root.was_shown = root.is_current && !root.pooled && Math.abs(root.reveal_target() - root.viewport()) < 0.5;
    }

    onIs_currentChanged: root.settle_later(true)
    // The list places a current row it holds out of view at a guess, which moves as it scrolls and builds other rows:
    // only a row that stood in view is followed to its new place.
    onYChanged: root.settle_later(root.was_shown)
    onHeightChanged: root.settle_later(root.was_shown)
    onArea_heightChanged: root.settle_later(root.was_shown)
    // The list scrolled, by the user or a reveal.
    onShown_topChanged: root.settle_later(false)
    Component.onCompleted: root.settle_later(true)
    Component.onDestruction: root.leave()
    ListView.onReused: {
        root.pooled = false;
        root.settle_later(true);
    }
    ListView.onPooled: {
        root.pooled = true;
        root.leave();
    }

    // The pointer anywhere over the card, also over its description's rows, which lie above the touch area.
    HoverHandler {
        id: hover

        objectName: "hover"
    }

    Timer {
        id: settle_timer

        objectName: "settle_timer"
        interval: 0
        onTriggered: root.settle()
    }

    Rectangle {
        id: card

        width: root.width
        height: root.height
        radius: 8
        color: root.is_selected || root.is_pending ? Theme.surface
                                                   : hover.hovered ? Theme.hover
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
        number: root.is_done ? "✓" : Number((root.planned ? root.number : root.index) + 1).toString()
        done: root.is_done
        next: root.is_next
        show_minutes: root.is_done
        shown_top: root.shown_top
        shown_bottom: root.shown_bottom
        show_checkboxes: true
        onChecked: n => Store.check(root.task.id, n)

        DragTouch {
            id: touch

            width: root.width
            height: root.height
            draggable: root.draggable

            onTapped: {
                if (root.shown_day)
                    root.tapped(root.index);
            }
            onDoubleClicked: {
                if (root.planned)
                    root.planned_opened(root.task, root.date);
                else
                    root.opened(root.index);
            }
            onDragged: (x, y, dx, dy) => {
                const at = root.mapToItem(null, 0, 0);
                root.drag_moved(root.index, at.y + y, y - dy, dy, at.x, root.width);
            }
            onDropped: root.dropped()
        }
    }
}
