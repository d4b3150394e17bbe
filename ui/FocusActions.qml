import QtQuick
import Brindlow

// The buttons under the focus clock: Start, Pause or Resume, and Done, with the keys of their commands.
Item {
    id: root

    signal done

    implicitHeight: Math.max(toggle.implicitHeight, finish.implicitHeight)

    Row {
        x: (root.width - width) / 2
        height: root.height
        spacing: 12

        KeyButton {
            id: toggle

            objectName: "toggle"
            height: parent.height
            label: Store.running ? qsTr("Pause") : Store.elapsed <= 0 ? qsTr("Start") : qsTr("Resume")
            key: qsTr("Space")
            onClicked: Store.toggle()
        }

        KeyButton {
            id: finish

            objectName: "done"
            height: parent.height
            label: qsTr("Done")
            key: Shortcuts.command
            return_glyph: true
            onClicked: root.done()
        }
    }
}
