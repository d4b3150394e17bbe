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
    // Everything is drawn on whole pixels (Theme.edge), also what follows the clock: the running bar's end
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
                        x: 48
                        y: Theme.edge(hour.line_y)
                        width: Math.max(root.width - 60, 0)
                        height: 1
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

                    x: 52
                    y: Theme.edge(bar.top_y)
                    width: Math.max(root.width - 68, 0)
                    // Both edges rounded alike: the bar is as tall as its hours, a pixel more or less at neither end.
                    height: Math.max(Theme.edge(bar.top_y + bar.bar_height) - bar.y, 0)
                    visible: bar.height > 0

                    Rectangle {
                        width: bar.width
                        height: bar.height
                        radius: 3
                        color: bar.color
                    }

                    Text {
                        x: 6
                        y: 3
                        width: Math.max(root.width - 80, 0)
                        visible: bar.bar_height > 18
                        // A hidden label is not laid out: most of a day's blocks are too short to show one.
                        text: bar.bar_height > 18 ? FieldText.shown(bar.label, FieldText.OneLine) : ""
                        textFormat: Text.PlainText
                        color: "#fffdf8"
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            Rectangle {
                x: 44
                y: Theme.edge(14 + (root.now - root.from) * root.hour_height)
                width: Math.max(root.width - 56, 0)
                // 1.5 px on whole pixels: the same thickness wherever the line stands.
                height: Theme.edge(1.5)
                visible: root.now >= root.from && root.now <= root.to
                color: Theme.dark ? "#d6d2cb" : "#363431"
            }
        }
    }
}
