import QtQuick

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the components loaded here reach outer ids.

// A clickable key hint: a key cap with an optional grey label on a background that lights up under
// the pointer. The key itself is handled by the window's commands; the button only shows it.
// In the compact form (narrow touch layout) it shows a bordered text instead of the key cap. In a dialog
// the host lets Tab reach it (activeFocusOnTab); focused, Space or Return presses it.
Rectangle {
    id: root

    property string key
    property string label
    property bool return_glyph: false
    property bool compact: false

    readonly property bool hovered: area.containsMouse
    readonly property color hover_color: Theme.hover
    readonly property real label_width: root.label === "" ? 0 : label_text.implicitWidth
    readonly property real label_height: root.label === "" ? 0 : label_text.implicitHeight

    signal clicked

    implicitWidth: root.compact ? Math.max(compact_loader.implicitWidth, 40)
                                : 4 + cap.width + (root.label === "" ? 4 : 6 + root.label_width + 8)
    implicitHeight: root.compact ? Math.max(compact_loader.implicitHeight, 40)
                                 : 4 + Math.max(cap.implicitHeight, 24, root.label_height) + 4
    radius: 8
    color: root.hovered ? root.hover_color : root.compact ? Theme.surface
                                                          : Qt.rgba(root.hover_color.r, root.hover_color.g,
                                                                    root.hover_color.b, 0)
    border.width: root.compact ? 1 : 0
    border.color: Theme.line

    Keys.onPressed: event => {
        if (!ring.activates(event))
            return;
        event.accepted = true;
        root.clicked();
    }

    Behavior on color {
        enabled: Theme.animations

        ColorAnimation {
            duration: 120
        }
    }

    Loader {
        id: compact_loader

        active: root.compact
        anchors.fill: parent

        sourceComponent: Text {
            leftPadding: root.label === "" ? 0 : 14
            rightPadding: root.label === "" ? 0 : 14
            text: root.label === "" ? root.key : root.label
            color: Theme.text
            font.pixelSize: root.label === "" ? 18 : 15
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    KeyCap {
        id: cap

        x: 4
        y: 4
        width: Math.max(implicitWidth, 24)
        height: Math.max(root.height - 8, 24)
        visible: !root.compact
        text: root.key
        return_glyph: root.return_glyph
    }

    // Plain text hidden while empty: it has no state, and its size must be measurable at once.
    Text {
        id: label_text

        x: cap.x + cap.width + 6
        y: 4
        width: Math.max(root.width - x - 8, 0)
        height: Math.max(root.height - 8, 0)
        visible: !root.compact && root.label !== ""
        text: root.label
        color: Theme.grey
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    FocusRing {
        id: ring
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
