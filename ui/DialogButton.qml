import QtQuick
import Brindlow

// The button of the dialog cards: a bordered surface one, or the filled primary one whose colour darkens
// under the pointer. It sizes itself to its label with 18 px on either side.
Rectangle {
    id: root

    property string text
    property bool primary: false

    readonly property color base: root.primary ? Theme.pair("#d6d2cb", "#363431") : Theme.surface
    // Darkening divides the HSV value by 1.2 and keeps hue, saturation and alpha.
    readonly property color lit: root.primary ? Qt.darker(root.base, 1.2) : Theme.hover

    signal clicked

    implicitWidth: caption.implicitWidth + 36
    implicitHeight: 40
    activeFocusOnTab: true
    radius: 8
    border.width: root.primary ? 0 : 1
    border.color: Theme.line
    color: area.containsMouse ? root.lit : root.base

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
        color: root.primary ? Theme.background : Theme.text
        font.pixelSize: 15
        font.weight: root.primary ? 600 : 400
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
