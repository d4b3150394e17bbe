import QtQuick
import Brindlow

// A drop shadow of the rectangle `source`, drawn by the effects module from the rectangle's frame alone: its size,
// corners, fill and border, without what is drawn in it. Nothing drawn inside the source reaches the blur, so a
// blinking caret or a changed text does not blur it again, and the effect keeps its result, so a frame that leaves
// the frame as it was draws the shadow as one texture: on a software rasteriser the blur of a sheet costs a large
// part of a frame. The effect draws what it blurs over its shadow, where the frame's edge covering part of a pixel
// shows it, so the copy has the frame's look (a framed card's border; a source with nothing in it, such as an
// outline of its own, is blurred itself).
// The effect lives in its own file and is built when the shadow is, so a component that merely may show a
// shadow (the action menu, the day picker) does not load that module and the shader compiler it brings when the
// window is read at start.
Item {
    id: root

    required property Rectangle source
    required property color color
    required property real radius
    required property int samples
    property real horizontalOffset: 0
    property real verticalOffset: 0
    property bool transparentBorder: true
    readonly property Item blurred: root.source.children.length > 0 ? frame_copy : root.source

    // The effect once the window tells how it draws.
    function load(): void {
        const api = root.GraphicsInfo.api;
        if (api === GraphicsInfo.Unknown || effect.status !== Loader.Null || painting.active)
            return;
        if (api === GraphicsInfo.Software)
            painting.active = true;
        else
            effect.setSource(Qt.resolvedUrl("ShadowEffect.qml"), { shadow: root });
    }

    Component.onCompleted: root.load()
    GraphicsInfo.onApiChanged: root.load()

    Rectangle {
        id: frame_copy

        width: root.source.width
        height: root.source.height
        radius: root.source.radius
        color: root.source.color
        border.width: root.source.border.width
        border.color: root.source.border.color
        visible: false
    }

    Loader {
        id: effect

        anchors.fill: parent
    }

    // Without shaders (Qt Quick's software renderer, which redraws only what changed) the shadow is painted. Sized by
    // what it holds: the frame grown by the blur.
    Loader {
        id: painting

        active: false
        // The linter of Qt 6.4 loses the scope inside an item painted in C++.
        // qmllint disable unqualified
        sourceComponent: SoftShadow {
            x: Math.round(root.horizontalOffset) - root.radius
            y: Math.round(root.verticalOffset) - root.radius
            width: root.width + 2 * root.radius
            height: root.height + 2 * root.radius
            frame_radius: root.source.radius
            fill_alpha: root.source.color.a
            border_alpha: root.source.border.color.a
            border_width: root.source.border.width
            color: root.color
            blur: root.radius
        }
        // qmllint enable unqualified
    }
}
