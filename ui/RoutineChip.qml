import QtQuick
import Brindlow

// The chip of one routine: the goal's dot, the title and a line with the repeat rule and the next
// variant. The plan rows use it for their routines, the Plan page for the ghost that follows a drag.
Item {
    id: root

    // A ui::Routine, or null for a place that names no routine (shown empty).
    property var routine: null
    property bool selected: false
    property bool dragged: false
    // Insertion bar: 0 none, 1 before the chip, 2 after it.
    property int marker: 0
    // The ghost shows a chip that takes no pointer input.
    property bool interactive: true
    // Drawn: a list that holds its chips all at once draws only those it shows, or each frame would draw them all.
    property bool drawn: true

    readonly property bool dragging: touch.dragging
    readonly property string title: root.routine ? FieldText.shown(root.routine.title, FieldText.OneLine) : ""
    readonly property string summary: root.summary_of(root.routine, Names.revision)
    // The chip's frame, which a shadow under the chip is drawn from.
    readonly property alias frame: box

    signal select
    signal edit
    signal drag(real x, real y, real dx, real dy)
    signal drop

    function summary_of(routine: var, revision: int): string {
        if (!routine || revision < 0)
            return "";
        const repeats = Names.repeats(routine);
        if (routine.variants_text === "")
            return repeats;
        return FieldText.shown(qsTr("%1, %2, next: %3").arg(repeats).arg(routine.variants_text).arg(routine.next),
                               FieldText.OneLine);
    }

    implicitWidth: 10 + 10 + 8 + title_text.implicitWidth + 8 + summary_text.implicitWidth + 10
    implicitHeight: 5 + Math.max(10, title_text.implicitHeight, summary_text.implicitHeight) + 5
    opacity: root.dragged ? 0.35 : 1

    Behavior on opacity {
        enabled: Theme.animations

        NumberAnimation {
            duration: 120
        }
    }

    Rectangle {
        id: box

        anchors.fill: parent
        visible: root.drawn
        radius: 5
        border.width: 1
        border.color: root.selected ? Theme.grey : Theme.line
        color: Theme.background

        Behavior on border.color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }
    }

    Item {
        id: content

        // Room for the two texts; when it is short of their natural widths, the title keeps at
        // least half of it and both are elided.
        readonly property real room: Math.max(0, root.width - 46)
        readonly property real title_width: Math.min(title_text.implicitWidth,
                                                     Math.max(content.room / 2,
                                                              content.room - summary_text.implicitWidth))

        anchors.fill: parent
        visible: root.drawn

        GoalDot {
            x: 10
            y: 5
            width: 10
            height: Math.max(10, root.height - 10)
            color: root.routine ? root.routine.color : "transparent"
        }

        // Both texts stand at the top of the content, at their own heights: the larger title and the
        // smaller summary share their top edge, not their middle.
        Text {
            id: title_text

            objectName: "chip_title"
            x: 28
            y: 5
            width: content.title_width
            text: root.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 15
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: summary_text

            objectName: "chip_summary"
            x: 28 + content.title_width + 8
            y: 5
            width: Math.max(0, content.room - content.title_width)
            text: root.summary
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    DragTouch {
        id: touch

        anchors.fill: parent
        enabled: root.interactive
        draggable: root.interactive

        onTapped: root.select()
        onDoubleClicked: root.edit()
        onDragged: (x, y, dx, dy) => root.drag(x, y, dx, dy)
        onDropped: root.drop()
    }

    Loader {
        active: root.marker !== 0
        x: root.marker === 1 ? -5 : root.width + 3
        width: 2
        height: root.height

        sourceComponent: Rectangle {
            radius: 1
            color: Theme.pair("#d6d2cb", "#363431")
        }
    }
}
