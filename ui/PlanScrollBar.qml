import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the track reaches outer ids.

// The slim scroll bar beside the plan list: a thumb that shows the visible part and scrolls the list
// when dragged. It exists only while the list is longer than its area. It reads the list's offset and
// asks the list to scroll, which keeps the offset within its range.
Loader {
    id: root

    // The list's visible height, its content height and its offset: 0 at the top, -range at the bottom.
    required property real visible_height
    required property real content_height
    required property real offset

    readonly property real range: Math.max(root.content_height - root.visible_height, 0)

    // The list is to move to `offset`, already kept within 0 … -range.
    signal scrolled(real offset)

    active: root.range > 0
    width: 6
    height: root.visible_height

    sourceComponent: Item {
        id: track

        readonly property real thumb_length: Math.max(root.visible_height * root.visible_height
                                                      / Math.max(root.content_height, 1), 24)
        // The free length the thumb travels; none when the list area is not taller than the thumb.
        readonly property real travel: root.visible_height - track.thumb_length
        readonly property real thumb_y: root.range > 0
                                        ? track.travel * Math.min(Math.max(-root.offset, 0), root.range) / root.range
                                        : 0
        // The list's offset when the pointer went down on the track.
        property real start_offset: 0
        property real press_y: 0

        Rectangle {
            objectName: "plan_thumb"
            y: track.thumb_y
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
                track.start_offset = root.offset;
                track.press_y = mouse.y;
            }
            onPositionChanged: mouse => {
                if (!area.pressed || track.travel <= 0)
                    return;
                const offset = track.start_offset - root.range * (mouse.y - track.press_y) / track.travel;
                root.scrolled(Math.max(-root.range, Math.min(offset, 0)));
            }
        }
    }
}
