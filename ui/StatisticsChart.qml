pragma ComponentBehavior: Bound

import QtQuick
import Brindlow

// The bars of a statistics period: one stacked column per bucket over an hour axis, the first segment
// on top, with the totals above the bars on the week and year scales.
Item {
    id: root

    required property var period
    required property int period_scale
    required property real column_width

    readonly property int steps: Math.max(root.period.steps, 1)
    // The value of the top grid line; a stored period never has 0 here, but nothing divides by it.
    readonly property real top_hours: root.steps * root.period.step
    readonly property real plot: Math.max(root.height - 64, 0)
    readonly property real base_line: Math.max(root.height - 36, 0)
    readonly property int gap: root.period_scale === 1 ? 3 : 8
    readonly property real bar_width: Math.min(root.column_width, 72)
    readonly property bool totals: root.period_scale === 0 || root.period_scale === 2

    function bar_height(hours: real): real {
        return root.top_hours > 0 ? root.plot * Math.max(hours, 0) / root.top_hours : 0;
    }

    function line_y(i: int): real {
        return root.base_line - root.plot * i / root.steps;
    }

    // The rectangles of a bar's segments (first goal on top) on whole device rows, from the last one up: each stands
    // on the one below, the last on the base line's first row, and each stands as high above the base line as the
    // hours up to its top, within a device row.
    function segment_rects(segments: var): var {
        const heights = [];
        let hours = 0;
        for (let j = segments.length - 1; j >= 0; --j) {
            hours += Math.max(segments[j].hours, 0);
            heights.push(root.bar_height(hours));
        }
        return pixels.stack(root.base_line, heights).reverse();
    }

    function label(value: int, revision: int): string {
        if (root.period_scale === 0)
            return Names.weekdays_short[value] ?? "";
        if (root.period_scale === 1)
            return value === 1 || (value > 0 && value % 5 === 0) ? String(value) : "";
        return Names.months_short[value] ?? "";
    }

    // The revision argument makes a binding that calls this read the language's revision.
    function hours(value: real, revision: int): string {
        return revision >= 0 ? Names.hours(value) : "";
    }

    Repeater {
        model: Math.max(root.period.steps, 0) + 1

        delegate: PixelRectangle {
            required property int index

            objectName: "grid_line"
            PixelPlace.left: 52
            PixelPlace.right: root.width
            PixelPlace.top: root.line_y(index)
            PixelPlace.thickness: 1
            color: index === 0 ? Theme.grey : Theme.line
        }
    }

    Repeater {
        model: Math.max(root.period.steps, 0) + 1

        delegate: Text {
            id: axis_label

            required property int index

            objectName: "axis_label"
            y: root.line_y(axis_label.index) - axis_label.implicitHeight / 2
            width: 40
            text: root.hours(axis_label.index * root.period.step, Names.revision)
            color: Theme.grey
            font.pixelSize: 14
            horizontalAlignment: Text.AlignRight
        }
    }

    // From the top grid line down to the base line's first row.
    PixelRectangle {
        readonly property var across: pixels.line_across(52, 1)[0]
        readonly property var down: pixels.stack(root.base_line, [root.plot])[0]

        objectName: "y_axis"
        x: across.y
        y: down.y
        width: across.height
        height: down.height
        color: Theme.grey
    }

    Repeater {
        id: columns

        objectName: "bar_columns"
        model: root.period.stats

        delegate: Item {
            id: column

            required property int index
            required property var modelData

            readonly property real bar_left: 52 + root.gap + column.index * (root.column_width + root.gap)
                                             + (root.column_width - root.bar_width) / 2
            // Every bar as wide in device pixels, from the column nearest its left edge.
            readonly property var across: pixels.across_by(column.bar_left, root.bar_width)
            readonly property var rects: root.segment_rects(column.modelData.segments)
            readonly property real bar_top: column.rects.length > 0 ? column.rects[0].top : pixels.snap(root.base_line)

            x: 52 + root.gap + column.index * (root.column_width + root.gap)
            width: root.column_width
            height: root.base_line

            Item {
                objectName: "bar"
                x: (root.column_width - root.bar_width) / 2
                width: root.bar_width
                height: column.height

                // 6 px above the bar, on the base line where the bar has no hours.
                Text {
                    id: total

                    objectName: "bar_total"
                    visible: root.totals
                    y: column.bar_top - 6 - total.height
                    width: root.bar_width
                    text: root.hours(column.modelData.total, Names.revision)
                    color: Theme.grey
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                }

                Repeater {
                    model: column.modelData.segments

                    delegate: PixelRectangle {
                        id: segment

                        required property int index
                        required property var modelData

                        readonly property var rect: column.rects[segment.index] ?? { y: 0, height: 0 }

                        objectName: "segment"
                        x: column.across.y - column.bar_left
                        y: segment.rect.y
                        width: Math.max(column.across.height, 0)
                        height: segment.rect.height
                        color: segment.modelData.color
                    }
                }
            }
        }
    }

    Repeater {
        model: root.period.stats

        delegate: Text {
            required property int index
            required property var modelData

            objectName: "bar_label"
            x: 52 + root.gap + index * (root.column_width + root.gap) - 10
            y: root.height - 24
            width: root.column_width + 20
            text: root.label(modelData.label, Names.revision)
            color: Theme.grey
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
        }
    }

    DevicePixels {
        id: pixels
    }
}
