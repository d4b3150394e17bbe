import QtQuick
import Brindlow

// The task's description: a label with a hint and a multi-line box that grows with its wrapped text.
// Return adds a line break; Control+Return is left to the sheet, which saves.
Column {
    id: root

    property string text

    signal edited(string text)
    signal submit

    function key_return(event: var) {
        if (!(event.modifiers & Qt.ControlModifier)) {
            event.accepted = false;
            return;
        }
        event.accepted = true;
        root.submit();
    }

    // Taking the text in is no edit of the user's, so it is not reported and the stored text stays as it is. It
    // ends the text edit's own undo history, so the stored texts behind it start again too.
    function show() {
        if (FieldText.shown(root.text, FieldText.Lines) === input.text) {
            input.shown = input.text;
            return;
        }
        input.showing = true;
        input.text = root.text;
        input.showing = false;
        input.shown = input.text;
        history.clear(input.text);
    }

    // Undo and redo go back to the stored text of the state they return to, not to the text as the edit shows it.
    function step(forward: bool) {
        input.showing = true;
        if (forward)
            input.redo();
        else
            input.undo();
        input.showing = false;
        if (input.text === input.shown)
            return;
        const back = history.step(root.text, input.text, forward);
        const stored = back !== undefined ? back : FieldText.edited(root.text, input.shown, input.text,
                                                                    input.cursorPosition, FieldText.Lines);
        input.shown = input.text;
        root.edited(stored);
    }

    function move_focus(event: var, forward: bool) {
        const next = input.nextItemInFocusChain(forward);
        if (!next)
            return;
        event.accepted = true;
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    spacing: 10

    onTextChanged: root.show()
    Component.onCompleted: root.show()

    SystemPalette {
        id: colours
    }

    FieldHistory {
        id: history

        form: FieldText.Lines
    }

    Label {
        width: root.width
        text: qsTr("Description")
        subtitle: qsTr("What the task involves or what to keep in mind")
    }

    Rectangle {
        id: box

        width: root.width
        height: Math.max(44, input.implicitHeight + 24)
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

        TextEdit {
            id: input

            property bool showing: false
            // The text as the field last showed it, before the change it now reports.
            property string shown

            objectName: "description_field"
            x: 14
            y: 12
            width: Math.max(box.width - 28, 0)
            height: Math.max(box.height - 24, 0)
            color: Theme.text
            font.pixelSize: 15
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            activeFocusOnTab: true
            selectionColor: colours.highlight
            selectedTextColor: colours.highlightedText
            onTextChanged: {
                if (input.showing || input.text === input.shown)
                    return;
                const stored = FieldText.edited(root.text, input.shown, input.text, input.cursorPosition,
                                                FieldText.Lines);
                history.add(input.text, root.text, stored);
                input.shown = input.text;
                root.edited(stored);
            }
            // The text edit would take Control+Return as a line break; it saves the sheet instead.
            Keys.onReturnPressed: event => root.key_return(event)
            Keys.onEnterPressed: event => root.key_return(event)
            // Tab moves on to the next control instead of typing a tab.
            Keys.onTabPressed: event => root.move_focus(event, !(event.modifiers & Qt.ShiftModifier))
            Keys.onBacktabPressed: event => root.move_focus(event, false)
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Undo)) {
                    event.accepted = true;
                    root.step(false);
                } else if (event.matches(StandardKey.Redo)) {
                    event.accepted = true;
                    root.step(true);
                }
            }
        }
    }
}
