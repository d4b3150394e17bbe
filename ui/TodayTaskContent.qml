import QtQuick
import QtQuick.Layouts
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the loaded description reaches outer ids.

// The inside of a Today task card: the top line (number, goal dot, title, labels) and the description,
// centred vertically in a card at least 54 high. Task rows, planned rows and the drag ghost share it;
// each host draws its own background. A host's children (its touch area) lie above the top line and below
// the description, so a press on the text reaches them while a check box or a link takes its own click.
Item {
    id: root

    property var task: ({})
    property string number
    property bool done: false
    property bool next: false
    property bool show_minutes: false
    property color title_color: Theme.text
    // The part of the card on screen, in the card's coordinates, for a long description (Markdown).
    property real shown_top: 0
    property real shown_bottom: 1e9
    property bool show_checkboxes: false
    default property alias touch: touch_layer.data

    signal checked(int index)

    readonly property string description: root.task.description ?? ""
    readonly property bool has_description: root.description !== ""
    readonly property real content_height: root.has_description
                                           ? 10 + top_line.implicitHeight + 2 + description_view.implicit_height + 14
                                           : top_line.implicitHeight
    readonly property real card_height: Math.max(54, root.content_height)
    readonly property real content_y: (root.height - root.content_height) / 2
    readonly property real description_x: 12 + 54
    readonly property real description_y: root.content_y + 10 + top_line.implicitHeight + 2
    readonly property real description_width: Math.max(root.width - 78, 0)
    readonly property real description_height: description_view.implicit_height
    readonly property color strong: Theme.pair("#d6d2cb", "#363431")
    readonly property bool due_later: (root.task.due?.offset ?? 0) >= 1

    implicitHeight: root.card_height

    RowLayout {
        id: top_line

        x: 12
        y: root.content_y + (root.has_description ? 10 : 0)
        width: Math.max(root.width - 24, 0)
        spacing: 10

        Text {
            Layout.preferredWidth: 24
            Layout.minimumWidth: 24
            Layout.maximumWidth: 24
            Layout.fillHeight: true
            text: root.number
            color: Theme.grey
            font.pixelSize: 15
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        GoalDot {
            color: root.done ? Theme.line : (root.task.color ?? "transparent")
        }

        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: root.task.title ?? ""
            color: root.done ? Theme.grey : root.title_color
            font.pixelSize: 16
            font.weight: root.next ? 600 : 400
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            visible: (root.task.has_due ?? false) && !root.done
            Layout.fillHeight: true
            // The revisions are part of the expressions: compiled bindings drop a value read and not used.
            text: visible && Names.revision >= 0 ? Names.due(root.task.due) : ""
            color: root.due_later ? Theme.grey : root.strong
            font.pixelSize: 14
            font.weight: root.due_later ? 400 : 600
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "routine_label"
            visible: root.task.recurring ?? false
            Layout.fillHeight: true
            // The routine is looked up in the plan rows, which change after the task rows: read again
            // whenever they change (a refresh, a new rule).
            text: visible && Names.revision >= 0 && Store.days.revision >= 0
                  ? "↻ " + Names.repeats(Store.routine(root.task.routine_id)) : ""
            color: Theme.grey
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            visible: root.show_minutes
            Layout.fillHeight: true
            text: Names.revision >= 0 ? Names.duration(root.task.minutes ?? 0) : ""
            color: Theme.grey
            font.pixelSize: 15
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            visible: root.next
            Layout.fillHeight: true
            text: qsTr("Next")
            color: root.strong
            font.pixelSize: 14
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: touch_layer

        width: root.width
        height: root.height
    }

    // Most rows have no description: the view and its list are built only for those that do.
    Loader {
        id: description_view

        readonly property real implicit_height: (description_view.item as Item)?.implicitHeight ?? 0

        x: root.description_x
        y: root.description_y
        width: root.description_width
        height: root.description_height
        active: root.has_description

        sourceComponent: Markdown {
            objectName: "description"
            text: root.description
            font_size: 15
            color: Theme.grey
            show_checkboxes: root.show_checkboxes
            shown_top: root.shown_top - root.description_y
            shown_bottom: root.shown_bottom - root.description_y
            onChecked: n => root.checked(n)
        }
    }
}
