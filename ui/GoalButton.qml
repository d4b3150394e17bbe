import QtQuick
import Brindlow

// A text button of the goal editor: plain with a border, or filled as the primary action.
Rectangle {
    id: root

    property string text
    property bool primary: false

    readonly property color fill: root.primary ? Theme.pair("#d6d2cb", "#363431") : Theme.surface

    signal clicked

    implicitWidth: 18 + caption.implicitWidth + 18
    implicitHeight: 40
    activeFocusOnTab: true
    radius: 8
    color: area.containsMouse ? (root.primary ? Qt.darker(root.fill, 1.2) : Theme.hover) : root.fill
    border.width: root.primary ? 0 : 1
    border.color: Theme.line

    Keys.onPressed: event => {
        if (!ring.activates(event))
            return;
        event.accepted = true;
        root.clicked();
    }

    Behavior on color {
        enabled: Theme.animations

        ColorAnimation {
            duration: 120
        }
    }

    Text {
        id: caption

        anchors.centerIn: parent
        text: root.text
        color: root.primary ? Theme.pair("#1c1b1a", "#f4f3f0") : Theme.text
        font.pixelSize: 15
        font.weight: root.primary ? 600 : 400
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    FocusRing {
        id: ring
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
