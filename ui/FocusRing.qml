import QtQuick
import Brindlow

// The ring around a dialog control that Tab has given the keyboard focus: 2 px in the grey of a focused
// field's border, 3 px outside the control. The control places it as a child and asks it which keys
// press the control.
Rectangle {
    id: root

    // The control whose focus the ring shows; the ring is drawn around its own parent.
    property Item target: root.parent
    // The corner radius of what the ring surrounds; the ring follows it 3 px further out.
    property real control_radius: 8

    // Space or Return without a modifier: the keys that press a focused control. Control+Return is left
    // to the dialog, which saves.
    function activates(event: var): bool {
        const press = event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
        return press && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier));
    }

    objectName: "focus_ring"
    anchors.fill: parent
    anchors.margins: -3
    visible: root.target !== null && root.target.activeFocus
    radius: root.control_radius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.grey
}
