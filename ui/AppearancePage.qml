import QtQuick
import Brindlow

// The Appearance tab: the six device settings. Every change is written to Preferences and saved at
// once; the window applies a new theme and the core a new language by themselves.
Item {
    id: root

    signal toggle_seconds

    // The text of a timeline hour; a stored hour outside the day is shown as it is.
    function hour(h: int): string {
        return (h < 10 ? "0" : "") + h + ":00";
    }

    // Each button steps one bound against the other as stored: a range out of the day or reversed is not
    // repaired first. It saves also when the value stays at its bound.
    function set_from(from: int) {
        Preferences.timeline_from = from;
        Preferences.save();
    }

    function set_to(to: int) {
        Preferences.timeline_to = to;
        Preferences.save();
    }

    function from_down() {
        root.set_from(Math.max(Preferences.timeline_from - 1, 0));
    }

    function from_up() {
        root.set_from(Math.min(Preferences.timeline_to - 1, Preferences.timeline_from + 1));
    }

    function to_down() {
        root.set_to(Math.max(Preferences.timeline_from + 1, Preferences.timeline_to - 1));
    }

    function to_up() {
        root.set_to(Math.min(Preferences.timeline_to + 1, 24));
    }

    implicitHeight: heading.implicitHeight + 10 + card.height

    onToggle_seconds: {
        Preferences.seconds = !Preferences.seconds;
        Preferences.save();
    }

    // Saves after each change of the three choices, not for the values the page starts with.
    Connections {
        target: Preferences

        function onTheme_changed() {
            Preferences.save();
        }

        function onLanguage_changed() {
            Preferences.save();
        }

        function onWeek_start_changed() {
            Preferences.save();
        }
    }

    Heading {
        id: heading

        objectName: "heading"
        width: root.width
        text: qsTr("Appearance")
        Accessible.role: Accessible.StaticText
        Accessible.name: heading.text
    }

    Rectangle {
        id: card

        y: heading.implicitHeight + 10
        width: root.width
        height: rows.implicitHeight
        radius: 8
        color: Theme.surface
        border.width: 1
        border.color: Theme.line

        Column {
            id: rows

            width: card.width

            SettingRow {
                width: rows.width
                label: qsTr("Theme")
                control_width: theme_tabs.implicitWidth
                control_height: 38

                Tabs {
                    id: theme_tabs

                    objectName: "theme_tabs"
                    width: theme_tabs.implicitWidth
                    tabs: [qsTr("System"), qsTr("Light"), qsTr("Dark")]
                    onCurrentChanged: Preferences.theme = theme_tabs.current
                }

                Binding {
                    target: theme_tabs
                    property: "current"
                    value: Preferences.theme
                }
            }

            SettingRow {
                width: rows.width
                label: qsTr("Language")
                control_width: language_tabs.implicitWidth
                control_height: 38

                Tabs {
                    id: language_tabs

                    objectName: "language_tabs"
                    width: language_tabs.implicitWidth
                    tabs: [qsTr("System"), "English", "Deutsch"]
                    onCurrentChanged: Preferences.language = language_tabs.current
                }

                Binding {
                    target: language_tabs
                    property: "current"
                    value: Preferences.language
                }
            }

            SettingRow {
                width: rows.width
                label: qsTr("Week starts on")
                control_width: week_tabs.implicitWidth
                control_height: 38

                Tabs {
                    id: week_tabs

                    objectName: "week_tabs"
                    width: week_tabs.implicitWidth
                    tabs: [qsTr("Monday"), qsTr("Sunday")]
                    onCurrentChanged: Preferences.week_start = week_tabs.current
                }

                Binding {
                    target: week_tabs
                    property: "current"
                    value: Preferences.week_start
                }
            }

            SettingRow {
                width: rows.width
                label: qsTr("Timeline hours")
                hint: qsTr("Range shown next to today's list")
                control_width: from_stepper.implicitWidth + 12 + to_stepper.implicitWidth
                control_height: Math.max(from_stepper.implicitHeight, to_stepper.implicitHeight)

                Stepper {
                    id: from_stepper

                    objectName: "from_stepper"
                    width: from_stepper.implicitWidth
                    height: from_stepper.implicitHeight
                    text: root.hour(Preferences.timeline_from)
                    onDecrement: root.from_down()
                    onIncrement: root.from_up()
                }

                Stepper {
                    id: to_stepper

                    objectName: "to_stepper"
                    x: from_stepper.implicitWidth + 12
                    width: to_stepper.implicitWidth
                    height: to_stepper.implicitHeight
                    text: root.hour(Preferences.timeline_to)
                    onDecrement: root.to_down()
                    onIncrement: root.to_up()
                }
            }

            SettingRow {
                width: rows.width
                label: qsTr("Show seconds in timer")
                divider: false
                control_width: 40
                control_height: 24

                Rectangle {
                    objectName: "seconds_switch"
                    width: 40
                    height: 24
                    radius: 12
                    color: Preferences.seconds ? Theme.pair("#d6d2cb", "#363431") : Theme.line

                    Behavior on color {
                        enabled: Theme.animations

                        ColorAnimation {
                            duration: 120
                        }
                    }

                    Rectangle {
                        objectName: "seconds_knob"
                        x: Preferences.seconds ? 19 : 3
                        y: 3
                        width: 18
                        height: 18
                        radius: 9
                        color: Theme.surface

                        Behavior on x {
                            enabled: Theme.animations

                            NumberAnimation {
                                duration: 120
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                            }
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.toggle_seconds()
                    }
                }
            }
        }
    }
}
