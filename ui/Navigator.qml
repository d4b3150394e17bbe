pragma ComponentBehavior: Bound

import QtQuick
import Brindlow

// The month calendar that picks a day as an offset from today. It never computes dates: the core
// keeps the shown month in Store.calendar, shared by every picker on screen.
// Free-standing it floats with a shadow, takes the focus and answers Escape and Return itself;
// embedded in a form it leaves those two keys to the form.
FocusScope {
    id: root

    property int day: 0
    property int minimum: -100000
    property bool embedded: false

    readonly property var month: Store.calendar
    readonly property int cell_count: root.month.days.length

    signal chosen(int day)
    signal cancel

    function choose(value: int) {
        root.day = Math.max(value, root.minimum);
        Store.navigator_show(root.day);
    }

    function take_focus() {
        grid.forceActiveFocus();
    }

    width: Math.max(column.implicitWidth, 0)
    height: Math.max(column.implicitHeight, 0)
    implicitWidth: root.width
    implicitHeight: root.height

    Component.onCompleted: {
        Store.navigator_show(root.day);
        if (!root.embedded)
            grid.forceActiveFocus();
    }

    Shadow {
        anchors.fill: card
        source: card
        visible: !root.embedded
        color: "#28000000"
        horizontalOffset: 0
        verticalOffset: 10
        radius: 32
        samples: 65
        transparentBorder: true
    }

    Rectangle {
        id: card

        anchors.fill: parent
        radius: 12
        color: root.embedded ? Theme.background : Theme.surface
        border.width: 1
        border.color: Theme.line

        // A click on an empty part of the card must not reach a backdrop under the picker.
        MouseArea {
            anchors.fill: parent
        }
    }

    Column {
        id: column

        padding: 16
        spacing: 8

        Row {
            id: header

            readonly property real button_width: back.implicitWidth + 4 + on.implicitWidth

            width: column.inner_width
            height: Math.max(title.implicitHeight, back.implicitHeight, on.implicitHeight)
            spacing: 4

            Text {
                id: title

                width: Math.max(header.width - header.button_width - 8, 0)
                height: header.height
                text: (Names.months[root.month.month] ?? "") + " " + root.month.year
                color: Theme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: title.text
            }

            KeyButton {
                id: back

                objectName: "navigator_back"
                activeFocusOnTab: root.embedded
                height: header.height
                key: "\u2039"
                onClicked: {
                    Store.navigator_turn(-1);
                    root.take_focus();
                }
            }

            KeyButton {
                id: on

                objectName: "navigator_on"
                activeFocusOnTab: root.embedded
                height: header.height
                key: "\u203a"
                onClicked: {
                    Store.navigator_turn(1);
                    root.take_focus();
                }
            }
        }

        Row {
            id: weekdays

            width: column.inner_width

            Repeater {
                model: Store.days

                delegate: Text {
                    required property int index
                    required property int weekday

                    visible: index < 7
                    width: 40
                    text: Names.weekdays_short[weekday] ?? ""
                    color: Theme.grey
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        // The month grid takes the keys: arrows move the day, "t" goes to today; in a dialog Tab reaches it
        // between the month buttons and the Today button.
        Item {
            id: grid

            objectName: "navigator_grid"
            width: 280
            height: Math.floor(root.cell_count / 7) * 40
            focus: true
            activeFocusOnTab: true

            Keys.onPressed: event => {
                const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
                if (event.key === Qt.Key_Escape) {
                    if (root.embedded)
                        return;
                    event.accepted = true;
                    root.cancel();
                } else if (enter) {
                    if (root.embedded)
                        return;
                    event.accepted = true;
                    root.chosen(root.day);
                } else if (event.text === "t") {
                    if (event.modifiers & Qt.ControlModifier)
                        return;
                    event.accepted = true;
                    root.choose(0);
                } else if (event.key === Qt.Key_Left) {
                    event.accepted = true;
                    root.choose(root.day - 1);
                } else if (event.key === Qt.Key_Right) {
                    event.accepted = true;
                    root.choose(root.day + 1);
                } else if (event.key === Qt.Key_Up) {
                    event.accepted = true;
                    root.choose(root.day - 7);
                } else if (event.key === Qt.Key_Down) {
                    event.accepted = true;
                    root.choose(root.day + 7);
                }
            }

            FocusRing {
                visible: root.embedded && grid.activeFocus
            }

            Repeater {
                model: root.month.days

                delegate: NavigatorCell {
                    required property int index
                    required property var modelData

                    x: 40 * (index % 7) + 2
                    y: 40 * Math.floor(index / 7) + 2
                    day: modelData.day
                    offset: modelData.offset
                    has_tasks: modelData.has_tasks
                    selected_day: root.day
                    minimum: root.minimum
                    onPicked: value => {
                        root.day = value;
                        root.chosen(value);
                    }
                }
            }
        }

        Row {
            id: footer

            width: column.inner_width
            height: Math.max(today.implicitHeight, !root.embedded ? choose.implicitHeight : 0)
            spacing: 4

            KeyButton {
                id: today

                objectName: "navigator_today"
                activeFocusOnTab: root.embedded
                height: footer.height
                key: "t"
                label: qsTr("Today")
                onClicked: {
                    root.choose(0);
                    root.take_focus();
                }
            }

            // Left out of the row while embedded: the form saves with its own Return.
            KeyButton {
                id: choose

                objectName: "navigator_choose"
                visible: !root.embedded
                height: footer.height
                label: qsTr("Choose")
                return_glyph: true
                onClicked: root.chosen(root.day)
            }
        }

        readonly property real inner_width: Math.max(280, title.implicitWidth + 8 + header.button_width,
                                                     today.implicitWidth + 4
                                                     + (!root.embedded ? choose.implicitWidth : 0))
    }
}
