import QtQuick
import Brindlow

// The anchor day of a monthly or yearly routine: a label that states the repetition in words and the
// embedded calendar on which the day is chosen (days in the past included).
Item {
    id: root

    property int anchor: 0
    property int repeat: 3

    readonly property string summary: root.summary_of(root.anchor, root.repeat, Names.revision)

    // Names::repeats of an otherwise empty routine record with this anchor day and kind.
    function summary_of(anchor: int, repeat: int, revision: int): string {
        let routine = Store.routine("");
        routine.repeat = repeat;
        routine.day = Store.date(anchor);
        return revision >= 0 ? Names.repeats(routine) : "";
    }

    implicitWidth: Math.max(caption.implicitWidth, picker.implicitWidth)
    implicitHeight: caption.implicitHeight + 10 + picker.implicitHeight

    Label {
        id: caption

        objectName: "anchor_label"
        width: root.width
        text: qsTr("Day")
        subtitle: root.summary
    }

    Navigator {
        id: picker

        objectName: "anchor_calendar"
        y: caption.implicitHeight + 10
        day: root.anchor
        embedded: true
        onDayChanged: root.anchor = picker.day

        Connections {
            target: root

            function onAnchorChanged() {
                picker.day = root.anchor;
            }
        }
    }
}
