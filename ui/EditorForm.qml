import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the sections here reach the form's id.

// The form column of the task editor: title, description, goal, the Recurring switch and the routine
// section, 22 px apart. Every section reads and writes the editor's state.
Column {
    id: root

    // The TaskEditor whose state the form edits.
    required property var editor

    function focus_title() {
        title_field.forceActiveFocus(Qt.OtherFocusReason);
    }

    spacing: 22

    SystemPalette {
        id: colours
    }

    Column {
        width: root.width
        spacing: 10

        Label {
            width: root.width
            text: qsTr("Title")
        }

        Rectangle {
            id: title_box

            width: root.width
            height: 44
            radius: 8
            color: Theme.surface
            border.width: 1
            border.color: title_field.activeFocus ? Theme.grey : Theme.line

            Behavior on border.color {
                enabled: Theme.animations

                ColorAnimation {
                    duration: 120
                }
            }

            StoredInput {
                id: title_field

                objectName: "title_field"
                x: 14
                width: Math.max(title_box.width - 28, 0)
                height: 44
                stored: root.editor.title
                color: Theme.text
                font.pixelSize: 15
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                selectByMouse: true
                activeFocusOnTab: true
                selectionColor: colours.highlight
                selectedTextColor: colours.highlightedText
                onEdited: stored => root.editor.title = stored
                // Return is taken here: the input's own accept would fire again for Control+Return.
                Keys.onReturnPressed: event => {
                    event.accepted = true;
                    root.editor.save();
                }
                Keys.onEnterPressed: event => {
                    event.accepted = true;
                    root.editor.save();
                }
            }
        }
    }

    Loader {
        active: !root.editor.recurring
        visible: active
        width: root.width

        sourceComponent: DescriptionField {
            width: root.width
            text: root.editor.description
            onEdited: text => root.editor.description = text
            onSubmit: root.editor.save()
        }
    }

    Column {
        width: root.width
        spacing: 10

        Label {
            width: root.width
            text: qsTr("Goal")
        }

        Item {
            width: root.width
            height: Math.max(goals.height - 6, 0)

            GoalList {
                id: goals

                width: root.width
                goal: root.editor.goal
                onChose: row => root.editor.goal = row
            }
        }
    }

    Loader {
        active: root.editor.draft?.convertible === true
        visible: active
        width: root.width

        sourceComponent: SwitchRow {
            objectName: "recurring_switch"
            width: root.width
            text: qsTr("Recurring")
            subtitle: qsTr("Daily, weekly, every two weeks, monthly or yearly")
            on: root.editor.recurring
            onToggled: root.editor.recurring = !root.editor.recurring
        }
    }

    Loader {
        active: root.editor.recurring
        visible: active
        width: root.width

        sourceComponent: RoutineSection {
            objectName: "routine_section"
            width: root.width
            editor: root.editor
        }
    }
}
