import QtQuick

// A scroll bar of the settings body in the look of the toolkit's desktop style: a rounded 6 px thumb inset by
// 2 px in the system palette's mid tone (its dark tone while pressed), shown only while the content is larger
// than the view in its direction. Dragging the thumb scrolls; a press beside it centres the thumb there. Plain
// Qt Quick: the control modules would load with the window, about a tenth of the start.
Item {
    id: root

    required property Flickable flickable
    property bool horizontal: false

    readonly property real view_length: root.horizontal ? root.flickable.width : root.flickable.height
    readonly property real content_length: root.horizontal ? root.flickable.contentWidth : root.flickable.contentHeight
    readonly property real range: Math.max(root.content_length - root.view_length, 0)
    readonly property real offset: root.horizontal ? root.flickable.contentX : root.flickable.contentY
    // The track inside the 2 px inset, and the thumb on it: the visible share, never shorter than the bar is thick.
    readonly property real track: Math.max((root.horizontal ? root.width : root.height) - 4, 0)
    readonly property real thumb_length: Math.min(Math.max(root.track * root.view_length
                                                           / Math.max(root.content_length, 1), 10), root.track)
    readonly property real travel: root.track - root.thumb_length
    readonly property real thumb_start: root.range > 0
                                        ? 2 + root.travel * Math.min(Math.max(root.offset, 0), root.range) / root.range
                                        : 2
    property real press_start: 0
    property real press_at: 0

    function scroll_to(start: real) {
        const offset = root.travel > 0 ? root.range * Math.min(Math.max(start, 0), root.travel) / root.travel : 0;
        if (root.horizontal)
            root.flickable.contentX = offset;
        else
            root.flickable.contentY = offset;
    }

    visible: root.range > 0
    implicitWidth: 10
    implicitHeight: 10

    SystemPalette {
        id: palette
    }

    Rectangle {
        objectName: "thumb"
        x: root.horizontal ? root.thumb_start : 2
        y: root.horizontal ? 2 : root.thumb_start
        width: root.horizontal ? root.thumb_length : 6
        height: root.horizontal ? 6 : root.thumb_length
        radius: 3
        color: area.pressed ? palette.dark : palette.mid
        opacity: 0.75
    }

    MouseArea {
        id: area

        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => {
            const at = root.horizontal ? mouse.x : mouse.y;
            if (at < root.thumb_start || at > root.thumb_start + root.thumb_length)
                root.scroll_to(at - 2 - root.thumb_length / 2);
            root.press_start = root.thumb_start - 2;
            root.press_at = at;
        }
        onPositionChanged: mouse => {
            if (area.pressed)
                root.scroll_to(root.press_start + (root.horizontal ? mouse.x : mouse.y) - root.press_at);
        }
    }
}
