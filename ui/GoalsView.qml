import QtQuick
import QtQuick.Layouts
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component (the drag ghost), so the rows reach outer ids.

// The Goals tab: the goals with their colour and this week's hours, active ones first, and a bar of
// key-hint buttons. Every key of the page is a window command that acts through the functions below.
// It scrolls when the goals do not fit, so the bar and every goal stay reachable.
Item {
    id: root

    property int selected: 0
    property int dragged: -1
    property real drag_dy: 0
    property real pointer_y: 0
    property real grab_y: 0
    property real ghost_x: 0
    property real ghost_width: 0

    // Id of the selected goal: a refresh the user did not cause (a sync, the day changing) moves the
    // selection with it, so a key never acts on a goal the user did not select. After the user's own
    // changes the selection keeps its row. Empty while the selection lies past the list.
    property string selected_id: ""
    // The page handed a goal to the editor and has not had the keys back since: the goals change by
    // the editor's hand (a save, an archive), a change of the user's own.
    property bool editing: false

    readonly property real row_width: Math.max(root.width - 72, bar.implicitWidth)
    readonly property point origin: {
        root.x;
        root.y;
        root.width;
        root.height;
        return root.mapToItem(null, 0, 0);
    }
    readonly property int target: {
        const first_archived = Store.goal_count;
        const active = root.dragged < first_archived;
        const lo = active ? 0 : first_archived;
        const hi = active ? first_archived - 1 : Store.goals.count - 1;
        const steps = root.drag_dy / 62;
        const rounded = Math.sign(steps) * Math.round(Math.abs(steps));
        return Math.max(lo, Math.min(hi, root.dragged + rounded));
    }
    readonly property var selected_goal: {
        Store.goals.count;
        root.revision;
        return root.selected >= 0 && root.selected < Store.goals.count ? Store.goals.get(root.selected) : null;
    }
    // Bumped whenever rows change in place, so bindings that read rows with get() follow.
    property int revision: 0

    signal edit_goal(var goal)

    function new_goal() {
        const n = Store.goals.count;
        const k = Store.palette.count;
        let i = k > 0 ? n % k : 0;
        if (i < 0)
            i += k;
        const entry = k > 0 ? Store.palette.get(Math.trunc(i)) : undefined;
        const color = entry !== undefined && entry !== null ? (entry.modelData ?? entry) : "transparent";
        root.open({ id: "", name: "", description: "", color: color, hours: 0, archived: false });
    }

    function open(goal: var) {
        root.editing = true;
        root.edit_goal(goal);
    }

    function edit() {
        if (Store.goals.count === 0) {
            root.new_goal();
            return;
        }
        if (root.selected < Store.goals.count)
            root.open(Store.goals.get(root.selected));
    }

    // The row keeps its number: after archiving, the selection shows the goal that moved into it.
    function archive() {
        if (root.selected < 0 || root.selected >= Store.goals.count)
            return;
        const row = root.selected;
        Store.goal_archive(Store.goals.get(row).id);
        root.selected = row;
        root.remember();
    }

    function id_at(row: int): string {
        if (row < 0 || row >= Store.goals.count)
            return "";
        return Store.goals.get(row).id;
    }

    function remember() {
        root.selected_id = root.id_at(root.selected);
    }

    function follow() {
        root.revision += 1;
        if (root.selected_id !== "" && !root.editing) {
            for (let i = 0; i < Store.goals.count; ++i) {
                if (Store.goals.get(i).id === root.selected_id) {
                    root.selected = i;
                    break;
                }
            }
        }
        // The row may now hold another goal, which later refreshes follow.
        root.remember();
    }

    // Scrolls just enough to show the selected row.
    function reveal() {
        const row = rows.itemAt(root.selected);
        if (!row)
            return;
        const top = row.mapToItem(flick.contentItem, 0, 0).y - 8;
        const bottom = top + 54 + 16;
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top);
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(bottom - flick.height, Math.max(0, flick.contentHeight - flick.height));
    }

    // A row at the selection's place may be removed mid-drag; the drag ends with it.
    function end_drag() {
        root.dragged = -1;
        root.forceActiveFocus();
    }

    // Ends a drag without moving anything (a cancelled grab, a reset); the held pointer's further
    // moves and its release are then ignored by the row.
    function cancel_drag() {
        if (root.dragged < 0)
            return;
        (rows.itemAt(root.dragged) as GoalRow)?.give_up();
        root.end_drag();
    }

    // Back to the idle state, as after start-up (no drag under way).
    function reset() {
        root.cancel_drag();
        flick.contentY = 0;
    }

    implicitWidth: column.implicitWidth + 72
    implicitHeight: column.implicitHeight + 72
    activeFocusOnTab: true

    onActiveFocusChanged: {
        if (root.activeFocus)
            root.editing = false;
    }
    onSelectedChanged: {
        root.remember();
        reveal_later.restart();
    }
    Component.onCompleted: root.remember()

    // Once the rows are laid out for the new selection.
    Timer {
        id: reveal_later

        interval: 0
        onTriggered: root.reveal()
    }

    Connections {
        target: Store.goals as QtObject

        function onRowsInserted() {
            root.follow();
        }

        function onRowsRemoved() {
            root.follow();
            if (root.dragged >= Store.goals.count)
                root.end_drag();
        }

        function onDataChanged() {
            root.follow();
        }

        function onRowsMoved() {
            root.follow();
        }

        function onLayoutChanged() {
            root.follow();
        }

        function onModelReset() {
            root.follow();
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
    }

    Flickable {
        id: flick

        objectName: "goals_flick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: root.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        interactive: root.dragged < 0 && contentHeight > height
        clip: true

        ColumnLayout {
            id: column

            x: 36
            y: 36
            width: root.row_width
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: qsTr("Goals")
                color: Theme.text
                font.pixelSize: 26
                font.weight: 600
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("This week")
                color: Theme.grey
                font.pixelSize: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                Layout.preferredHeight: 10
                Layout.minimumHeight: 10
                Layout.maximumHeight: 10
            }

            Repeater {
                id: rows

                model: Store.goals

                delegate: GoalRow {
                    id: row

                    required property int index
                    required property var modelData

                    objectName: "goal_row_" + row.index
                    Layout.fillWidth: true
                    Layout.minimumHeight: 54
                    Layout.maximumHeight: 54
                    goal: row.modelData
                    row_index: row.index
                    drawn: column.y + row.y + row.height > flick.contentY
                           && column.y + row.y < flick.contentY + flick.height
                    selected_row: root.selected
                    drag_row: root.dragged
                    target_row: root.target
                    onTapped: {
                        root.selected = row.index;
                        root.forceActiveFocus(Qt.MouseFocusReason);
                        root.open(row.modelData);
                    }
                    onDragged: (y, dy) => {
                        const place = row.mapToItem(null, 0, 0);
                        root.pointer_y = place.y + y;
                        root.drag_dy = dy;
                        if (root.dragged >= 0)
                            return;
                        root.dragged = row.index;
                        root.grab_y = y - dy;
                        root.ghost_x = place.x - root.origin.x;
                        root.ghost_width = root.row_width;
                    }
                    onDropped: {
                        if (root.dragged < 0)
                            return;
                        if (root.target !== root.dragged)
                            Store.goal_move(root.dragged, root.target);
                        root.selected = root.target;
                        root.end_drag();
                    }
                    onCancelled: root.cancel_drag()
                    // A row added by the last refresh is placed only when the column lays out:
                    // the selection is revealed once it has its place.
                    onYChanged: {
                        if (row.index === root.selected)
                            reveal_later.restart();
                    }
                    Component.onDestruction: {
                        if (root.dragged === row.index)
                            root.dragged = -1;
                    }
                }
            }

            Row {
                id: bar

                Layout.fillWidth: true
                spacing: 8

                KeyButton {
                    objectName: "goals_new"
                    key: Shortcuts.shift + "N"
                    label: qsTr("New goal")
                    onClicked: root.new_goal()
                }

                KeyButton {
                    visible: Store.goals.count > 0
                    key: Shortcuts.option + "\u2191\u2193"
                    label: qsTr("Reorder")
                }

                KeyButton {
                    objectName: "goals_edit"
                    visible: Store.goals.count > 0
                    key: ""
                    return_glyph: true
                    label: qsTr("Edit")
                    onClicked: root.edit()
                }

                KeyButton {
                    objectName: "goals_archive"
                    visible: Store.goals.count > 0
                    key: Shortcuts.delete
                    label: root.selected_goal && root.selected_goal.archived ? qsTr("Restore") : qsTr("Archive")
                    onClicked: root.archive()
                }
            }
        }
    }

    Loader {
        objectName: "goals_ghost"
        active: root.dragged >= 0
        x: root.ghost_x
        y: root.pointer_y - root.origin.y - root.grab_y
        width: root.ghost_width
        height: 54

        sourceComponent: GoalRow {
            ghost: true
            goal: {
                root.revision;
                return root.dragged < Store.goals.count ? Store.goals.get(root.dragged) : null;
            }
        }
    }
}
