pragma ComponentBehavior: Bound

import QtQuick

// The segmented selector: one text button per entry of `tabs`, the one at `current` drawn selected.
// A click writes `current`; a host links it both ways with a value of its own (a Binding element
// for the way in survives that write, a plain binding would not).
Item {
    id: root

    property list<string> tabs
    property int current: 0

    // x and width of every button. Width beyond the buttons' preferred widths is shared equally, and
    // a narrower row takes equal shares off them down to their minimums; the layouts of Qt 6.4 would
    // share in proportion to the preferred widths instead.
    readonly property var cells: {
        const preferred = [];
        const minimum = [];
        for (let i = 0; i < buttons.count; ++i) {
            const button = buttons.itemAt(i);
            if (!button)
                return [];
            preferred.push(button.preferred_width);
            minimum.push(button.minimum_width);
        }
        return root.share(preferred, minimum, root.width - 4 * Math.max(buttons.count - 1, 0));
    }

    function share(preferred: var, minimum: var, space: real): var {
        const widths = preferred.slice();
        let rest = space - widths.reduce((sum, w) => sum + w, 0);
        let open = widths.map((w, i) => rest < 0 ? w > minimum[i] : true);
        while (Math.abs(rest) > 0.001 && open.some(o => o)) {
            const count = open.filter(o => o).length;
            const step = rest / count;
            rest = 0;
            for (let i = 0; i < widths.length; ++i) {
                if (!open[i])
                    continue;
                const width = Math.max(widths[i] + step, minimum[i]);
                rest += widths[i] + step - width;
                widths[i] = width;
                open[i] = step > 0 || width > minimum[i];
            }
        }
        const cells = [];
        let x = 0;
        for (const width of widths) {
            cells.push({ x: x, width: width });
            x += width + 4;
        }
        return cells;
    }

    implicitWidth: {
        let sum = 4 * Math.max(buttons.count - 1, 0);
        for (let i = 0; i < buttons.count; ++i) {
            const button = buttons.itemAt(i);
            if (button)
                sum += button.preferred_width;
        }
        return sum;
    }
    implicitHeight: 38

    Repeater {
        id: buttons

        model: root.tabs

        delegate: Item {
            id: button

            required property int index
            required property string modelData

            readonly property real preferred_width: Math.max(keeper.implicitWidth, label.implicitWidth) + 32
            readonly property real minimum_width: keeper.implicitWidth + 32
            readonly property bool selected: button.index === root.current
            readonly property var cell: button.index < root.cells.length ? root.cells[button.index] : null

            x: button.cell ? button.cell.x : 0
            width: button.cell ? button.cell.width : button.preferred_width
            height: 38

            Rectangle {
                width: button.width
                height: 38
                radius: 8
                color: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b,
                               button.selected ? 1 : area.containsMouse ? 0.5 : 0)

                Behavior on color {
                    enabled: Theme.animations

                    ColorAnimation {
                        duration: 120
                    }
                }
            }

            Item {
                id: content

                x: 16
                width: Math.max(button.width - 32, keeper.implicitWidth)
                height: 38

                // Keeps the button as wide as its label at the bold weight, so selecting never
                // changes a width.
                Text {
                    id: keeper

                    x: (content.width - width) / 2
                    y: (38 - height) / 2
                    text: button.modelData
                    color: "transparent"
                    font.pixelSize: 15
                    font.weight: 600
                }

                Text {
                    id: label

                    anchors.fill: parent
                    text: button.modelData
                    color: button.selected ? Theme.text : Theme.grey
                    font.pixelSize: 15
                    font.weight: button.selected ? 600 : 400
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            MouseArea {
                id: area

                width: button.width
                height: 38
                hoverEnabled: true
                onClicked: root.current = button.index
            }
        }
    }
}
