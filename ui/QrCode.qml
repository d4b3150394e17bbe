import QtQuick
import QtQuick.Shapes
import Brindlow

// A QR code drawn black on a white square with a 12 px quiet zone; `path` holds one unit square per
// dark module, `size` the code's side in modules.
Rectangle {
    id: root

    property string path
    property int size: 0

    implicitWidth: 168
    implicitHeight: 168
    width: 168
    height: 168
    color: "#ffffff"

    Glyph {
        x: 12
        y: 12
        width: 144
        height: 144
        visible: root.size > 0
        smoothed: false

        ShapePath {
            fillColor: "#000000"
            strokeWidth: -1
            // Module units scaled uniformly onto the 144 px square.
            scale: Qt.size(144 / Math.max(1, root.size), 144 / Math.max(1, root.size))

            PathSvg {
                path: root.path
            }
        }
    }
}
