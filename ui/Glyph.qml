import QtQuick
import QtQuick.Shapes
import Brindlow

// A drawn vector glyph: its ShapePaths, given as children, in the glyph's own box, drawn smooth and whole by either
// renderer. OpenGL draws a shape's edges smooth only into a multisampled layer. The software renderer smooths them
// itself (the shape's antialiasing), and its layers cut a glyph at scale 1.5, lose it at 2 and draw it faint at 1. What
// reaches past the box is cut under both, and so is what the clips of the views above cut: the software renderer
// would draw a glyph they leave nothing of without any clip, so the glyph is not drawn then.
// A glyph not `smoothed` is drawn as a plain shape: no multisampled layer and no antialiasing of its own.
Item {
    id: root

    default property alias paths: shape.data
    property bool smoothed: true
    readonly property Shape shape: shape

    clip: true
    layer.enabled: root.smoothed && GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    Shape {
        id: shape

        anchors.fill: parent
        antialiasing: root.smoothed
        visible: watch.seen
    }

    ClipWatch {
        id: watch
    }
}
