pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes

// The bottom tab bar of the compact form: an icon above a label per page. It only reports clicks;
// the host decides what `current` becomes.
Rectangle {
    id: root

    property int current: 0
    property list<string> labels
    property list<string> icons


    signal selected(int index)

    implicitHeight: 60
    height: 60
    color: Theme.surface

    Rectangle {
        width: root.width
        height: 1
        color: Theme.line
    }

    RowLayout {
        x: 0
        y: 7
        width: root.width
        height: 46
        spacing: 0

        Repeater {
            model: root.labels

            delegate: Item {
                id: button

                required property int index
                required property string modelData

                readonly property color tint: button.index === root.current ? Theme.text
                                                                            : Theme.grey

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 24
                Layout.preferredWidth: Math.max(24, label.implicitWidth)

                Item {
                    id: column

                    y: (button.height - height) / 2
                    width: button.width
                    height: 24 + 3 + label.implicitHeight

                    Glyph {
                        objectName: "tab_icon"
                        x: Math.max(button.width - 24, 0) / 2
                        width: 24
                        height: 24
                        visible: button.index < root.icons.length

                        ShapePath {
                            strokeWidth: 1.5
                            strokeColor: button.tint
                            fillColor: "transparent"

                            PathSvg {
                                path: button.index < root.icons.length ? root.icons[button.index] : ""
                            }
                        }
                    }

                    Text {
                        id: label

                        y: 27
                        width: button.width
                        text: button.modelData
                        color: button.tint
                        font.pixelSize: 13
                        font.weight: button.index === root.current ? 600 : 400
                        horizontalAlignment: Text.AlignHCenter
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.selected(button.index)
                }
            }
        }
    }
}
