import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound component, so the day columns and the scroll bar reach outer ids.

// The sheet in which one task or routine is created or changed. It copies the draft once when it is
// created; nothing is stored until Save (or Delete), except the routine's variants, which the routine
// section edits in the Store's list in place.
FocusScope {
    id: root

    // The card the dialog is drawn on: its layer fills the inside opaque once it has faded in.
    readonly property Rectangle sheet: card

    property var draft: ({})

    property string title
    property string description
    // The chosen goal, kept by id so that a refresh that reorders the goals keeps the choice.
    property string goal_id
    // Row of the chosen goal in Store.goals; -1 only while there is no goal at all.
    property int goal: -1
    property bool recurring: false
    property int repeat: 0
    property int weekdays: 0
    property int anchor: 0
    property int offset: 0
    property bool has_due: false
    property int due: 0
    property bool due_early: false
    property bool focus_new_variant: false
    // Set once saving has started, so a second Return or click cannot store the draft twice.
    property bool saved: false
    property task record

    readonly property string heading: root.heading_of(root.draft?.id ?? "", root.recurring)
    // A weekly rule without a weekday would fall on no day and stand in no plan row.
    readonly property bool has_days: !root.recurring || (root.repeat !== 0 && root.repeat !== 2)
                                     || (root.weekdays & 127) !== 0
    // A title of blanks counts: the core trims what it stores.
    readonly property bool can_save: root.title !== "" && Store.goal_count > 0 && root.has_days
    readonly property bool day_column: root.recurring ? root.repeat > 2 : root.draft?.open === true
    // The host widens the sheet while the day column is shown.
    readonly property bool wide: root.day_column
    readonly property bool this_week: root.week_parity(Store.date(0).weekday, root.anchor)
    readonly property int padding: Theme.compact ? 20 : 28
    // Room for a focus ring (2 px, 3 px outside its control) around the body's edges.
    readonly property int ring_room: 5
    readonly property real content_width: Math.max(root.width - 2 * root.padding, 0)
    readonly property real scroll_range: Math.max(body.contentHeight - body.height, 0)

    signal close

    function heading_of(id: string, recurring: bool): string {
        if (id === "")
            return recurring ? qsTr("New recurring task") : qsTr("New task");
        return recurring ? qsTr("Recurring task") : qsTr("Task");
    }

    // Whole Monday-to-Sunday weeks from this week to the anchor's week are even (floor, so -1 is odd).
    function week_parity(weekday: int, anchor: int): bool {
        const weeks = Math.floor((weekday + anchor) / 7);
        return ((weeks % 2) + 2) % 2 === 0;
    }

    // The row of the chosen goal after the goals changed; a goal that is not listed (none, or one deleted
    // meanwhile) gives the first row, so Save never stores an id that names no goal.
    function resolve_goal() {
        const row = root.goal_id === "" ? -1 : Store.goal_index(root.goal_id);
        root.goal = row >= 0 ? row : (Store.goals.count > 0 ? 0 : -1);
    }

    function open() {
        const d = root.draft ?? {};
        root.title = d.title ?? "";
        root.description = d.description ?? "";
        root.goal_id = d.goal_id ?? "";
        root.resolve_goal();
        root.recurring = d.recurring === true;
        root.repeat = d.repeat ?? 0;
        root.weekdays = d.weekdays ?? 0;
        root.anchor = d.anchor ?? 0;
        root.offset = d.offset ?? 0;
        root.has_due = d.has_due === true;
        root.due = d.due ?? 0;
        root.due_early = d.due_early === true;
        Store.routine_draft(d.variants ?? []);
        form.focus_title();
    }

    function save() {
        if (root.saved || !root.can_save)
            return;
        root.saved = true;
        const id = root.draft?.id ?? "";
        const goal_id = root.goal >= 0 && root.goal < Store.goals.count ? Store.goals.get(root.goal).id : root.goal_id;
        if (root.recurring) {
            const was_routine = root.draft?.recurring === true;
            Store.routine_save(was_routine ? id : "", root.title, root.repeat, root.weekdays, root.anchor, goal_id);
            if (!was_routine && id !== "")
                Store.remove(id);
        } else if (id === "") {
            Store.add(root.task_record("", goal_id), root.offset, false);
        } else {
            Store.edit(root.task_record(id, goal_id), root.offset);
        }
        root.close();
    }

    // The record that Store.add and Store.edit take; written field by field into a property of its
    // own, because a record read from another property does not keep the fields written to it.
    function task_record(id: string, goal_id: string): var {
        let due = Store.date(0);
        due.day = 0;
        due.month = 0;
        due.weekday = 0;
        due.offset = root.due;
        root.record.id = id;
        root.record.goal_id = goal_id;
        root.record.goal_name = "";
        root.record.color = "transparent";
        root.record.title = root.title;
        root.record.description = root.description;
        root.record.due = due;
        root.record.has_due = root.has_due;
        root.record.due_early = root.due_early;
        root.record.routine_id = "";
        root.record.done = false;
        root.record.preview = false;
        root.record.recurring = false;
        root.record.minutes = 0;
        return root.record;
    }

    // Scrolls the body so that a control that took the focus inside it, by Tab or from a button such as Add
    // variant, is shown whole, with the label above it. The positioners around it are laid out first: a row
    // created in this moment has its place only from the next frame on, and the content's height with it.
    function reveal(item: Item) {
        let positioners = [];
        let inside = item;
        while (inside && inside !== layout) {
            if (typeof inside.forceLayout === "function")
                positioners.push(inside);
            inside = inside.parent;
        }
        if (!inside)
            return;
        for (const positioner of positioners)
            positioner.forceLayout();
        const y = item.mapToItem(layout, 0, 0).y;
        const top = y - 40;
        const bottom = y + item.height + 16;
        if (top < body.contentY)
            body.contentY = Math.max(top, 0);
        else if (bottom > body.contentY + body.height)
            body.contentY = Math.min(bottom - body.height, root.scroll_range);
    }

    function remove() {
        const id = root.draft?.id ?? "";
        if (root.draft?.recurring === true)
            Store.routine_remove(id);
        else
            Store.remove(id);
        root.close();
    }

    implicitWidth: root.day_column ? 880 : 560
    implicitHeight: 2 * root.padding + heading.implicitHeight + 22 + body.contentHeight + 22 + 40

    onGoalChanged: {
        if (root.goal >= 0 && root.goal < Store.goals.count)
            root.goal_id = Store.goals.get(root.goal).id;
    }
    Component.onCompleted: root.open()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true;
            root.close();
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                   && (event.modifiers & Qt.ControlModifier)) {
            event.accepted = true;
            root.save();
        }
    }

    Connections {
        target: root.Window?.window ?? null

        function onActiveFocusItemChanged() {
            const item = root.Window?.activeFocusItem;
            if (item)
                root.reveal(item);
        }
    }

    Connections {
        target: Store.goals as QtObject

        function onModelReset() { root.resolve_goal(); }
        function onRowsInserted() { root.resolve_goal(); }
        function onRowsRemoved() { root.resolve_goal(); }
        function onRowsMoved() { root.resolve_goal(); }
        function onDataChanged() { root.resolve_goal(); }
    }

    SystemPalette {
        id: colours
    }

    Shadow {
        anchors.fill: card
        source: card
        color: "#28000000"
        radius: 32
        samples: 65
        horizontalOffset: 0
        verticalOffset: 10
    }

    Rectangle {
        id: card

        anchors.fill: parent
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.line

        // Takes every click on the card, so none reaches the backdrop that closes the editor.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        TabFence {
            id: first_fence

            partner: last_fence
        }

        Text {
            id: heading

            objectName: "heading"
            x: root.padding
            y: root.padding
            width: root.content_width
            text: root.heading
            color: Theme.text
            font.pixelSize: 22
            font.weight: 600
            elide: Text.ElideRight
        }

        // The body's clip: it stands a ring's width outside the body, so that the focus ring of a control at the
        // body's edge, drawn 3 px outside the control, is drawn whole.
        Item {
            id: viewport

            objectName: "body_clip"
            x: root.padding - root.ring_room
            y: heading.y + heading.implicitHeight + 22 - root.ring_room
            width: body.width + 2 * root.ring_room
            height: body.height + 2 * root.ring_room
            clip: true

            Flickable {
                id: body

                objectName: "body"
                x: root.ring_room
                y: root.ring_room
                width: root.content_width
                height: Math.max(footer.y - 22 - heading.y - heading.implicitHeight - 22, 0)
                contentWidth: body.width
                contentHeight: layout.height
                boundsBehavior: Flickable.StopAtBounds

                Item {
                    id: layout

                    readonly property bool beside: column.active && !Theme.compact
                    readonly property real column_width: column.item ? Math.min((column.item as Item).implicitWidth, root.content_width) : 0

                    width: body.width
                    height: Theme.compact ? form.height + (column.active ? 22 + column.height : 0)
                                          : Math.max(form.height, column.active ? column.height : 0)

                    EditorForm {
                        id: form

                        editor: root
                        width: layout.beside ? Math.max(layout.width - layout.column_width - 28, 0) : layout.width
                    }

                    Loader {
                        id: column

                        active: root.day_column
                        x: layout.beside ? form.width + 28 : 0
                        y: Theme.compact ? form.height + 22 : 0
                        width: Theme.compact ? layout.width : layout.column_width
                        height: column.item ? (column.item as Item).implicitHeight : 0
                        sourceComponent: root.recurring ? repeat_day : task_day
                    }
                }
            }
        }

        Loader {
            active: root.scroll_range > 0
            x: root.padding + body.width + 2
            y: viewport.y + body.y

            sourceComponent: EditorScrollBar {
                flickable: body
            }
        }

        Row {
            id: footer

            x: root.padding
            y: card.height - root.padding - 40
            width: root.content_width
            height: 40
            spacing: 10

            SheetButton {
                id: delete_button

                objectName: "delete_button"
                visible: (root.draft?.id ?? "") !== "" && !Theme.compact
                text: qsTr("Delete")
                onClicked: root.remove()
            }

            Item {
                width: Math.max(footer.width - cancel.width - save_button.width - 20
                                - (delete_button.visible ? delete_button.width + 10 : 0), 0)
                height: 40
            }

            SheetButton {
                id: cancel

                objectName: "cancel_button"
                text: qsTr("Cancel")
                onClicked: root.close()
            }

            SheetButton {
                id: save_button

                objectName: "save_button"
                filled: true
                // Dimmed it cannot act, so Tab passes it by.
                activeFocusOnTab: root.can_save
                opacity: root.can_save ? 1 : 0.5
                text: qsTr("Save")
                onClicked: root.save()
            }
        }

        TabFence {
            id: last_fence

            partner: first_fence
            last: true
        }
    }

    Component {
        id: task_day

        Day {
            id: day_field

            objectName: "day_field"
            onOffsetChanged: root.offset = day_field.offset
            onDueChanged: root.due = day_field.due
            onHas_dueChanged: root.has_due = day_field.has_due
            onDue_earlyChanged: root.due_early = day_field.due_early

            Binding {
                target: day_field
                property: "offset"
                value: root.offset
            }

            Binding {
                target: day_field
                property: "due"
                value: root.due
            }

            Binding {
                target: day_field
                property: "has_due"
                value: root.has_due
            }

            Binding {
                target: day_field
                property: "due_early"
                value: root.due_early
            }
        }
    }

    Component {
        id: repeat_day

        RepeatDay {
            id: anchor_field

            objectName: "anchor_field"
            repeat: root.repeat
            onAnchorChanged: root.anchor = anchor_field.anchor

            Binding {
                target: anchor_field
                property: "anchor"
                value: root.anchor
            }
        }
    }
}
