pragma ComponentBehavior: Bound

import QtQuick
import Brindlow

// One chip per active goal, flowing in lines; the chip of row `goal` is the chosen one. Archived goals
// take no room.
Flow {
    id: root

    property int goal: -1

    signal chose(int row)

    spacing: 0

    Repeater {
        model: Store.goals

        Item {
            id: slot

            required property int index
            required property string name
            required property color color

            readonly property bool active: slot.index < Store.goal_count
            readonly property real gap: slot.index < Store.goal_count - 1 ? 6 : 0

            visible: slot.active
            width: slot.active ? Math.min(chip.implicitWidth, root.width) + slot.gap : 0
            height: slot.active ? 40 : 0

            OptionChip {
                id: chip

                objectName: "goal_" + slot.index
                width: Math.max(slot.width - slot.gap, 0)
                text: FieldText.shown(slot.name, FieldText.OneLine)
                color: slot.color
                selected: slot.index === root.goal
                onClicked: root.chose(slot.index)
            }
        }
    }
}
