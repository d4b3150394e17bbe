import QtQuick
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

    // The description itself stays out of script: the view reads it from the task.
    readonly property bool has_description: root.task.has_description ?? false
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

    readonly property bool shows_due: (root.task.has_due ?? false) && !root.done
    readonly property bool shows_routine: root.task.recurring ?? false

    // The number, the goal dot, the title and the labels on the right, placed by hand: every row is built
    // at the first frame, and a layout with its attached properties per row costs more than these bindings.
    // Texts are centred by their position, not by a height given after they were laid out, which would lay
    // them out again.
    Item {
        id: top_line

        // Where each label ends, from the right, 10 apart; a hidden label takes no room. Labels take whole
        // pixels and stand on them, as a layout would place them.
        readonly property real next_end: top_line.width
        readonly property real minutes_end: root.next ? top_line.next_end - Math.ceil(next_text.implicitWidth) - 10
                                                      : top_line.next_end
        readonly property real routine_end: root.show_minutes
                                            ? top_line.minutes_end - Math.ceil(minutes_text.implicitWidth) - 10
                                            : top_line.minutes_end
        readonly property real due_end: root.shows_routine
                                        ? top_line.routine_end - Math.ceil(routine_text.implicitWidth) - 10
                                        : top_line.routine_end
        readonly property real title_end: root.shows_due ? top_line.due_end - Math.ceil(due_text.implicitWidth) - 10
                                                         : top_line.due_end

        x: 12
        y: root.content_y + (root.has_description ? 10 : 0)
        width: Math.max(root.width - 24, 0)
        implicitHeight: Math.max(number_text.implicitHeight, title_text.implicitHeight,
                                 root.shows_due ? due_text.implicitHeight : 0,
                                 root.shows_routine ? routine_text.implicitHeight : 0,
                                 root.show_minutes ? minutes_text.implicitHeight : 0,
                                 root.next ? next_text.implicitHeight : 0, 10)
        height: top_line.implicitHeight
        Text {
            id: number_text

            y: (top_line.height - number_text.contentHeight) / 2
            width: 24
            text: root.number
            color: Theme.grey
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            x: 24 + 10
            y: Math.max(0, (top_line.height - 10) / 2)
            width: 10
            height: 10
            radius: 5
            color: root.done ? Theme.line : (root.task.color ?? "transparent")
        }

        Text {
            id: title_text

            x: 24 + 10 + 10 + 10
            width: Math.max(top_line.title_end - title_text.x, 0)
            y: (top_line.height - title_text.contentHeight) / 2
            text: FieldText.shown(root.task.title ?? "", FieldText.OneLine)
            textFormat: Text.PlainText
            color: root.done ? Theme.grey : root.title_color
            font.pixelSize: 16
            font.weight: root.next ? 600 : 400
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: due_text

            visible: root.shows_due
            x: Math.round(top_line.due_end - Math.ceil(due_text.implicitWidth))
            y: (top_line.height - due_text.contentHeight) / 2
            // The revisions are part of the expressions: compiled bindings drop a value read and not used.
            text: root.shows_due && Names.revision >= 0 ? Names.due(root.task.due) : ""
            color: root.due_later ? Theme.grey : root.strong
            font.pixelSize: 14
            font.weight: root.due_later ? 400 : 600
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: routine_text

            objectName: "routine_label"
            visible: root.shows_routine
            x: Math.round(top_line.routine_end - Math.ceil(routine_text.implicitWidth))
            y: (top_line.height - routine_text.contentHeight) / 2
            // The routine is looked up in the plan rows, which change after the task rows: read again
            // whenever they change (a refresh, a new rule).
            text: root.shows_routine && Names.revision >= 0 && Store.days.revision >= 0
                  ? "↻ " + Names.repeats(Store.routine(root.task.routine_id)) : ""
            color: Theme.grey
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: minutes_text

            visible: root.show_minutes
            x: Math.round(top_line.minutes_end - Math.ceil(minutes_text.implicitWidth))
            y: (top_line.height - minutes_text.contentHeight) / 2
            text: root.show_minutes && Names.revision >= 0 ? Names.duration(root.task.minutes ?? 0) : ""
            color: Theme.grey
            font.pixelSize: 15
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: next_text

            visible: root.next
            x: Math.round(top_line.next_end - Math.ceil(next_text.implicitWidth))
            y: (top_line.height - next_text.contentHeight) / 2
            text: qsTr("Next")
            color: root.strong
            font.pixelSize: 14
            font.weight: 600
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
            description_of: root.task
            font_size: 15
            color: Theme.grey
            show_checkboxes: root.show_checkboxes
            shown_top: root.shown_top - root.description_y
            shown_bottom: root.shown_bottom - root.description_y
            onChecked: n => root.checked(n)
        }
    }
}
