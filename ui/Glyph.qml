import QtQuick
import QtQuick.Shapes

// A drawn vector glyph: its ShapePaths, given as children, in the glyph's own box, drawn smooth and whole by either
// renderer. OpenGL draws a shape's edges smooth only into a multisampled layer. The software renderer smooths them
// itself (the shape's antialiasing), and its layers cut a glyph at scale 1.5, lose it at 2 and draw it faint at 1. What
// reaches past the box is cut under both.
Item {
    id: root

    default property alias paths: shape.data
    readonly property Shape shape: shape

    clip: true
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    Shape {
        id: shape

        anchors.fill: parent
        antialiasing: true
    }
}
