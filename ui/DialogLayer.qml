import QtQuick
import Brindlow

// One dialog over the window: a backdrop that takes every click the dialog does not take, and the
// dialog itself, placed by the host, which slides 8 px and fades in when the layer is built.
Item {
    id: root

    // The dialog with its inputs (its start-up statements read them), built with the layer.
    required property Component component
    property bool dim: true
    property real dialog_width: 0
    property real dialog_height: 0
    property real shown_y: 0
    property real hidden_y: 0
    // Turns true once the dialog has been built; starts the appearance transition.
    property bool shown: false
    // 0 before the transition, 1 after it.
    property real progress: 0

    readonly property Item dialog: host.item as Item
    // The dialog's own preferred height, never negative.
    readonly property real preferred: root.dialog ? Math.max(root.dialog.implicitHeight, 0) : 0

    signal backdrop_clicked

    onShownChanged: {
        if (!root.shown)
            return;
        appear.duration = Theme.duration(180);
        appear.start();
    }

    Component.onCompleted: {
        host.sourceComponent = root.component;
        root.shown = true;
    }

    Rectangle {
        anchors.fill: parent
        color: root.dim ? Qt.rgba(0, 0, 0, 0x38 / 255 * root.progress) : "transparent"
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: root.backdrop_clicked()
        // The second press of the double click that opened the layer must not close it again.
        onDoubleClicked: {}
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: wrapper

        x: (root.width - root.dialog_width) / 2
        y: root.hidden_y + (root.shown_y - root.hidden_y) * root.progress
        width: root.dialog_width
        height: root.dialog_height
        opacity: root.progress

        Loader {
            id: host

            anchors.fill: parent
        }
    }

    NumberAnimation {
        id: appear

        target: root
        property: "progress"
        from: 0
        to: 1
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }
}
