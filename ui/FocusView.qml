import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the sub-trees reach outer ids.

// The page of the Focus tab: the focus task's clock, very large, with the task above it and its buttons
// below; the empty state without a focus task; and the description panel over everything.
FocusScope {
    id: root

    property bool showing_description: false

    readonly property string clock: root.format(Store.elapsed, Preferences.seconds)
    readonly property string focus_id: Store.focus.id
    readonly property real clock_y: clock_text.y
    readonly property real clock_height: clock_text.height

    signal add_task
    signal finished

    function done() {
        Store.done();
        root.finished();
    }

    // Two digits at least: 7 gives "07", 123 stays "123".
    function pad(n: int): string {
        return (n < 10 ? "0" : "") + n;
    }

    // The clock text of a number of seconds, through the one conversion the tray's clock uses too: no wrap at
    // 32 bits; a negative time reads as no time at all, one beyond the longest span as that span marked ">".
    function format(elapsed: real, seconds: bool): string {
        return Names.clock(elapsed, seconds);
    }

    function close_description() {
        root.showing_description = false;
        root.forceActiveFocus(Qt.OtherFocusReason);
    }

    implicitWidth: empty.active && empty.item ? (empty.item as Item).implicitWidth : 0
    implicitHeight: empty.active && empty.item ? (empty.item as Item).implicitHeight : 0

    // Another task, or none: the open panel belonged to the old one.
    onFocus_idChanged: root.showing_description = false

    // A press that no child takes gives the page the keys.
    MouseArea {
        anchors.fill: parent
        onPressed: mouse => {
            root.forceActiveFocus(Qt.MouseFocusReason);
            mouse.accepted = false;
        }
    }

    Loader {
        id: empty

        active: !Store.has_focus
        anchors.fill: parent

        sourceComponent: FocusEmpty {
            onAdd_task: root.add_task()
        }
    }

    // The clock at its natural size, centred, so it narrows and widens with its figures as it ticks. It is
    // 240 px tall where its format's widest text fits the page with the task's 48 px margins either side, and
    // as much smaller as it must where it does not. The fit is taken from that widest text, not from the
    // figures shown, so the clock's size (and the task above it) stays put while it ticks and changes only
    // with the window or the format.
    Text {
        id: clock_text

        // The shown text with every figure at the face's widest.
        readonly property string widest: clock_text.text.replace(/[0-9]/g, face.widest_figure)
        readonly property int size: full.advanceWidth <= 0 ? 240
                                    : Math.max(1, Math.min(240, Math.floor(240 * Math.max(root.width - 96, 0)
                                                                           / full.advanceWidth)))

        objectName: "clock"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: implicitWidth
        height: implicitHeight
        visible: Store.has_focus
        color: Store.running ? Theme.text : Theme.grey
        font.family: "Brindlow Serif"
        font.pixelSize: clock_text.size
        Accessible.role: Accessible.StaticText
        Accessible.name: clock_text.text

        // The text follows the clock only while the page is shown: a hidden page keeps its text, so a tick
        // draws no frame for it, and takes the clock's text again as it is shown.
        Binding on text {
            value: root.clock
            when: root.visible
            restoreMode: Binding.RestoreNone
        }

        FontMetrics {
            id: face

            // The figure the face draws widest at the full size.
            readonly property string widest_figure: {
                let widest = "0";
                for (const figure of "123456789") {
                    if (face.advanceWidth(figure) > face.advanceWidth(widest))
                        widest = figure;
                }
                return widest;
            }

            font.family: "Brindlow Serif"
            font.pixelSize: 240
        }

        // The natural width of the widest text at the full 240 px, from which the fit is scaled.
        TextMetrics {
            id: full

            font.family: "Brindlow Serif"
            font.pixelSize: 240
            text: clock_text.widest
        }
    }

    Loader {
        id: task_block

        active: Store.has_focus
        x: 48
        y: root.clock_y + 30 - task_block.height
        width: Math.max(root.width - 96, 0)
        height: task_block.item ? (task_block.item as Item).implicitHeight : 0

        sourceComponent: FocusTaskBlock {
            room: root.clock_y + 30
            lit: root.showing_description
            onOpen: root.showing_description = true
        }
    }

    Loader {
        id: actions

        active: Store.has_focus
        y: root.clock_y + root.clock_height + 16 - 36
        width: root.width
        height: actions.item ? (actions.item as Item).implicitHeight : 0

        sourceComponent: FocusActions {
            onDone: root.done()
        }
    }

    Loader {
        id: panel

        objectName: "description_panel"
        active: root.showing_description
        anchors.fill: parent

        sourceComponent: FocusPanel {
            card_top: root.clock_y + 30 + 8
            onClose: root.close_description()
        }
    }
}
