import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the description and the day picker reach
// outer ids.

// The one-line entry of a new task: a title, an optional description, one of the active goals and a
// day. It hands the task to its host and stores nothing itself.
FocusScope {
    id: root

    // The card the dialog is drawn on: its layer fills the inside opaque once it has faded in.
    readonly property Rectangle sheet: card

    property int day: 0
    property int goal: 0
    property bool describing: false
    property string description: ""
    property bool picking: false
    // The task handed on; a fresh record, so every field not set below keeps its empty value.
    property task entry

    readonly property string title: title_field.text
    // The chosen goal's row, or null when that row does not exist.
    readonly property var chosen: root.goal >= 0 && root.goal < Store.goals.count ? Store.goals.get(root.goal) : null
    readonly property bool has_goal: root.chosen !== null && root.chosen.id !== ""
    readonly property real plus_width: plus.implicitWidth

    signal close
    signal added(var task, int day)

    // Return: the task goes to the host. Only an empty title closes (one of blanks is handed on, and the
    // core trims it), and without a goal nothing is handed on (the card stays open so the title is not lost).
    function add() {
        if (root.title === "") {
            root.close();
            return;
        }
        if (!root.has_goal)
            return;
        root.entry.goal_id = root.chosen.id;
        root.entry.goal_name = root.chosen.name;
        root.entry.color = root.chosen.color;
        root.entry.title = root.title;
        root.entry.description = root.describing ? root.description : "";
        root.added(root.entry, root.day);
    }

    function toggle_picker() {
        root.picking = !root.picking;
        if (!root.picking)
            title_field.forceActiveFocus();
    }

    function next_goal() {
        const count = Store.goal_count;
        root.goal = count > 0 ? ((root.goal + 1) % count + count) % count : 0;
    }

    function focus_title() {
        title_field.forceActiveFocus();
    }

    // The keys the quick add takes before the focused field; true when the key is used up.
    function before(event: var, in_title: bool): bool {
        if (root.picking) {
            // The title field's own accept action, reached only while the picker is open.
            if (in_title && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                root.add();
                return true;
            }
            return false;
        }
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (event.modifiers & Qt.AltModifier) {
                if (in_title) {
                    root.describing = true;
                    return true;
                }
                // The text field ignores Alt+Return; here it breaks the line.
                const field = describer.item;
                if (!field)
                    return false;
                field.remove(field.selectionStart, field.selectionEnd);
                field.insert(field.cursorPosition, "\n");
                return true;
            }
            root.add();
            return true;
        case Qt.Key_Backspace:
            if (!root.describing || in_title || root.description !== "")
                return false;
            root.describing = false;
            title_field.forceActiveFocus();
            return true;
        case Qt.Key_Up:
            root.day = Math.max(root.day - 1, 0);
            return true;
        case Qt.Key_Down:
            root.day = root.day + 1;
            return true;
        }
        return false;
    }

    implicitWidth: 600
    implicitHeight: card.height + (picker.item ? 8 + picker.height : 0)

    Component.onCompleted: title_field.forceActiveFocus()

    // Keys the focused field declined.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true;
            root.close();
        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            event.accepted = true;
            root.next_goal();
        }
    }

    Shadow {
        anchors.fill: card
        source: card
        color: "#28000000"
        verticalOffset: 10
        radius: 32
        samples: 65
        transparentBorder: true
    }

    Rectangle {
        id: card

        width: root.width
        height: 60 + (describer.item ? (describer.item as Item).height + 18 : 0)
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
        radius: 12

        Text {
            id: plus

            x: 20
            height: 60
            text: "+"
            color: Theme.grey
            font.pixelSize: 22
            verticalAlignment: Text.AlignVCenter
            Accessible.name: text
        }

        TextInput {
            id: title_field

            objectName: "title"
            x: 20 + plus.implicitWidth + 14
            width: Math.max(day_chip.x - 14 - x, 0)
            height: 60
            color: Theme.text
            font.pixelSize: 18
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            // Whole, however long: the toolkit's default would cut a pasted title at 32,767 characters.
            maximumLength: 2147483647
            selectByMouse: true
            activeFocusOnTab: false
            cursorDelegate: Caret {}
            Accessible.role: Accessible.EditableText
            Accessible.name: title_field.text

            Keys.onPressed: event => {
                if (root.before(event, true))
                    event.accepted = true;
            }

            Text {
                height: parent.height
                visible: title_field.text === ""
                text: qsTr("New task")
                color: Theme.grey
                font.pixelSize: 18
                verticalAlignment: Text.AlignVCenter
                Accessible.name: text
            }
        }

        Chip {
            id: day_chip

            objectName: "day_chip"
            x: goal_chip.x - 14 - width
            text: Names.revision >= 0 ? Names.day(Store.date(root.day)) : ""
            text_color: root.day === 0 ? Theme.grey : Theme.text
            onClicked: root.toggle_picker()
        }

        Chip {
            id: goal_chip

            objectName: "goal_chip"
            x: card.width - 10 - width
            dot: root.chosen ? root.chosen.color : "transparent"
            text: root.chosen ? FieldText.shown(root.chosen.name, FieldText.OneLine) : ""
            // A long name is elided before the title field goes below 200 px.
            text_room: card.width - 10 - goal_chip.frame - 14 - day_chip.width - 14 - 200 - title_field.x
            onClicked: root.next_goal()
        }

        // No size of its own: a Loader that has one forces it on the field, over the field's own width.
        Loader {
            id: describer

            active: root.describing
            y: 60

            sourceComponent: TextEdit {
                id: description_field

                objectName: "description"
                x: 20 + root.plus_width + 14
                width: Math.max(card.width - description_field.x - 20, 0)
                color: Theme.text
                font.pixelSize: 16
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                text: root.description
                Accessible.role: Accessible.EditableText
                Accessible.name: description_field.text

                onTextChanged: root.description = description_field.text
                Component.onCompleted: description_field.forceActiveFocus()

                Keys.onPressed: event => {
                    if (root.before(event, false)) {
                        event.accepted = true;
                    } else if (!root.picking && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)) {
                        // A tab would otherwise be typed into the text; here it cycles the goals.
                        event.accepted = true;
                        root.next_goal();
                    }
                }

                Text {
                    visible: root.description === ""
                    text: qsTr("Description")
                    color: Theme.grey
                    font.pixelSize: 16
                    Accessible.name: text
                }
            }
        }
    }

    // Sized by the calendar: the calendar keeps its own preferred size, right-aligned under the card.
    Loader {
        id: picker

        active: root.picking
        y: card.height + 8
        x: picker.item ? Math.max(root.width - (picker.item as Item).width, 0) : 0

        sourceComponent: Navigator {
            objectName: "navigator"
            minimum: 0
            day: root.day
            onChosen: value => {
                root.day = value;
                root.picking = false;
                root.focus_title();
            }
            onCancel: {
                root.picking = false;
                root.focus_title();
            }
        }
    }

    // A chip of the title row: a rounded label with an optional goal dot that lights up under the pointer.
    component Chip: Rectangle {
        id: chip

        property string text
        property color text_color: Theme.text
        property var dot: undefined
        // The widest the text may be; beyond it the text is elided.
        property real text_room: Infinity

        // What the chip adds around its text: the paddings, and the dot with its spacing.
        readonly property real frame: 24 + (chip.dot !== undefined ? 10 + chip_row.spacing : 0)

        signal clicked

        y: (60 - height) / 2
        width: chip_row.implicitWidth + 24
        height: Math.min(chip_text.implicitHeight + 16, 60)
        radius: 8
        color: chip_area.containsMouse ? Theme.hover : Theme.background

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        Row {
            id: chip_row

            x: 12
            height: chip.height
            spacing: 8

            GoalDot {
                visible: chip.dot !== undefined
                height: chip_row.height
                color: chip.dot !== undefined ? chip.dot : "transparent"
            }

            Text {
                id: chip_text

                objectName: "chip_text"
                width: Math.max(Math.min(chip_text.implicitWidth, chip.text_room), 0)
                height: chip_row.height
                text: chip.text
                textFormat: Text.PlainText
                color: chip.text_color
                font.pixelSize: 16
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.name: text
            }
        }

        MouseArea {
            id: chip_area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: chip.clicked()
        }
    }
}
