import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so delegates here reach outer ids.

// What only a routine has: how it repeats, on which weekdays, from which week, and its variants. It
// edits the editor's state and the Store's variant list in place; nothing is stored before Save.
Column {
    id: root

    // The TaskEditor whose state the section edits.
    required property var editor

    // Display order of the repeat kinds: daily first, although weekly has the code 0.
    readonly property list<int> kinds: [1, 0, 2, 3, 4]
    readonly property list<string> kind_names: [qsTr("Weekly"), qsTr("Daily"), qsTr("Every two weeks"),
        qsTr("Monthly"), qsTr("Yearly")]
    readonly property bool weekly: root.editor.repeat === 0 || root.editor.repeat === 2

    // The weekday chip's click: adds the day, or removes it unless it is the last one chosen.
    function toggle_weekday(weekday: int) {
        const bit = 1 << weekday;
        const mask = root.editor.weekdays;
        if (!(mask & bit))
            root.editor.weekdays = mask | bit;
        else if (mask !== bit)
            root.editor.weekdays = mask & ~bit;
    }

    function add_variant() {
        root.editor.focus_new_variant = true;
        Store.routine_variant_add();
    }

    spacing: 22

    Column {
        width: root.width
        spacing: 10

        Label {
            width: root.width
            text: qsTr("Repeats")
        }

        Flow {
            width: root.width
            spacing: 6

            Repeater {
                model: root.kinds

                OptionChip {
                    id: kind_chip

                    required property int modelData

                    objectName: "repeat_" + kind_chip.modelData
                    width: Math.min(kind_chip.implicitWidth, root.width)
                    text: root.kind_names[kind_chip.modelData]
                    selected: root.editor.repeat === kind_chip.modelData
                    onClicked: root.editor.repeat = kind_chip.modelData
                }
            }
        }
    }

    Loader {
        active: root.weekly
        visible: active
        width: root.width

        sourceComponent: Column {
            spacing: 10

            Label {
                width: root.width
                text: qsTr("Days")
            }

            // Why Save is dimmed: a weekly rule without a weekday would fall on no day.
            Text {
                objectName: "days_hint"
                visible: (root.editor.weekdays & 127) === 0
                width: root.width
                text: qsTr("Choose at least one day to save the routine.")
                color: Theme.grey
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Row {
                id: chips

                readonly property real chip_width: (root.width - 6 * 6) / 7

                spacing: 6

                Repeater {
                    // The first seven plan rows: the current week from the first day of the week.
                    model: Store.days

                    OptionChip {
                        id: weekday_chip

                        required property int index
                        required property int weekday

                        objectName: "weekday_" + weekday_chip.weekday
                        visible: weekday_chip.index < 7 && weekday_chip.weekday >= 0 && weekday_chip.weekday < 7
                        width: Math.max(chips.chip_width, 0)
                        text: Names.weekdays_short[weekday_chip.weekday] ?? ""
                        selected: (root.editor.weekdays & (1 << weekday_chip.weekday)) !== 0
                        onClicked: root.toggle_weekday(weekday_chip.weekday)
                    }
                }
            }
        }
    }

    Loader {
        active: root.editor.repeat === 2
        visible: active
        width: root.width

        sourceComponent: Column {
            spacing: 10

            Label {
                width: root.width
                text: qsTr("Starts")
            }

            Row {
                spacing: 6

                OptionChip {
                    id: this_week_chip

                    objectName: "this_week"
                    width: Math.min(this_week_chip.implicitWidth, root.width)
                    text: qsTr("This week")
                    selected: root.editor.this_week
                    onClicked: root.editor.anchor = 0
                }

                OptionChip {
                    id: next_week_chip

                    objectName: "next_week"
                    width: Math.min(next_week_chip.implicitWidth, root.width)
                    text: qsTr("Next week")
                    selected: !root.editor.this_week
                    onClicked: root.editor.anchor = 7
                }
            }
        }
    }

    Column {
        width: root.width
        spacing: 10

        Label {
            width: root.width
            text: qsTr("Variants")
            subtitle: qsTr("Used in turn, one each time, e.g. LT2 and VO2max. Without variants, the task stays the same.")
        }

        Repeater {
            model: Store.variants

            VariantRow {
                width: root.width
                editor: root.editor
            }
        }

        KeyButton {
            objectName: "add_variant"
            width: Math.min(implicitWidth, root.width)
            key: "+"
            label: qsTr("Add variant")
            compact: Theme.compact
            activeFocusOnTab: true
            onClicked: root.add_variant()
        }
    }
}
