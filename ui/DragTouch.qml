import QtQuick
import Brindlow

// A touch area that tells a click from a drag: past 4 px of travel with the button held the press
// becomes a drag, reported move by move and dropped at the release. It keeps the pointer for the
// whole gesture, so a surrounding list cannot take it over half-way.
MouseArea {
    id: root

    property bool draggable: true

    readonly property bool dragging: gesture.dragging

    signal tapped
    signal dragged(real x, real y, real dx, real dy)
    signal dropped

    function end_drag() {
        if (!gesture.dragging)
            return;
        gesture.dragging = false;
        root.dropped();
    }

    // Another button pressed while the left one holds the area starts a new gesture; alone, the other
    // buttons stay with what lies below (a right click is no tap, a right double click opens nothing).
    acceptedButtons: root.pressed ? Qt.AllButtons : Qt.LeftButton
    hoverEnabled: true
    preventStealing: root.draggable || gesture.dragging

    onPressed: mouse => {
        gesture.happened = false;
        if (mouse.button !== Qt.LeftButton)
            return;
        gesture.press_x = mouse.x;
        gesture.press_y = mouse.y;
    }
    onPositionChanged: mouse => {
        if (!root.draggable || !root.pressed)
            return;
        const dx = mouse.x - gesture.press_x;
        const dy = mouse.y - gesture.press_y;
        if (!gesture.dragging && Math.abs(dx) <= 4 && Math.abs(dy) <= 4)
            return;
        gesture.dragging = true;
        gesture.happened = true;
        root.dragged(mouse.x, mouse.y, dx, dy);
    }
    onReleased: root.end_drag()
    // A grab taken away mid-drag (a popup, the window losing the pointer) still ends the drag, so
    // the host never stays in its dragging state.
    onCanceled: root.end_drag()
    onClicked: mouse => {
        if (mouse.button === Qt.LeftButton && !gesture.happened)
            root.tapped();
    }

    // The release of any button ends a drag: also that of a button pressed away from the area, whose release
    // reaches the area without a signal.
    ReleaseWatch {
        window: gesture.dragging ? root.Window?.window ?? null : null

        onReleased: root.end_drag()
    }

    QtObject {
        id: gesture

        property bool dragging: false
        property bool happened: false
        property real press_x: 0
        property real press_y: 0
    }
}
