import QtQuick

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the components loaded here reach outer ids.

// A keyboard-key chip: a key text, the Return arrow, or both, centred in a bordered box.
Rectangle {
    id: root

    property string text
    property bool return_glyph: false

    readonly property bool has_text: root.text !== ""
    readonly property real text_width: label.active ? label.implicitWidth : 0
    readonly property real text_height: label.active ? label.implicitHeight : 0
    readonly property real content_width: root.text_width
                                          + (root.has_text && root.return_glyph ? 2 : 0)
                                          + (root.return_glyph ? 13 : 0)

    implicitWidth: 7 + root.content_width + 7
    implicitHeight: 2 + Math.max(root.text_height, root.return_glyph ? 11 : 0) + 2
    color: Theme.surface
    radius: 5
    border.width: 1
    border.color: Theme.line

    // Extra width goes to both sides equally.
    Item {
        id: content

        x: (root.width - root.content_width) / 2
        y: 2
        width: root.content_width
        height: Math.max(root.height - 4, 0)

        Loader {
            id: label

            active: root.has_text
            width: root.text_width
            height: content.height

            sourceComponent: Text {
                text: root.text
                color: Theme.grey
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Loader {
            active: root.return_glyph
            x: root.has_text ? label.width + 2 : 0
            y: Math.max(content.height - 11, 0) / 2
            width: 13
            height: 11

            sourceComponent: ReturnGlyph {}
        }
    }
}
