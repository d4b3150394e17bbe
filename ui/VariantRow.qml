import QtQuick
import Brindlow

// One variant of the routine being edited: its number, a one-line field that edits the Store's entry in
// place, and a remove button. Return in the field saves the whole editor.
Item {
    id: root

    required property int index
    required property string modelData
    required property var editor

    implicitHeight: 44

    SystemPalette {
        id: colours
    }

    Component.onCompleted: {
        if (root.editor.focus_new_variant) {
            root.editor.focus_new_variant = false;
            field.forceActiveFocus(Qt.OtherFocusReason);
        }
    }

    Text {
        objectName: "variant_number"
        width: 20
        height: root.height
        text: String(root.index + 1)
        color: Theme.grey
        font.pixelSize: 15
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
    }

    Rectangle {
        id: box

        x: 30
        width: Math.max(root.width - 30 - 10 - remove.width, 28)
        height: 44
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: field.activeFocus ? Theme.grey : Theme.line

        Behavior on border.color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        // Rows are updated in place (a new opening of the editor fills the list while the rows of the last one's
        // length still stand): the field shows the entry again whenever it changes, and an entry it reported itself
        // is already its text, so the cursor stays where it is. A stored line break shows as a space, and an edit
        // changes only the stored characters the user typed over or deleted.
        StoredInput {
            id: field

            objectName: "variant_field"
            x: 14
            width: Math.max(box.width - 28, 0)
            height: 44
            stored: root.modelData
            color: Theme.text
            font.pixelSize: 15
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            activeFocusOnTab: true
            selectionColor: colours.highlight
            selectedTextColor: colours.highlightedText
            onEdited: stored => Store.routine_variant_set(root.index, stored)
            // Return is taken here, so a held Control does not also save through the sheet.
            Keys.onReturnPressed: event => {
                event.accepted = true;
                root.editor.save();
            }
            Keys.onEnterPressed: event => {
                event.accepted = true;
                root.editor.save();
            }
        }

        Text {
            x: 14
            height: 44
            visible: field.text === ""
            text: qsTr("Variant")
            color: Theme.grey
            font.pixelSize: 15
            verticalAlignment: Text.AlignVCenter
        }
    }

    KeyButton {
        id: remove

        objectName: "remove_variant"
        x: root.width - remove.width
        height: root.height
        key: "×"
        compact: Theme.compact
        activeFocusOnTab: true
        onClicked: Store.routine_variant_remove(root.index)
    }
}
