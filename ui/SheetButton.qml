import QtQuick

// A footer button of the task editor: the bordered plain look (Cancel, Delete, "Remove due day") or the
// filled look of Save. Its width follows the label, 18 px either side.
Rectangle {
    id: root

    property string text
    property bool filled: false

    readonly property bool hovered: area.containsMouse
    readonly property color fill: Theme.pair("#d6d2cb", "#363431")

    signal clicked

    implicitWidth: label.implicitWidth + 36
    implicitHeight: 40
    activeFocusOnTab: true
    radius: 8
    border.width: root.filled ? 0 : 1
    border.color: Theme.line
    color: root.filled ? (root.hovered ? Qt.darker(root.fill, 1.2) : root.fill)
                       : (root.hovered ? Theme.hover : Theme.surface)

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

    Behavior on opacity {
        enabled: Theme.animations

        NumberAnimation {
            duration: 120
        }
    }

    Text {
        id: label

        x: 18
        width: Math.max(root.width - 36, 0)
        height: root.height
        text: root.text
        color: root.filled ? Theme.pair("#1c1b1a", "#f4f3f0") : Theme.text
        font.pixelSize: 15
        font.weight: root.filled ? 600 : 400
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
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
