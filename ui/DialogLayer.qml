import QtQuick
import Brindlow

// One dialog over the window: a backdrop that takes every click the dialog does not take, and the
// dialog itself, placed by the host, which slides 8 px and fades in when the layer is built.
Item {
    id: root

    // The dialog with its inputs (its start-up statements read them), built with the layer.
    required property Component component
    property bool dim: true
    // The dialog's card, whose inside is filled opaque once the dialog has faded in.
    property Rectangle sheet: null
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

    // The card's inside drawn again, opaque, just beneath the card: the card's rounded, smoothed rectangle is drawn
    // blended, so in every frame (each blink of a caret) the renderer drew the whole page, the dimming and the shadow
    // beneath it; beneath an opaque rectangle it leaves them out. Inset by the corners' radius, it lies only where the
    // card covers it whole in the same colour, and it is shown only at full opacity, where the card's own colour over
    // it is that colour again.
    Rectangle {
        parent: root.sheet ?? root
        z: -1
        x: root.sheet ? root.sheet.radius : 0
        y: x
        width: root.sheet ? root.sheet.width - 2 * x : 0
        height: root.sheet ? root.sheet.height - 2 * y : 0
        color: root.sheet ? root.sheet.color : "transparent"
        visible: root.sheet !== null && root.progress === 1 && color.a === 1 && width > 0 && height > 0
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
