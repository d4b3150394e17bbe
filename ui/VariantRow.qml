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

    // The row's entry as the Store has it now. Rows are updated in place (a new opening of the editor fills the
    // list while the rows of the last one's length still stand), so the field takes the entry again whenever it
    // changes; the entry the field itself reported is already its text, and the cursor stays where it is.
    function show() {
        if (field.text === root.modelData)
            return;
        field.reporting = false;
        field.text = root.modelData;
        field.reporting = true;
    }

    onModelDataChanged: root.show()
    Component.onCompleted: {
        root.show();
        field.reporting = true;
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

        TextInput {
            id: field

            // Off until the row has set its start text, which is not reported.
            property bool reporting: false

            objectName: "variant_field"
            x: 14
            width: Math.max(box.width - 28, 0)
            height: 44
            // Whole, however long: the toolkit's default would cut a stored variant at 32,767 characters.
            maximumLength: 2147483647
            color: Theme.text
            font.pixelSize: 15
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            activeFocusOnTab: true
            selectionColor: colours.highlight
            selectedTextColor: colours.highlightedText
            onTextChanged: {
                if (field.reporting)
                    Store.routine_variant_set(root.index, field.text);
            }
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
