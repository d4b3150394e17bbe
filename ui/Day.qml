import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound component, so the calendars and the due block reach outer ids.

// The day of a plain task and its optional due day: two options over one embedded calendar, and the
// due-day block while the task has a due day. Its four properties are linked both ways to the editor.
Item {
    id: root

    property int offset: 0
    property int due: 0
    property bool has_due: false
    property bool due_early: false
    // The due option is the selected one.
    property bool picking_due: false

    readonly property string day_caption: qsTr("Day: %1").arg(root.day_text(root.offset, Names.revision))
    readonly property string due_caption: root.has_due ? qsTr("Due: %1").arg(root.day_text(root.due, Names.revision))
                                                       : qsTr("Due day")

    function day_text(day: int, revision: int): string {
        return revision >= 0 ? Names.day(Store.date(day)) : "";
    }

    function pick_day() {
        root.picking_due = false;
    }

    function pick_due() {
        if (!root.has_due) {
            root.has_due = true;
            root.due = root.offset;
        }
        root.picking_due = true;
    }

    // The due-day block wraps its explanation to whatever width the field gets.
    implicitWidth: Math.max(options.natural, calendar.implicitWidth)
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: root.width
        spacing: 10

        Row {
            id: options

            // Both options shrink together, eliding their captions, when the field is too narrow.
            readonly property real natural: day_option.implicitWidth + 6 + due_option.implicitWidth
            readonly property real shrink: options.natural > column.width && options.natural > 0
                                          ? Math.max(column.width - 6, 0) / (options.natural - 6) : 1

            height: 34
            spacing: 6

            OptionChip {
                id: day_option

                objectName: "day_option"
                width: day_option.implicitWidth * options.shrink
                text: root.day_caption
                selected: !root.picking_due
                onClicked: root.pick_day()
            }

            OptionChip {
                id: due_option

                objectName: "due_option"
                width: due_option.implicitWidth * options.shrink
                text: root.due_caption
                selected: root.picking_due
                onClicked: root.pick_due()
            }
        }

        Loader {
            id: calendar

            active: true
            sourceComponent: root.picking_due ? due_calendar : day_calendar
        }

        Loader {
            id: block

            active: root.has_due
            width: column.width

            sourceComponent: DueBlock {
                width: column.width
                early: root.due_early
                onToggle_early: root.due_early = !root.due_early
                onRemove: {
                    root.has_due = false;
                    root.due_early = false;
                    root.picking_due = false;
                }
            }
        }
    }

    Component {
        id: day_calendar

        Navigator {
            id: day_picker

            objectName: "day_calendar"
            day: root.offset
            minimum: 0
            embedded: true
            onDayChanged: root.offset = day_picker.day

            Connections {
                target: root

                function onOffsetChanged() {
                    day_picker.day = root.offset;
                }
            }
        }
    }

    Component {
        id: due_calendar

        Navigator {
            id: due_picker

            objectName: "due_calendar"
            day: root.due
            minimum: Math.min(root.due, 0)
            embedded: true
            onDayChanged: root.due = due_picker.day

            Connections {
                target: root

                function onDueChanged() {
                    due_picker.day = root.due;
                }
            }
        }
    }
}
