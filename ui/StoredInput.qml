import QtQuick
import Brindlow

// A one-line text input that edits a stored text. A stored line break (from sync or an older file) shows as a
// space, and each edit of the user's, undo and redo included, is reported as the stored text after it: only what
// the user typed or deleted changes, every other character keeps its stored form.
TextInput {
    id: root

    // The stored text, which the input shows; the owner takes each `edited` text back into it.
    property string stored
    // Set while the input changes its text itself: that is no edit of the user's.
    property bool quiet: false
    // The text as the input last showed it, before the change it now reports.
    property string shown

    signal edited(string stored)

    function put(text: string) {
        root.quiet = true;
        root.text = text;
        root.quiet = false;
    }

    // Setting the text ends the input's own undo history, so the stored texts behind it start again too.
    function show() {
        const shown = FieldText.shown(root.stored, FieldText.OneLine);
        if (root.text !== shown) {
            root.put(shown);
            history.clear(root.text);
        }
        root.shown = root.text;
    }

    // The user's edit goes into the stored text in place of the stored characters it replaced. A pasted line
    // break shows as a space too, the cursor still after what was pasted.
    function take_edit() {
        const before = root.shown;
        const after = root.text;
        const cursor = root.cursorPosition;
        const stored = FieldText.edited(root.stored, before, after, cursor, FieldText.OneLine);
        const shown = FieldText.shown(after, FieldText.OneLine);
        if (shown !== after) {
            root.put(shown);
            root.cursorPosition = FieldText.shown(after.slice(0, cursor), FieldText.OneLine).length;
            history.clear(root.text);
        } else {
            history.add(root.text, root.stored, stored);
        }
        root.shown = root.text;
        root.edited(stored);
    }

    // Undo and redo go back to the stored text of the state they return to, not to the text as shown.
    function step(forward: bool) {
        root.quiet = true;
        if (forward)
            root.redo();
        else
            root.undo();
        root.quiet = false;
        if (root.text === root.shown)
            return;
        const back = history.step(root.stored, root.text, forward);
        const stored = back !== undefined ? back : FieldText.edited(root.stored, root.shown, root.text,
                                                                    root.cursorPosition, FieldText.OneLine);
        root.shown = root.text;
        root.edited(stored);
    }

    // Whole, however long: the toolkit's default would cut a stored text at 32,767 characters.
    maximumLength: 2147483647
    cursorDelegate: Caret {}

    onStoredChanged: root.show()
    Component.onCompleted: root.show()
    onTextChanged: {
        if (!root.quiet && root.text !== root.shown)
            root.take_edit();
    }
    Keys.onPressed: event => {
        if (event.matches(StandardKey.Undo)) {
            event.accepted = true;
            root.step(false);
        } else if (event.matches(StandardKey.Redo)) {
            event.accepted = true;
            root.step(true);
        }
    }

    FieldHistory {
        id: history

        form: FieldText.OneLine
    }
}
