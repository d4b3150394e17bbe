import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the chips reach the bar's id.

// The Today page's foot while no task is placed: the chips of the page's actions with the keys of the
// window's commands that do the same. The key caps are labels only; the bar handles no keys.
Flow {
    id: root

    property int shown_offset: 0
    property bool can_complete: false

    signal start
    signal today
    signal edit
    signal complete
    signal remove

    spacing: 4

    Loader {
        active: root.shown_offset === 0
        visible: active

        sourceComponent: KeyButton {
            objectName: "start_chip"
            key: qsTr("Space")
            label: qsTr("Start")
            onClicked: root.start()
        }
    }

    Loader {
        active: root.shown_offset !== 0
        visible: active

        sourceComponent: KeyButton {
            objectName: "today_chip"
            key: "t"
            label: qsTr("Today")
            onClicked: root.today()
        }
    }

    Loader {
        active: root.shown_offset >= 0
        visible: active

        sourceComponent: KeyButton {
            objectName: "reorder_chip"
            key: Shortcuts.option + "↑↓"
            label: qsTr("Reorder")
        }
    }

    Loader {
        active: root.shown_offset >= 0
        visible: active

        sourceComponent: KeyButton {
            objectName: "edit_chip"
            return_glyph: true
            label: qsTr("Edit")
            onClicked: root.edit()
        }
    }

    Loader {
        active: root.can_complete
        visible: active

        sourceComponent: KeyButton {
            objectName: "done_chip"
            key: "d"
            label: qsTr("Done")
            onClicked: root.complete()
        }
    }

    Loader {
        active: root.shown_offset >= 0
        visible: active

        sourceComponent: KeyButton {
            objectName: "delete_chip"
            key: Shortcuts.delete
            label: qsTr("Delete")
            onClicked: root.remove()
        }
    }
}
