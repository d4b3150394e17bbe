import QtQuick

// The text cursor of a one-line field, as its cursor delegate: 1 px in the input's text colour, blinking at the
// desktop's flash time and lit again at each edit or move, as the toolkit's own caret does. It is a small item of its
// own whose opacity toggles, so a blink changes nothing else. It is drawn blended (one step short of opaque): an
// opaque caret that came back after a blink was drawn beneath quick add's card, which has a shadow, so the empty
// title showed no caret at all.
Rectangle {
    id: root

    // The input that made this caret: a cursor delegate's parent.
    readonly property TextInput input: root.parent as TextInput
    property bool lit: true

    function wake() {
        root.lit = true;
        blink.restart();
    }

    width: 1
    color: root.input ? Qt.rgba(root.input.color.r, root.input.color.g, root.input.color.b, 0.99) : "transparent"
    opacity: root.input && root.input.cursorVisible && root.lit ? 1 : 0

    // The style hints are not declared to qmllint.
    // qmllint disable
    Timer {
        id: blink

        interval: Qt.styleHints.cursorFlashTime / 2
        // A flash time below 2 ms asks for a caret that does not blink.
        running: root.input !== null && root.input.cursorVisible && Qt.styleHints.cursorFlashTime >= 2
        repeat: true
        onTriggered: root.lit = !root.lit
        onRunningChanged: root.lit = true
    }
    // qmllint enable

    Connections {
        target: root.input

        function onCursorPositionChanged() {
            root.wake();
        }

        function onTextChanged() {
            root.wake();
        }
    }
}
