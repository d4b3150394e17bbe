import QtQuick
import Brindlow

// The slim scroll bar beside the editor's body: a thumb that shows the visible part of the content and
// can be dragged. Pressing on the track does not jump.
Item {
    id: root

    required property Flickable flickable

    readonly property real body_height: root.flickable.height
    readonly property real content_height: root.flickable.contentHeight
    readonly property real range: Math.max(root.content_height - root.body_height, 0)
    readonly property real thumb_length: root.content_height > 0
                                         ? Math.max(root.body_height * root.body_height / root.content_height, 24)
                                         : 24
    // The track length the thumb travels; zero or less when the body is no taller than the thumb.
    readonly property real travel: root.body_height - root.thumb_length
    property real start_offset: 0
    property real press_y: 0

    width: 4
    height: root.body_height

    Rectangle {
        objectName: "thumb"
        width: 4
        height: root.thumb_length
        radius: 2
        y: root.range > 0 ? root.travel * root.flickable.contentY / root.range : 0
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
        preventStealing: true
        onPressed: mouse => {
            root.start_offset = -root.flickable.contentY;
            root.press_y = mouse.y;
        }
        onPositionChanged: mouse => {
            // With no travel left the drag has nothing to map to: the content stays where it is.
            if (!area.pressed || root.travel <= 0 || root.range <= 0)
                return;
            const offset = root.start_offset - root.range * (mouse.y - root.press_y) / root.travel;
            root.flickable.contentY = -Math.max(-root.range, Math.min(offset, 0));
        }
    }
}
