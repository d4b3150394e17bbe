import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the track reaches outer ids.

// The slim scroll bar beside the plan list: a thumb that shows the visible part and scrolls the list
// when dragged. It exists only while the list is longer than its area.
Loader {
    id: root

    required property Flickable list

    readonly property real range: Math.max(root.list.contentHeight - root.list.height, 0)

    active: root.range > 0
    width: 6
    height: root.list.height

    sourceComponent: Item {
        id: track

        readonly property real visible_height: root.list.height
        readonly property real thumb_length: Math.max(track.visible_height * track.visible_height
                                                      / Math.max(root.list.contentHeight, 1), 24)
        // The free length the thumb travels; none when the list area is not taller than the thumb.
        readonly property real travel: track.visible_height - track.thumb_length
        // The list's offset when the pointer went down on the track.
        property real start_offset: 0
        property real press_y: 0

        Rectangle {
            y: root.range > 0 ? track.travel * (root.list.contentY - root.list.originY) / root.range : 0
            width: 6
            height: track.thumb_length
            radius: 3
            color: area.containsMouse || area.pressed ? Theme.grey : Theme.line

            Behavior on color {
                enabled: Theme.animations

                ColorAnimation {
                    duration: 120
                }
            }
        }

        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            preventStealing: true

            onPressed: mouse => {
                track.start_offset = root.list.originY - root.list.contentY;
                track.press_y = mouse.y;
            }
            onPositionChanged: mouse => {
                if (!area.pressed || track.travel <= 0)
                    return;
                const offset = track.start_offset - root.range * (mouse.y - track.press_y) / track.travel;
                root.list.contentY = root.list.originY - Math.max(-root.range, Math.min(offset, 0));
            }
        }
    }
}
