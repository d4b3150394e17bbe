import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the ghost and the row delegates reach outer ids.

// The Plan page: routines in nine rows (the seven weekdays from the first day of the week, then the
// monthly and the yearly row), selected and moved from the keyboard through the window's commands or
// by pointer and drag. Every change of stored data goes through a Store callback.
FocusScope {
    id: root

    // Row index of the selected row in Store.days, and the selected routine in it (-1: the row).
    property int selected_day: 0
    property int selected_routine: -1
    // The routine the selection stands on: a refresh the user did not cause (a sync, the day
    // changing) keeps it selected when it reorders the row. After the user's own changes the
    // selection keeps its place, so a key never acts on a routine the user did not select.
    property string selected_id: ""
    // The page handed a draft to the editor and has not had the keys back since: the rows change by
    // the editor's hand, a change of the user's own.
    property bool editing: false

    // The drag: the row and place it comes from (-1: no drag), where it would land, the chip's size
    // and grab point, and the pointer in window coordinates.
    property int drag_day: -1
    property int drag_row: 0
    property int drop_day: -1
    property int drop_row: 0
    property real drag_width: 0
    property real drag_height: 0
    property real grab_x: 0
    property real grab_y: 0
    property real drag_x: 0
    property real drag_y: 0
    // The chip whose gesture is the drag, and a chip whose drag a refresh ended (its further moves
    // and its release are ignored).
    property Item drag_item: null
    property Item cancelled_item: null

    // Bumped on every change of Store.days: bindings that read rows through get() follow it.
    property int revision: 0

    readonly property int routine_count: root.routines_of(root.selected_day, root.revision).length
    readonly property bool can_drop: root.drop_day >= 0 && root.can_move(root.drag_day, root.drag_row, root.drop_day)
                                     && (root.drop_day !== root.drag_day
                                         || (root.drop_row !== root.drag_row && root.drop_row !== root.drag_row + 1))

    // Geometry: the page and the list area in window coordinates, the list's visible height and
    // scroll range, and the dragging pointer inside the list area and in the list's content.
    readonly property point origin: root.in_window(root, [root.width, root.height, Theme.compact])
    readonly property point list_origin: root.in_window(list_area, [root.origin, list_area.y])
    readonly property int column_margin: Theme.compact ? 16 : 36
    readonly property real list_height: list_area.height
    readonly property real scroll_range: Math.max(list.contentHeight - list.height, 0)
    // The list's offset: 0 at the top, -scroll_range at the bottom.
    readonly property real scroll_offset: -list.contentY
    readonly property real list_pointer_y: root.drag_y - root.list_origin.y
    readonly property real content_x: root.drag_x - root.list_origin.x
    readonly property real content_y: root.list_pointer_y + list.contentY
    readonly property real scroll_step: {
        if (root.drag_day < 0 || root.scroll_range === 0)
            return 0;
        const y = root.list_pointer_y;
        const h = root.list_height;
        if (y < 40)
            return -0.25 * Math.min(40 - y, 40);
        if (y > h - 40)
            return 0.25 * Math.min(y - (h - 40), 40);
        return 0;
    }

    signal edit_draft(var draft)
    signal add_goal

    // An item's top-left corner in the window. Mapping is no binding source: `moves` names the values
    // whose change moves the item.
    function in_window(item: Item, moves: var): point {
        return moves ? item.mapToItem(null, 0, 0) : Qt.point(0, 0);
    }

    function day_at(day: int, revision: int): var {
        if (day < 0 || day >= Store.days.count || revision < 0)
            return null;
        return Store.days.get(day);
    }

    // The routines of a row as a plain array (empty for no row).
    function routines_of(day: int, revision: int): var {
        const d = root.day_at(day, revision);
        const list = [];
        if (d)
            for (let i = 0; i < d.routines.length; ++i)
                list.push(d.routines[i]);
        return list;
    }

    function routine_at(day: int, row: int): var {
        const routines = root.routines_of(day, root.revision);
        return row >= 0 && row < routines.length ? routines[row] : null;
    }

    // Weekday number of a row: 0-6 Monday to Sunday, 7 monthly, 8 yearly; 0 for no row.
    function weekday_of(day: int): int {
        const d = root.day_at(day, root.revision);
        return d ? d.weekday : 0;
    }

    function can_move(from_day: int, from_row: int, to_day: int): bool {
        if (from_day === to_day)
            return true;
        const w = root.weekday_of(to_day);
        if (w > 6)
            return false;
        const routine = root.routine_at(from_day, from_row);
        const repeat = routine ? routine.repeat : 0;
        const weekdays = routine ? routine.weekdays : 0;
        if (repeat !== 0 && repeat !== 2)
            return false;
        return Math.floor(weekdays / Math.pow(2, w)) % 2 === 0;
    }

    function move_routine(from_day: int, from_row: int, to_day: int, to_row: int) {
        if (!root.can_move(from_day, from_row, to_day))
            return;
        Store.routine_move(root.weekday_of(from_day), from_row, root.weekday_of(to_day), to_row);
        root.selected_day = to_day;
        root.selected_routine = from_day === to_day && to_row > from_row ? to_row - 1 : to_row;
        root.update_selected_id();
    }

    // Move Up and Move Down: the selected routine to the end of another row that exists.
    function move_to(target: int) {
        if (root.selected_routine < 0 || target < 0 || target >= Store.days.count)
            return;
        root.move_routine(root.selected_day, root.selected_routine, target, root.routines_of(target, root.revision).length);
    }

    function reorder(step: int) {
        const x = root.selected_routine + step;
        if (root.selected_routine < 0 || x < 0 || x >= root.routine_count)
            return;
        root.move_routine(root.selected_day, root.selected_routine, root.selected_day, step > 0 ? x + 1 : x);
    }

    // Opens the editor on the selected routine, or on a new routine for the selected row.
    function edit() {
        if (Store.goal_count === 0) {
            root.add_goal();
            return;
        }
        const draft = {
            id: "", title: "", description: "", goal_id: "", variants: [], anchor: 0, offset: 0, due: 0,
            repeat: 0, weekdays: 0, has_due: false, due_early: false, recurring: true, open: false,
            convertible: false
        };
        if (root.selected_routine < 0) {
            const w = root.weekday_of(root.selected_day);
            draft.repeat = w === 7 ? 3 : w === 8 ? 4 : 0;
            draft.weekdays = Math.pow(2, Math.min(w, 6));
        } else {
            const routine = root.routine_at(root.selected_day, root.selected_routine);
            if (routine) {
                draft.id = routine.id;
                draft.title = Store.whole_title(routine.id) || routine.title;
                draft.goal_id = routine.goal_id;
                draft.variants = routine.variants;
                draft.anchor = routine.day.offset;
                draft.repeat = routine.repeat;
                draft.weekdays = routine.weekdays;
            }
        }
        root.editing = true;
        root.edit_draft(draft);
    }

    // Deletes the selected routine. The selection keeps its index, which now holds the next routine,
    // or moves to the row's new last one; an emptied row leaves none selected.
    function remove() {
        if (root.selected_routine < 0)
            return;
        const routine = root.routine_at(root.selected_day, root.selected_routine);
        const was = root.selected_routine;
        Store.routine_remove(routine ? routine.id : "");
        root.selected_routine = Math.min(was, root.routine_count - 1);
        root.update_selected_id();
    }

    function select_row(day: int) {
        root.selected_day = day;
        root.selected_routine = -1;
        root.forceActiveFocus(Qt.MouseFocusReason);
    }

    function add_to(day: int) {
        root.selected_day = day;
        root.selected_routine = -1;
        root.edit();
    }

    function select_routine(day: int, row: int) {
        root.selected_day = day;
        root.selected_routine = row;
        root.forceActiveFocus(Qt.MouseFocusReason);
    }

    function edit_routine(day: int, row: int) {
        root.selected_day = day;
        root.selected_routine = row;
        root.edit();
    }

    // The insertion bar of chip `row` in row `day` of `count` chips: 1 before it, 2 after it, 0 none.
    function marker_of(day: int, row: int, count: int): int {
        if (!root.can_drop || root.drop_day !== day)
            return 0;
        if (root.drop_row === row)
            return 1;
        return root.drop_row === row + 1 && row === count - 1 ? 2 : 0;
    }

    function set_drop(day: int, row: int) {
        root.drop_day = day;
        root.drop_row = row;
    }

    function drag_move(chip: Item, day: int, row: int, x: real, y: real, dx: real, dy: real) {
        if (chip === root.cancelled_item)
            return;
        const pointer = chip.mapToItem(null, x, y);
        root.drag_item = chip;
        root.drag_day = day;
        root.drag_row = row;
        root.grab_x = x - dx;
        root.grab_y = y - dy;
        root.drag_width = chip.width;
        root.drag_height = chip.height;
        root.drag_x = pointer.x;
        root.drag_y = pointer.y;
    }

    function drag_end(chip: Item) {
        if (chip !== root.drag_item) {
            root.cancelled_item = null;
            return;
        }
        const from_day = root.drag_day;
        const from_row = root.drag_row;
        const to_day = root.drop_day;
        const to_row = root.drop_row;
        const allowed = root.can_drop;
        root.end_drag();
        if (allowed)
            root.move_routine(from_day, from_row, to_day, to_row);
        root.forceActiveFocus(Qt.MouseFocusReason);
    }

    function end_drag() {
        root.drag_item = null;
        root.drag_day = -1;
        root.drop_day = -1;
    }

    // Ends a drag without a move when a refresh rebuilt the dragged chip; the gesture's remaining
    // moves and release are ignored.
    function cancel_drag() {
        if (root.drag_day < 0)
            return;
        root.cancelled_item = root.drag_item;
        root.end_drag();
    }

    function chip_gone(chip: Item) {
        if (chip === root.drag_item)
            root.end_drag();
    }

    function days_changed(first: int, last: int) {
        const id = root.selected_id;
        root.revision++;
        // A rebuilt row rebuilds its chips, and the dragged one with them: its drop would never come.
        if (root.drag_day >= first && root.drag_day <= last)
            root.cancel_drag();
        if (id !== "" && !root.editing) {
            const at = root.routines_of(root.selected_day, root.revision).findIndex(r => r.id === id);
            if (at >= 0)
                root.selected_routine = at;
        }
        // The selection may now stand on another routine, which later refreshes follow.
        root.update_selected_id();
    }

    // Moves the list to `offset`, kept within 0 … -scroll_range.
    function scroll_to(offset: real) {
        list.contentY = -Math.max(-root.scroll_range, Math.min(offset, 0));
    }

    // Scrolls the list by the least amount that shows the selected row's box; the heading above the
    // monthly row counts for nothing.
    function reveal() {
        const row = root.row_at(root.selected_day);
        if (!row)
            return;
        const top = row.box_top;
        const bottom = row.box_top + row.box_height;
        if (top + root.scroll_offset < 0)
            root.scroll_to(-top);
        else if (bottom + root.scroll_offset > list.height)
            root.scroll_to(list.height - bottom);
    }

    function row_at(day: int): PlanRow {
        return day >= 0 && day < rows.count ? rows.itemAt(day) as PlanRow : null;
    }

    function update_selected_id() {
        const routine = root.routine_at(root.selected_day, root.selected_routine);
        root.selected_id = routine ? routine.id : "";
    }

    implicitWidth: root.column_margin * 2 + 400
    implicitHeight: page_column.implicitHeight

    onSelected_dayChanged: {
        root.update_selected_id();
        root.reveal();
    }
    onSelected_routineChanged: root.update_selected_id()
    // A list that got shorter keeps no offset beyond its new end.
    onScroll_rangeChanged: {
        if (root.scroll_offset < -root.scroll_range)
            root.scroll_to(root.scroll_offset);
    }
    onRoutine_countChanged: root.selected_routine = Math.min(root.selected_routine, root.routine_count - 1)

    onActiveFocusChanged: {
        if (root.activeFocus)
            root.editing = false;
    }

    Connections {
        target: Store.days as QtObject

        function onDataChanged(top_left, bottom_right) {
            root.days_changed(top_left.row, bottom_right.row);
        }

        function onRowsInserted() {
            root.days_changed(0, 8);
        }

        function onRowsRemoved() {
            root.days_changed(0, 8);
        }

        function onRowsMoved() {
            root.days_changed(0, 8);
        }

        function onModelReset() {
            root.days_changed(0, 8);
        }
    }

    Timer {
        interval: 16
        repeat: true
        running: Math.abs(root.scroll_step) >= 0.000001
        onTriggered: root.scroll_to(root.scroll_offset - root.scroll_step)
    }

    Column {
        id: page_column

        x: root.column_margin
        y: root.column_margin
        width: Math.max(0, root.width - 2 * root.column_margin)
        spacing: 8

        Text {
            width: parent.width
            text: qsTr("Plan")
            color: Theme.text
            font.pixelSize: 26
            font.weight: Font.DemiBold
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            width: parent.width
            text: qsTr("Recurring tasks, added to the top of their day's list")
            color: Theme.grey
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            width: 1
            height: 10
        }

        Item {
            id: list_area

            objectName: "plan_list_area"
            width: parent.width
            height: Math.max(0, root.height - 2 * root.column_margin - list_area.y - 8 - bar.height)

            // Every row is built: nine of them, and the scroll bar needs the list's whole length.
            Flickable {
                id: list

                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: Math.max(height, rows_column.implicitHeight)
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick

                Column {
                    id: rows_column

                    width: list.width
                    spacing: 8

                    Repeater {
                        id: rows

                        model: Store.days

                        delegate: PlanRow {
                            width: list.width
                            page: root
                        }
                    }
                }
            }

            PlanScrollBar {
                objectName: "plan_scroll_bar"
                x: list_area.width + 4
                visible_height: list.height
                content_height: list.contentHeight
                offset: root.scroll_offset
                onScrolled: offset => root.scroll_to(offset)
            }
        }

        PlanActionBar {
            id: bar

            objectName: "plan_bar"
            width: parent.width
            selected_routine: root.selected_routine
            onEdit: root.edit()
            onRemove: root.remove()
        }
    }

    // The ghost of a dragged chip: under the pointer, above everything else on the page.
    Loader {
        active: root.drag_day >= 0
        x: root.drag_x - root.origin.x - root.grab_x
        y: root.drag_y - root.origin.y - root.grab_y
        z: 1
        width: root.drag_width
        height: root.drag_height

        sourceComponent: Item {
            // The shadow under the ghost.
            Shadow {
                anchors.fill: ghost
                source: ghost.frame
                horizontalOffset: 0
                verticalOffset: 6
                radius: 18
                samples: 37
                color: Qt.rgba(0, 0, 0, 42 / 255)
            }

            RoutineChip {
                id: ghost

                width: root.drag_width
                height: root.drag_height
                routine: root.routine_at(root.drag_day, root.drag_row)
                interactive: false
            }
        }
    }
}
