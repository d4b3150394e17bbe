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

    // The drawn height of a bar of `hours`: its top on a whole pixel above the base line (Theme.edge).
    function drawn_height(hours: real): real {
        return Theme.edge(root.bar_height(hours));
    }

    function line_y(i: int): real {
        return root.base_line - Theme.edge(root.plot * i / root.steps);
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

        delegate: Rectangle {
            required property int index

            x: 52
            y: root.line_y(index)
            width: Math.max(root.width - 52, 0)
            height: 1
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

    // From the top grid line to the base line, on the pixels those are drawn on.
    Rectangle {
        x: 52
        y: root.line_y(root.steps)
        width: 1
        height: Theme.edge(root.plot)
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

            x: 52 + root.gap + column.index * (root.column_width + root.gap)
            width: root.column_width
            height: root.base_line

            Item {
                objectName: "bar"
                x: (root.column_width - root.bar_width) / 2
                width: root.bar_width
                height: column.height

                // Packed against the base line: the total, 6 px, then the segments, first goal on top.
                Column {
                    anchors.bottom: parent.bottom
                    width: root.bar_width

                    Text {
                        objectName: "bar_total"
                        visible: root.totals
                        width: root.bar_width
                        text: root.hours(column.modelData.total, Names.revision)
                        color: Theme.grey
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Item {
                        visible: root.totals
                        width: root.bar_width
                        height: 6
                    }

                    Repeater {
                        model: column.modelData.segments

                        delegate: Rectangle {
                            id: segment

                            required property int index
                            required property var modelData

                            // Hours of the segments under this one. Its edges lie where those of a bar of these
                            // hours and of one with its own on top would, so the stack ends on the base line and
                            // its parts meet without a gap.
                            readonly property real below: {
                                const list = column.modelData.segments;
                                let sum = 0;
                                for (let j = segment.index + 1; j < list.length; ++j)
                                    sum += Math.max(list[j].hours, 0);
                                return sum;
                            }

                            objectName: "segment"
                            width: root.bar_width
                            height: root.drawn_height(segment.below + Math.max(segment.modelData.hours, 0))
                                    - root.drawn_height(segment.below)
                            color: segment.modelData.color
                        }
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
}
