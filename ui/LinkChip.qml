import QtQuick
import QtQuick.Shapes
import Brindlow

// A rounded chip with a text and an outward arrow that opens an address in the browser.
Rectangle {
    id: root

    property string text
    property string address

    implicitWidth: 18 + label.implicitWidth + 6 + 10 + 18
    implicitHeight: 40
    radius: 8
    color: area.containsMouse ? Theme.hover : Theme.surface
    border.width: 1
    border.color: Theme.line

    Behavior on color {
        enabled: Theme.animations

        ColorAnimation {
            duration: 120
        }
    }

    Text {
        id: label

        x: 18
        height: 40
        text: root.text
        color: Theme.text
        font.pixelSize: 15
        font.weight: 400
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: root.text
    }

    // Two strokes drawn in a 14 × 14 space, scaled onto the 10 px box less the stroke width.
    Glyph {
        objectName: "arrow"
        x: 18 + label.implicitWidth + 6 + 0.75
        y: 15 + 0.75
        width: 8.5
        height: 8.5

        ShapePath {
            strokeColor: Theme.grey
            strokeWidth: 1.5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 4
            scale: Qt.size(8.5 / 14, 8.5 / 14)

            startX: 2
            startY: 12
            PathLine { x: 12; y: 2 }
            PathMove { x: 4; y: 2 }
            PathLine { x: 12; y: 2 }
            PathLine { x: 12; y: 10 }
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: Qt.openUrlExternally(root.address)
    }
}
