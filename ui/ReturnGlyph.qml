import QtQuick
import QtQuick.Shapes

// The Return arrow drawn inside a key cap: a stem and a left-pointing head, 13 × 11 px.
Glyph {
    id: root

    objectName: "return_glyph"
    implicitWidth: 13
    implicitHeight: 11

    ShapePath {
        strokeWidth: 1.5
        strokeColor: Theme.grey
        fillColor: "transparent"
        miterLimit: 4

        PathSvg {
            path: "M 12 1 L 12 7 L 2 7 M 5.5 3.5 L 2 7 L 5.5 10.5"
        }
    }
}
