pragma ComponentBehavior: Bound

import QtQuick
import Brindlow

// A one-line text field of the goal editor: framed, with a grey placeholder while empty. A stored text with line
// breaks (from sync or an older file) shows each as a space, and `text` keeps its stored form wherever the user did
// not type.
Rectangle {
    id: root

    property string text
    property string placeholder
    readonly property alias input: input

    signal accepted

    implicitHeight: 44
    radius: 8
    color: Theme.surface
    border.width: 1
    border.color: input.activeFocus ? Theme.grey : Theme.line

    Behavior on border.color {
        enabled: Theme.animations

        ColorAnimation {
            duration: 120
        }
    }

    Text {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: input.text === ""
        text: root.placeholder
        color: Theme.grey
        font.pixelSize: 15
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    StoredInput {
        id: input

        x: 14
        width: Math.max(root.width - 28, 0)
        height: 44
        stored: root.text
        verticalAlignment: TextInput.AlignVCenter
        color: Theme.text
        font.pixelSize: 15
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
        onEdited: stored => root.text = stored
        onAccepted: root.accepted()
    }
}
