import QtQuick
import Brindlow

// The Today list's own scroll indicator and handle. A press anywhere on the track starts a drag that
// scrolls relative to where the list was; it never jumps the list to the pressed place.
Item {
    id: root

    property real area_height: 0
    property real content_height: 0
    property real max_scroll: 0
    // 0 at the top of the list, -max_scroll at its end.
    property real viewport_y: 0

    readonly property real thumb_height: root.content_height > 0
                                         ? Math.max(root.area_height * root.area_height / root.content_height, 24)
                                         : 24
    // The track length the thumb can travel; on a list area no taller than the thumb there is none,
    // and nothing may divide by it.
    readonly property real travel: root.area_height - root.thumb_height
    readonly property bool can_travel: root.travel > 0 && root.max_scroll > 0

    signal scroll(real viewport_y)

    width: 6
    height: root.area_height

    Rectangle {
        y: root.can_travel ? root.travel * (-root.viewport_y) / root.max_scroll : 0
        width: 6
        height: root.thumb_height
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

        property real start: 0
        property real press_y: 0

        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true

        onPressed: mouse => {
            area.start = root.viewport_y;
            area.press_y = mouse.y;
        }
        onPositionChanged: mouse => {
            if (!area.pressed || !root.can_travel)
                return;
            const d = mouse.y - area.press_y;
            const v = area.start - root.max_scroll * d / root.travel;
            root.scroll(Math.max(-root.max_scroll, Math.min(v, 0)));
        }
    }
}
