import QtQuick
import QtQuick.Shapes

// The application's icon: a warm tile with a clock face whose hand sweeps a worked quarter.
Item {
    id: root

    implicitWidth: 128
    implicitHeight: 128
    Accessible.role: Accessible.Graphic

    Rectangle {
        x: 8
        y: 8
        width: root.width - 16
        height: root.height - 16
        radius: width * 0.225
        gradient: Gradient {
            GradientStop { position: 0; color: "#4a4642" }
            GradientStop { position: 1; color: "#262422" }
        }
    }

    Rectangle {
        x: root.width * 0.22
        y: root.height * 0.22
        width: root.width * 0.56
        height: width
        radius: width / 2
        color: "#f4f3f0"
    }

    Glyph {
        objectName: "hand"
        anchors.fill: parent

        ShapePath {
            fillColor: "#c9744a"
            strokeColor: "transparent"
            startX: root.width / 2
            startY: root.height / 2
            PathLine { x: root.width / 2; y: root.height * 0.27 }
            PathArc {
                x: root.width * 0.73
                y: root.height / 2
                radiusX: root.width * 0.23
                radiusY: root.height * 0.23
            }
            PathLine { x: root.width / 2; y: root.height / 2 }
        }

        ShapePath {
            strokeColor: "#292826"
            strokeWidth: root.width * 0.035
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: root.width / 2
            startY: root.height / 2
            PathLine { x: root.width / 2; y: root.height * 0.3 }
        }
    }
}
