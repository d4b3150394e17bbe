pragma ComponentBehavior: Bound

import QtQuick
import Brindlow

// The single-line text field of the account pages, with a grey placeholder and an optional mask.
Rectangle {
    id: root

    property string placeholder
    property alias text: input.text
    property bool password: false

    signal accepted()
    signal edited(string text)

    implicitWidth: 200
    implicitHeight: 44
    height: 44
    width: Math.max(28, implicitWidth)
    radius: 8
    color: Theme.surface
    border.width: 1
    border.color: input.activeFocus ? Theme.grey : Theme.line

    Behavior on border.color {
        ColorAnimation { duration: Theme.duration(120) }
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        x: input.x
        visible: input.text === ""
        text: root.placeholder
        color: Theme.grey
        font.pixelSize: 15
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    TextInput {
        id: input

        x: 14
        width: Math.max(0, root.width - 28)
        height: 44
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: Theme.text
        font.pixelSize: 15
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        selectByMouse: true
        cursorDelegate: Caret {}

        Accessible.role: Accessible.EditableText
        Accessible.editable: true
        Accessible.name: root.placeholder
        Accessible.description: root.placeholder

        onTextEdited: root.edited(input.text)
        // The field takes the Return it reports, so nothing else acts on the same key.
        Keys.onReturnPressed: (event) => {
            event.accepted = true;
            root.accepted();
        }
        Keys.onEnterPressed: (event) => {
            event.accepted = true;
            root.accepted();
        }
    }
}
