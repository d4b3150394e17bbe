import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the optional buttons reach outer ids.

// The key legend at the foot of the Plan page: Select, Add or Edit, Move and Delete. Add/Edit and
// Delete also act on a click; the keys themselves are the window's commands.
Item {
    id: root

    required property int selected_routine

    signal edit
    signal remove

    implicitWidth: row.implicitWidth
    implicitHeight: add_edit.implicitHeight

    Row {
        id: row

        x: Theme.compact ? Math.max(0, (root.width - row.width) / 2) : 0
        height: root.height
        spacing: 8

        Loader {
            active: !Theme.compact
            visible: active
            height: row.height

            sourceComponent: KeyButton {
                height: row.height
                key: "↑↓←→"
                label: qsTr("Select")
            }
        }

        KeyButton {
            id: add_edit

            objectName: "add_edit"
            height: row.height
            key: ""
            return_glyph: true
            compact: Theme.compact
            label: root.selected_routine < 0 ? qsTr("Add") : qsTr("Edit")
            onClicked: root.edit()
        }

        Loader {
            active: root.selected_routine >= 0 && !Theme.compact
            visible: active
            height: row.height

            sourceComponent: KeyButton {
                height: row.height
                key: Shortcuts.option + "↑↓←→"
                label: qsTr("Move")
            }
        }

        Loader {
            active: root.selected_routine >= 0
            visible: active
            height: row.height

            sourceComponent: KeyButton {
                objectName: "plan_delete"
                height: row.height
                key: Shortcuts.delete
                compact: Theme.compact
                label: qsTr("Delete")
                onClicked: root.remove()
            }
        }
    }
}
