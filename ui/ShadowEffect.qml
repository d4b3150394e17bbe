import QtQuick
import Qt5Compat.GraphicalEffects
import Brindlow

// The effect behind Shadow, which builds it from this file: the drop shadow of the effects module, put together
// from its blur so that the blur keeps its result while the copy of the source that a drop shadow draws over its
// shadow is drawn afresh in each frame, where the drop shadow draws it. A drop shadow that keeps its result keeps
// that copy in the same texture, which shifts the frame's edge by part of a pixel on a sheet at a half-pixel place.
Item {
    id: root

    required property Shadow shadow

    GaussianBlur {
        id: blur

        x: Math.round(root.shadow.horizontalOffset)
        y: Math.round(root.shadow.verticalOffset)
        width: root.width
        height: root.height
        source: root.shadow.blurred
        radius: root.shadow.radius * Screen.devicePixelRatio
        samples: root.shadow.samples * Screen.devicePixelRatio
        transparentBorder: root.shadow.transparentBorder
        cached: true
        _color: root.shadow.color
        _alphaOnly: true

        // The blur's copy of its source, as the drop shadow draws it. Its private type is not declared to qmllint.
        // qmllint disable type
        ShaderEffect {
            readonly property variant source: blur._output

            x: blur._outputRect.x - blur.x
            y: blur._outputRect.y - blur.y
            width: blur.transparentBorder ? blur._outputRect.width : blur.width
            height: blur.transparentBorder ? blur._outputRect.height : blur.height
        }
        // qmllint enable type
    }
}
