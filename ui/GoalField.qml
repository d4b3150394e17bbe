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

    // Showing a text is no edit of the user's.
    function put(shown: string) {
        input.showing = true;
        input.text = shown;
        input.showing = false;
    }

    function show() {
        const shown = FieldText.shown(root.text, FieldText.OneLine);
        if (input.text !== shown)
            root.put(shown);
        input.shown = input.text;
    }

    // The user's edit goes into `text` in place of the stored characters it replaced. A pasted line break shows as
    // a space too, the cursor still after what was pasted.
    function take_edit() {
        const before = input.shown;
        const after = input.text;
        const cursor = input.cursorPosition;
        const shown = FieldText.shown(after, FieldText.OneLine);
        if (shown !== after) {
            root.put(shown);
            input.cursorPosition = FieldText.shown(after.slice(0, cursor), FieldText.OneLine).length;
        }
        input.shown = input.text;
        root.text = FieldText.edited(root.text, before, after, cursor, FieldText.OneLine);
    }

    implicitHeight: 44
    radius: 8
    color: Theme.surface
    border.width: 1
    border.color: input.activeFocus ? Theme.grey : Theme.line

    onTextChanged: root.show()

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

    TextInput {
        id: input

        property bool showing: false
        // The text as the field last showed it, before the change it now reports.
        property string shown

        x: 14
        width: Math.max(root.width - 28, 0)
        height: 44
        // Whole, however long: the toolkit's default would cut a stored name at 32,767 characters.
        maximumLength: 2147483647
        verticalAlignment: TextInput.AlignVCenter
        color: Theme.text
        font.pixelSize: 15
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
        cursorDelegate: Rectangle {
            width: 1
            color: Theme.text
            visible: input.cursorVisible
        }
        onTextChanged: {
            if (!input.showing && input.text !== input.shown)
                root.take_edit();
        }
        onAccepted: root.accepted()
    }
}
