import QtQuick

// A drop shadow of `source`, drawn by the effects module. The effect lives in its own file and is built when
// the shadow is, so a component that merely may show a shadow (the action menu, the day picker) does not
// load that module and the shader compiler it brings when the window is read at start.
Item {
    id: root

    required property Item source
    required property color color
    required property real radius
    required property int samples
    property real horizontalOffset: 0
    property real verticalOffset: 0
    property bool transparentBorder: true

    Loader {
        id: effect

        anchors.fill: parent
        Component.onCompleted: effect.setSource(Qt.resolvedUrl("ShadowEffect.qml"), { shadow: root })
    }
}
