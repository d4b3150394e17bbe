import QtQuick

// The text cursor of a one-line field, as its cursor delegate: 1 px in the input's text colour, blinking at the
// desktop's flash time and lit again at each edit or move, as the toolkit's own caret does. It is a small item of its
// own whose opacity toggles, so a blink changes nothing else.
Rectangle {
    id: root

    objectName: "caret"
    // The input that made this caret: a cursor delegate's parent.
    readonly property TextInput input: root.parent as TextInput
    property bool lit: true

    function wake() {
        root.lit = true;
        blink.restart();
    }

    width: 1
    // Its left edge on a whole device pixel: OpenGL clips a field to whole pixels, and a caret at the field's left edge
    // half a pixel in (an empty field's, as in quick add) lost the one pixel it covered to the clip. Followed where the
    // caret moves and where the window's width moves its dialog.
    transform: Translate {
        x: {
            if (!root.input)
                return 0;
            void root.Window?.width;
            const ratio = Screen.devicePixelRatio;
            const left = root.input.mapToItem(null, root.x, 0).x * ratio;
            return (Math.ceil(left - 0.001) - left) / ratio;
        }
    }
    color: root.input ? root.input.color : "transparent"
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
