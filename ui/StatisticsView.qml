import QtQuick
import QtQuick.Layouts
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component (the heat map), so delegates here reach outer ids.

// The Statistics tab: the time worked in a week, month or year as stacked bars per goal, the year also
// as a heat map, with the goal filter above and the legend below. The core computes every figure; the
// page picks the period of the chosen scale and pages through earlier ones.
FocusScope {
    id: root

    // 0 week, 1 month, 2 year. Shadows Item.scale, which the page never uses.
    property int scale: 0
    // Whether each row of Store.goals counts in the statistics, read from Store.statistics_goals.
    property var included: []

    readonly property var period: root.scale === 0 ? Store.week : root.scale === 1 ? Store.month : Store.year
    readonly property real content_width: Math.max(root.width - 72, 0)
    readonly property int gap: root.scale === 1 ? 3 : 8
    readonly property int columns: Math.max(root.period.stats.length, 1)
    readonly property real column_width: Math.max(
        (root.content_width - 52 - (root.columns + 1) * root.gap) / root.columns, 0)
    readonly property real base_line: chart.base_line

    // The title of the shown period.
    function range(): string {
        const p = root.period;
        if (root.scale === 0)
            return qsTr("%1 %2 – %3 %4").arg(p.day).arg(Names.months_short[p.month] ?? "")
                                          .arg(p.end_day).arg(Names.months_short[p.end_month] ?? "");
        if (root.scale === 1)
            return qsTr("%1 %2").arg(Names.months[p.month] ?? "").arg(p.year);
        return String(p.year);
    }

    function read_included() {
        const flags = [];
        const model = Store.statistics_goals;
        for (let i = 0; i < model.count; ++i)
            flags.push(model.get(i) === true);
        root.included = flags;
    }

    function hours_of(row: int): real {
        const totals = root.period.totals;
        const hours = totals && row < totals.length ? Number(totals[row]) : 0;
        return isFinite(hours) ? hours : 0;
    }

    function turn(step: int) {
        Store.statistics_turn(step);
        root.forceActiveFocus(Qt.OtherFocusReason);
    }

    function filter(goal_id: string) {
        Store.statistics_filter(goal_id);
        root.forceActiveFocus(Qt.OtherFocusReason);
    }

    objectName: "statistics_view"

    // A new scale opens on its current period.
    onScaleChanged: Store.statistics_turn(-Store.statistics_offset)

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Tab)
            return;
        root.scale = ((root.scale + 1) % 3 + 3) % 3;
        event.accepted = true;
    }

    Component.onCompleted: root.read_included()

    Connections {
        target: Store.statistics_goals as QtObject

        function onDataChanged() {
            root.read_included();
        }

        function onCount_changed() {
            root.read_included();
        }

        function onModelReset() {
            root.read_included();
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 36
        spacing: 32

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            spacing: 16

            RowLayout {
                id: title_row

                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: 0

                ColumnLayout {
                    id: title_block

                    Layout.fillHeight: false
                    spacing: 4

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Time worked")
                        color: Theme.text
                        font.pixelSize: 26
                        font.weight: 600
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Text {
                        objectName: "total_line"
                        Layout.fillWidth: true
                        text: qsTr("%1 total").arg(Names.revision >= 0 ? Names.hours(root.period.total) : "")
                        color: Theme.grey
                        font.pixelSize: 16
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                RowLayout {
                    id: header

                    Layout.alignment: Qt.AlignTop
                    Layout.fillHeight: false
                    Layout.preferredHeight: Math.max(Math.min(title_block.implicitHeight, header.implicitHeight), 38)
                    spacing: 8

                    Text {
                        objectName: "range"
                        Layout.fillHeight: true
                        text: Names.revision >= 0 ? root.range() : ""
                        color: Theme.grey
                        font.pixelSize: 16
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Turn {
                        objectName: "turn"
                        Layout.fillHeight: true
                        Layout.preferredWidth: implicitWidth
                        onTurn: step => root.turn(step)
                    }

                    Tabs {
                        id: scales

                        objectName: "scales"
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: implicitWidth
                        Layout.preferredHeight: 38
                        tabs: [qsTr("Week"), qsTr("Month"), qsTr("Year")]
                        onCurrentChanged: root.scale = scales.current
                    }

                    Binding {
                        target: scales
                        property: "current"
                        value: root.scale
                    }
                }
            }

            WrapFlow {
                id: chips

                objectName: "chips"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                spacing: 4
                line_spacing: 4

                Repeater {
                    model: Store.goals

                    delegate: GoalChip {
                        objectName: "chip"
                        required property int index
                        required property var modelData

                        goal: modelData
                        included: root.included[index] === true
                        hours: root.hours_of(index)
                        onClicked: root.filter(modelData.id)
                    }
                }
            }
        }

        Loader {
            id: heat

            objectName: "heat_map"
            active: root.scale === 2
            visible: root.scale === 2
            z: 1
            Layout.fillWidth: true
            Layout.preferredHeight: (heat.item as Item)?.implicitHeight ?? 0

            sourceComponent: HeatMap {
                period: root.period
                content_width: root.content_width
            }
        }

        StatisticsChart {
            id: chart

            objectName: "chart"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            period: root.period
            period_scale: root.scale
            column_width: root.column_width
        }

        WrapFlow {
            objectName: "legend"
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: implicitHeight
            spacing: 28
            line_spacing: 8
            centred: true

            Repeater {
                model: Store.goals

                delegate: LegendEntry {
                    objectName: "legend_entry"
                    required property int index
                    required property var modelData

                    goal: modelData
                    included: root.included[index] === true
                    hours: root.hours_of(index)
                }
            }
        }
    }
}
