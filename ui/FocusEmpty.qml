import QtQuick
import Brindlow

// The Focus page without a focus task: a message and a button that adds one.
Item {
    id: root

    signal add_task

    implicitWidth: Math.max(message.implicitWidth, button.implicitWidth)
    implicitHeight: message.implicitHeight + 16 + button.implicitHeight

    Text {
        id: message

        y: (root.height - root.implicitHeight) / 2
        width: root.width
        text: qsTr("Nothing left for today")
        color: Theme.grey
        font.pixelSize: 26
        font.weight: 500
        horizontalAlignment: Text.AlignHCenter
        Accessible.name: text
    }

    KeyButton {
        id: button

        objectName: "new_task"
        x: Math.max(root.width - width, 0) / 2
        y: message.y + message.implicitHeight + 16
        width: Math.min(implicitWidth, root.width)
        height: implicitHeight
        label: qsTr("New task")
        key: "N"
        onClicked: root.add_task()
    }
}
