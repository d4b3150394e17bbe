pragma ComponentBehavior: Bound

import QtQuick
import Brindlow

// One day as an hour grid from `from` to `to`, with a bar per tracked block and a line at `now`.
// Display only.
Rectangle {
    id: root

    property int from: 7
    property int to: 20
    property real now: 0
    property var blocks: []

    // Hours equal or reversed (a stored setting the settings page would not produce) leave no scale:
    // the grid keeps what it can show and nothing is divided by zero.
    readonly property real hour_height: root.to > root.from ? (root.height - 28) / (root.to - root.from) : 0
    // Hours far outside a day (a stored setting another program or a damaged file left) draw a line every
    // `hour_step` hours, never more than 48 lines, instead of building one per hour until memory runs out.
    readonly property int hour_step: Math.max(1, Math.ceil((root.to - root.from + 1) / 48))
    readonly property color line_color: Theme.line
    // Everything is drawn on whole device rows (PixelPlace), also what follows the clock: the running bar's end
    // and the now-line move only when what is drawn moves, so a tick that moves nothing draws no frame.

    color: Theme.surface
    radius: 8
    border.width: 1
    border.color: root.line_color

    // Cuts everything at the panel's inner edge. A plain rectangle is enough: nothing inside comes
    // within 12 px of the sides, where the rounded corners are.
    Item {
        x: 1
        y: 1
        width: Math.max(root.width - 2, 0)
        height: Math.max(root.height - 2, 0)
        clip: true

        Item {
            x: -1
            y: -1
            width: root.width
            height: root.height

            Repeater {
                model: Math.ceil(Math.max(root.to - root.from + 1, 0) / root.hour_step)

                delegate: Item {
                    id: hour

                    required property int index

                    readonly property int h: root.from + hour.index * root.hour_step
                    readonly property real line_y: 14 + hour.index * root.hour_step * root.hour_height

                    Rectangle {
                        PixelPlace.left: 48
                        PixelPlace.right: root.width - 12
                        PixelPlace.top: hour.line_y
                        PixelPlace.thickness: 1
                        color: root.line_color
                    }

                    Text {
                        x: 12
                        y: hour.line_y - 7
                        text: (hour.h < 10 ? "0" : "") + hour.h + ":00"
                        color: Theme.grey
                        font.pixelSize: 13
                    }
                }
            }

            Repeater {
                model: root.blocks

                delegate: Item {
                    id: bar

                    required property string label
                    required property color color
                    required property real start
                    required property real end

                    readonly property real bar_height: (bar.end - bar.start) * root.hour_height
                    readonly property real top_y: 14 + (bar.start - root.from) * root.hour_height
                    // Drawn where it covers a device row, in a colour that shows.
                    readonly property bool drawn: bar.height > 0 && bar.width > 0 && bar.color.a > 0
                    // The label stands only on its bar as drawn, over 18 px of it: a clear bar left it alone on the
                    // panel.
                    readonly property bool labelled: bar.drawn && bar.height > 18

                    // From the device row nearest its start to the one nearest its end, as near as both renderers
                    // can draw it alike: the bar is as tall as its hours to within a device row.
                    PixelPlace.left: 52
                    PixelPlace.right: root.width - 16
                    PixelPlace.top: bar.top_y
                    PixelPlace.bottom: bar.top_y + bar.bar_height
                    visible: bar.drawn

                    Rectangle {
                        width: bar.width
                        height: bar.height
                        radius: 3
                        // Smoothed, an edge a quarter of a row off a device row would be drawn as a faint row of its own.
                        antialiasing: false
                        color: bar.color
                    }

                    Text {
                        x: 6
                        y: 3
                        width: Math.max(root.width - 80, 0)
                        visible: bar.labelled
                        // A hidden label is not laid out: most of a day's blocks are too short to show one.
                        text: bar.labelled ? FieldText.shown(bar.label, FieldText.OneLine) : ""
                        textFormat: Text.PlainText
                        color: "#fffdf8"
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            // 1.5 px as whole device rows, the same wherever the line stands: 3 at scale 2 (two rectangles, as the
            // software renderer draws none of an odd count there), 2 at scale 1.5 (the nearest), and 2 at scale 1,
            // where 1 would be no stronger than the hour line under it. OpenGL draws any whole count of rows in one
            // rectangle; two that overlap would show their overlap darker while a page fades in, as it fades each
            // item by itself.
            // The line's second rectangle, where the software renderer draws it as two.
            Rectangle {
                PixelPlace.left: 44
                PixelPlace.right: root.width - 12
                PixelPlace.top: now_line.line_top
                PixelPlace.thickness: 1.5
                PixelPlace.part: 1
                visible: now_line.visible && !now_line.one
                color: now_line.color
            }

            Rectangle {
                id: now_line

                readonly property real line_top: 14 + (root.now - root.from) * root.hour_height
                readonly property bool one: now_line.GraphicsInfo.api !== GraphicsInfo.Software

                objectName: "now_line"
                PixelPlace.left: 44
                PixelPlace.right: root.width - 12
                PixelPlace.top: now_line.line_top
                PixelPlace.thickness: 1.5
                PixelPlace.part: now_line.one ? -1 : 0
                visible: root.now >= root.from && root.now <= root.to
                color: Theme.dark ? "#d6d2cb" : "#363431"
            }
        }
    }
}
