import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the delegates and the loaded parts here
// reach outer ids.

// The Today page: the shown day's tasks beside the hour timeline, the planned days below them, and
// the action or placement bar at the foot. It keeps only UI state; every change goes through Store.
FocusScope {
    id: root

    property int selected: Store.done_count
    property bool placing: false
    property string pending: ""
    property bool pending_top: false
    property bool picking: false
    property int dragged: -1
    property real pointer_y: 0
    property real drag_origin: 0
    property real grab_y: 0
    property real drag_x: 0
    property real drag_width: 0
    property point page_position: Qt.point(0, 0)
    property point list_position: Qt.point(0, 0)
    // The tasks the drag and the selection stand on, so a refresh that shifts the rows cannot make a
    // drop, Delete or Edit act on another task.
    property string drag_id: ""
    property string selected_id: ""
    // Counts refreshes of the rows, for bindings that read a row through `get`.
    property int rows_revision: 0

    readonly property int shown_offset: Store.shown_day.offset
    readonly property bool can_complete: root.shown_offset === 0 && Store.done_count <= root.selected
                                         && root.selected < Store.task_count
    readonly property int drop_row: root.drop_target()
    // The revision is part of the expression: compiled bindings drop a value read and not used.
    readonly property string summary: Names.revision < 0 ? ""
                                      : root.shown_offset > 0 ? Names.day(Store.shown_day)
                                                              : qsTr("%1 worked").arg(Names.duration(Store.worked))
    // The list's offset from its top (0, or negative when scrolled down); the view may move its origin.
    readonly property real viewport_y: list.originY - list.contentY
    readonly property real list_height: list_area.height
    readonly property real max_scroll: Math.max(list.contentHeight - list_area.height, 0)
    // The row the list keeps built even out of view: the dragged, the placed or the selected one.
    readonly property int current_row: {
        root.rows_revision;
        if (root.dragged >= 0)
            return root.dragged;
        if (root.placing)
            return Store.index_of(root.pending);
        return root.selected < Store.tasks.count ? root.selected : -1;
    }
    readonly property real scroll_speed: {
        if (root.dragged < 0 || Math.abs(root.max_scroll) < 0.000001)
            return 0;
        const d = root.pointer_y - root.list_position.y;
        const h = list_area.height;
        if (d < 40)
            return -0.25 * Math.min(40 - d, 40);
        if (d > h - 40)
            return 0.25 * Math.min(d - h + 40, 40);
        return 0;
    }

    signal add_task
    signal complete_task(var task)
    signal edit_draft(var draft)
    signal start_focus

    // The open stored row under the pointer, found among the rows the list has built there: the rows in view are
    // always built and stand at their real places, where one the list keeps out of view stands at its guess. A gap
    // between two rows counts to the row on its side of the middle; a pointer beyond an edge of the list area counts
    // as on the row at that edge; a done row, a planned day or the room below the rows to the nearest open stored row.
    function drop_target(): int {
        const first = Store.done_count;
        const last = Store.task_count - 1;
        if (root.dragged < 0 || root.rows_revision < 0)
            return first;
        const y = list.contentY + Math.max(0, Math.min(root.pointer_y - root.list_position.y, list.height - 0.5));
        const half = list.spacing / 2;
        const on = list.indexAt(0, y);
        const above = on >= 0 ? on : list.indexAt(0, y - half);
        const row = above >= 0 ? above : list.indexAt(0, y + half);
        return row < 0 ? last : Math.max(first, Math.min(last, row));
    }

    // Where the drop line goes in the list area: in the gap above the drop row when the task moves up, else
    // below it; kept within the gaps at the list's two ends, so it shows there although the list clips
    // its rows. A drop row the list has not built lies beyond the end its side of the dragged row.
    function drop_line_y(above: bool): real {
        const item = list.itemAtIndex(root.drop_row);
        const y = !item ? (above ? -Infinity : Infinity)
                        : item.y - list.contentY + (above ? -4 : item.height + 2);
        return Math.max(-4, Math.min(y, list_area.height + 2));
    }

    function confirm() {
        const row = Store.index_of(root.pending);
        root.selected = Math.max(row, 0);
        root.placing = false;
    }

    function cancel() {
        Store.remove(root.pending);
        root.placing = false;
    }

    function settle() {
        if (root.placing)
            root.confirm();
    }

    function move_pending(top: bool) {
        const row = Store.index_of(root.pending);
        if (row >= 0)
            Store.move(row, top ? Store.done_count : Store.task_count - 1);
        root.pending_top = top;
    }

    function show(day: int) {
        root.placing = false;
        root.picking = false;
        Store.show_day(day);
        root.forceActiveFocus(Qt.OtherFocusReason);
    }

    function turn(step: int) {
        root.show(root.shown_offset + step);
    }

    function start_top() {
        if (root.shown_offset === 0 && Store.has_focus)
            root.start_focus();
    }

    function complete() {
        if (!root.can_complete)
            return;
        const task = root.selected_task();
        if (task)
            root.complete_task(task);
    }

    function edit() {
        if (root.shown_offset < 0)
            return;
        if (root.selected < 0 || root.selected >= Store.tasks.count)
            return;
        const task = root.selected_task();
        if (task)
            root.edit_on(task, Store.shown_day);
    }

    // The rows' titles may be prefixes of long ones: the draft holds the whole stored title.
    function edit_on(task: var, day: var) {
        if (task.preview) {
            const routine = Store.routine(task.routine_id);
            root.edit_draft({
                id: routine.id,
                title: Store.whole_title(routine.id) || routine.title,
                description: "",
                goal_id: routine.goal_id,
                variants: routine.variants,
                anchor: routine.day.offset,
                offset: 0,
                due: 0,
                has_due: false,
                due_early: false,
                repeat: routine.repeat,
                weekdays: routine.weekdays,
                recurring: true,
                open: false,
                convertible: false
            });
            return;
        }
        root.edit_draft({
            id: task.id,
            title: Store.whole_title(task.id) || task.title,
            description: task.description,
            goal_id: task.goal_id,
            variants: [],
            anchor: day.offset,
            offset: day.offset,
            due: task.due.offset,
            has_due: task.has_due,
            due_early: task.due_early,
            repeat: 0,
            weekdays: 1 << day.weekday,
            recurring: false,
            open: !task.done,
            convertible: !task.recurring
        });
    }

    function remove() {
        if (root.shown_offset < 0)
            return;
        if (root.selected < 0 || root.selected >= Store.task_count)
            return;
        const task = root.selected_task();
        if (!task)
            return;
        Store.remove(task.id);
        root.selected = Math.max(Math.min(root.selected, Store.task_count - 1), 0);
    }

    // The task under the selection: the one last seen there, found again by its id when a refresh moved
    // it, else the row at the selection.
    function selected_task(): var {
        const row = root.selected_id !== "" ? Store.index_of(root.selected_id) : -1;
        if (row >= 0 && row !== root.selected && (row >= Store.done_count || root.selected < Store.done_count))
            root.selected = row;
        if (root.selected < 0 || root.selected >= Store.tasks.count)
            return null;
        return Store.tasks.get(root.selected);
    }

    function task_id(row: int): string {
        if (row < 0 || row >= Store.tasks.count)
            return "";
        const task = Store.tasks.get(row);
        return task ? task.id : "";
    }

    // After a refresh: the selection stays on its task, and a drag follows its task or ends when the
    // task left the list (its row, and with it the release, may be gone).
    function follow_rows() {
        ++root.rows_revision;
        const row = root.selected_id !== "" ? Store.index_of(root.selected_id) : -1;
        // A task that was completed meanwhile is left behind, as the selection moves on to open work.
        if (row >= 0 && row !== root.selected && (row >= Store.done_count || root.selected < Store.done_count))
            root.selected = row;
        root.selected_id = root.task_id(root.selected);
        if (root.dragged < 0)
            return;
        const drag_row = Store.index_of(root.drag_id);
        if (drag_row < 0)
            root.end_drag();
        else if (drag_row !== root.dragged)
            root.dragged = drag_row;
    }

    // A click on a row: placing ends with the task where it stands, and the row is selected.
    function select_row(row: int) {
        root.placing = false;
        root.selected = row;
        root.forceActiveFocus(Qt.MouseFocusReason);
    }

    // A double click on a row: selected and opened in the editor (done rows and previews too).
    function open_row(row: int) {
        root.placing = false;
        root.selected = row;
        root.edit();
    }

    // Every move of a row drag; the first one starts the drag, later ones (of any row) only move it.
    function drag_moved(row: int, pointer: real, grab: real, dy: real, x: real, width: real) {
        if (root.dragged >= 0) {
            root.pointer_y = pointer;
            return;
        }
        root.start_drag(row, pointer, grab, dy, x, width);
    }

    function start_drag(row: int, pointer: real, grab: real, dy: real, x: real, width: real) {
        root.update_positions();
        root.drag_id = root.task_id(row);
        root.pointer_y = pointer;
        root.dragged = row;
        root.grab_y = grab;
        root.drag_origin = pointer - dy - root.viewport_y;
        root.drag_x = x - root.page_position.x;
        root.drag_width = width;
    }

    // The drop moves the dragged task by its id: a refresh may have shifted its row. The moved task is selected, also
    // when its new row number is the one already selected.
    // The row the task lands right below keeps its place in the list area, so the line's gap stays where it showed:
    // the one above the drop row when the task moves up, the drop row itself when it moves down. The list lays the
    // moved rows out anew and counts a row taken out above its view a spacing short. The list stays within its reach:
    // a task moved down near its top leaves it at its top rather than a row's gap above the first row. A moved row
    // that then stands out of view is brought into it by its own reveal, as little as it takes.
    function drop() {
        if (root.dragged >= 0) {
            const target = root.drop_row;
            const id = root.drag_id;
            const from = Store.index_of(id);
            if (from >= 0 && from !== target) {
                const above = target > from ? target : target - 1;
                const kept_id = root.task_id(above);
                const before = list.itemAtIndex(above);
                const kept_top = before ? before.y - list.contentY : 0;
                Store.move(from, target);
                list.forceLayout();
                const after = before ? list.itemAtIndex(Store.index_of(kept_id)) : null;
                if (after && Math.abs(after.y - list.contentY - kept_top) >= 0.01)
                    root.set_viewport(list.originY - after.y + kept_top);
            }
            root.selected = target;
            root.selected_id = id !== "" ? id : root.task_id(target);
        }
        root.end_drag();
        root.forceActiveFocus(Qt.OtherFocusReason);
    }

    function end_drag() {
        root.dragged = -1;
        root.drag_id = "";
    }

    function set_viewport(v: real) {
        list.contentY = list.originY - Math.max(-root.max_scroll, Math.min(v, 0));
    }

    function update_positions() {
        root.page_position = root.mapToItem(null, 0, 0);
        root.list_position = list_area.mapToItem(null, 0, 0);
    }

    // Modifier keys alone are no key to confirm with: Shift+Tab and Alt+arrows must reach their handlers.
    function is_modifier(key: int): bool {
        return key === Qt.Key_Shift || key === Qt.Key_Control || key === Qt.Key_Alt || key === Qt.Key_Meta
            || key === Qt.Key_AltGr || key === Qt.Key_CapsLock || key === Qt.Key_Super_L
            || key === Qt.Key_Super_R || key === Qt.Key_Hyper_L || key === Qt.Key_Hyper_R;
    }

    function placement_key(event: var) {
        if (!root.placing)
            return;
        switch (event.key) {
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            root.move_pending(!root.pending_top);
            break;
        case Qt.Key_Up:
            root.move_pending(true);
            break;
        case Qt.Key_Down:
            root.move_pending(false);
            break;
        case Qt.Key_Escape:
            root.cancel();
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
            root.confirm();
            break;
        default:
            if (!root.is_modifier(event.key))
                root.confirm();
            return;
        }
        event.accepted = true;
    }

    activeFocusOnTab: true

    onShown_offsetChanged: root.selected = Store.done_count
    // A list that got shorter keeps no offset beyond its new end; after the list has settled, as moving
    // it builds rows that change its estimated length.
    onMax_scrollChanged: clamp.restart()
    onSelectedChanged: root.selected_id = root.task_id(root.selected)
    onXChanged: root.update_positions()
    onYChanged: root.update_positions()
    onWidthChanged: root.update_positions()
    onHeightChanged: root.update_positions()
    Component.onCompleted: {
        root.selected_id = root.task_id(root.selected);
        root.update_positions();
    }
    Keys.onPressed: event => root.placement_key(event)

    Connections {
        target: Store.tasks as QtObject

        function onRowsInserted() {
            follow.start();
        }

        function onRowsRemoved() {
            follow.start();
        }

        function onRowsMoved() {
            follow.start();
        }

        function onModelReset() {
            follow.start();
        }

        function onDataChanged() {
            follow.start();
        }
    }

    Timer {
        id: clamp

        objectName: "clamp"
        interval: 0
        onTriggered: root.set_viewport(root.viewport_y)
    }

    // Once after the changes of one refresh, when the model has settled.
    Timer {
        id: follow

        objectName: "follow"
        interval: 0
        onTriggered: root.follow_rows()
    }

    MouseArea {
        // A click on the page's empty parts gives it the keys.
        anchors.fill: parent
        onPressed: mouse => {
            root.forceActiveFocus(Qt.MouseFocusReason);
            mouse.accepted = false;
        }
    }

    Item {
        id: main_column

        x: 24
        y: 24
        width: Math.max(root.width - 24 - 24 - 340 - 24, 0)
        height: Math.max(root.height - 48, 0)

        TodayHeader {
            id: header

            objectName: "today_header"
            width: main_column.width
            shown_day: Store.shown_day
            picking: root.picking
            onPick: root.picking = true
            onBack: root.show(root.shown_offset - 1)
            onForward: root.show(root.shown_offset + 1)

            // The time worked follows the clock only while the page is shown: hidden, it keeps its text and a
            // tick draws no frame for it.
            Binding on summary {
                value: root.summary
                when: root.visible
                restoreMode: Binding.RestoreNone
            }
        }

        Item {
            id: list_area

            y: header.height + 6
            width: main_column.width
            height: Math.max(main_column.height - y - 6 - bar.height, 0)

            onYChanged: root.update_positions()

            // The shown day's rows, then each planned day's label and rows: only what is on screen is built.
            ListView {
                id: list

                objectName: "today_list"
                anchors.fill: parent
                clip: true
                spacing: 6
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                reuseItems: true
                cacheBuffer: 600
                keyNavigationEnabled: false
                highlightFollowsCurrentItem: false
                currentIndex: root.current_row

                model: TodayRows {
                    tasks: Store.tasks
                    planned: Store.planned
                }

                delegate: TodayTaskRow {
                    scroller: list
                    width: list.width
                    placing: root.placing
                    pending: root.pending
                    selected: root.selected
                    dragged: root.dragged
                    max_scroll: root.max_scroll
                    onTapped: row => root.select_row(row)
                    onOpened: row => root.open_row(row)
                    onPlanned_opened: (task, date) => root.edit_on(task, date)
                    onDrag_moved: (row, pointer, grab, dy, x, width) => {
                        root.drag_moved(row, pointer, grab, dy, x, width);
                    }
                    onDropped: root.drop()
                    onDrag_lost: root.end_drag()
                }

                section.property: "section"
                section.delegate: TodayPlannedDay {
                    width: list.width
                }

                header: Loader {
                    objectName: "empty_state"
                    active: Store.tasks.count === 0
                    visible: active
                    width: list.width
                    height: active ? 54 + 6 : 0

                    sourceComponent: Text {
                        height: 54
                        text: qsTr("Nothing planned")
                        color: Theme.grey
                        font.pixelSize: 16
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            // Drawn over the list rather than in the row, so the list's clip does not hide it at either end.
            Loader {
                id: drop_line

                readonly property bool above: root.dragged > root.drop_row

                objectName: "drop_line"
                active: root.dragged >= 0 && root.drop_row !== root.dragged
                y: drop_line.active ? root.drop_line_y(drop_line.above) : 0
                width: list.width
                height: 2

                sourceComponent: Rectangle {
                    radius: 1
                    color: Theme.pair("#d6d2cb", "#363431")
                }
            }

            Loader {
                objectName: "scroll_thumb"
                active: root.max_scroll > 0
                x: list_area.width + 4
                width: 6
                height: list_area.height

                sourceComponent: TodayScrollThumb {
                    area_height: list_area.height
                    content_height: list.contentHeight
                    max_scroll: root.max_scroll
                    viewport_y: root.viewport_y
                    onScroll: v => root.set_viewport(v)
                }
            }
        }

        Loader {
            id: bar

            y: main_column.height - height
            width: main_column.width
            height: (bar.item as Item)?.implicitHeight ?? 0

            sourceComponent: root.placing ? placement_bar : action_bar
        }

        Component {
            id: action_bar

            ActionBar {
                width: main_column.width
                shown_offset: root.shown_offset
                can_complete: root.can_complete
                onStart: root.start_top()
                onToday: root.show(0)
                onEdit: root.edit()
                onComplete: root.complete()
                onRemove: root.remove()
            }
        }

        Component {
            id: placement_bar

            PlacementBar {
                width: main_column.width
                pending_top: root.pending_top
                onMove: top => root.move_pending(top)
                onConfirm: root.confirm()
                onCancel: root.cancel()
            }
        }
    }

    Timeline {
        x: root.width - 24 - 340
        y: 24
        width: 340
        height: Math.max(root.height - 48, 0)
        from: Preferences.timeline_from
        to: Preferences.timeline_to
        blocks: Store.blocks

        // As the time worked above: the line follows the clock while the page is shown.
        Binding on now {
            value: Store.now
            when: root.visible
            restoreMode: Binding.RestoreNone
        }
    }

    Loader {
        objectName: "day_picker"
        active: root.picking
        width: root.width
        height: root.height

        sourceComponent: Item {
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    root.picking = false;
                    root.forceActiveFocus(Qt.OtherFocusReason);
                }
            }

            Navigator {
                x: 24
                y: 72
                day: Store.shown_day.offset
                onChosen: day => root.show(day)
                onCancel: {
                    root.picking = false;
                    root.forceActiveFocus(Qt.OtherFocusReason);
                }
            }
        }
    }

    Loader {
        objectName: "drag_ghost"
        active: root.dragged >= 0

        sourceComponent: TodayDragGhost {
            id: ghost

            x: root.drag_x
            y: root.pointer_y - root.page_position.y - root.grab_y
            shown_top: -ghost.y
            shown_bottom: root.height - ghost.y
            width: root.drag_width
            number: root.dragged + 1
            task: {
                root.rows_revision;
                const task = root.dragged < Store.tasks.count ? Store.tasks.get(root.dragged) : undefined;
                return task ?? {};
            }
        }
    }

    Timer {
        interval: 16
        repeat: true
        running: Math.abs(root.scroll_speed) >= 0.000001
        onTriggered: root.set_viewport(root.viewport_y - root.scroll_speed)
    }
}
