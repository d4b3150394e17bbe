import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the problem line reaches outer ids.

// Completes a task of today with the time worked on it: "From" and "To" as H:MM. It closes only once
// the core has stored the range; a range the core refuses keeps it open with a short reason.
FocusScope {
    id: root

    // The card the dialog is drawn on: its layer fills the inside opaque once it has faded in.
    readonly property Rectangle sheet: card

    property var task
    // Shown when the core refused a range that looked valid here.
    property string problem: ""

    readonly property TextInput from_field: from_box.field
    readonly property TextInput to_field: to_box.field
    readonly property int from: Store.clock(from_field.text)
    readonly property int to: Store.clock(to_field.text)
    // The current minute of the day from whole seconds: the hours value is a float, and multiplying it by
    // 60 at a minute boundary can land just below the minute.
    readonly property int minute: Store.now < 0 ? -1 : Math.floor(Math.round(Store.now * 3600) / 60)
    readonly property bool valid: root.from >= 0 && root.from < root.to && root.to <= root.minute

    signal close

    function save() {
        if (!root.valid || !root.task)
            return;
        const id = root.task.id;
        Store.complete(id, root.from, root.to);
        // The core reports nothing back; what it stored shows in the refreshed list.
        const row = Store.index_of(id);
        const stored = row >= 0 && Store.tasks.get(row).done === true;
        if (stored) {
            root.close();
            return;
        }
        root.problem = qsTr("This time does not exist today or has not been reached yet.");
    }

    // H:MM of a minute of the day, or "" before the clock is known.
    function format(minute: int): string {
        if (minute < 0)
            return "";
        const m = minute % 60;
        return Math.floor(minute / 60) + ":" + (m < 10 ? "0" : "") + m;
    }

    implicitWidth: 480
    implicitHeight: 28 + header.height + 22 + fields.height + 22 + 40 + 28

    Component.onCompleted: {
        to_field.text = root.format(root.minute);
        from_field.forceActiveFocus();
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true;
            root.close();
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                   && (event.modifiers & Qt.ControlModifier)) {
            event.accepted = true;
            root.save();
        }
    }

    Shadow {
        anchors.fill: card
        source: card
        color: "#28000000"
        verticalOffset: 10
        radius: 32
        samples: 65
        transparentBorder: true
    }

    Rectangle {
        id: card

        anchors.fill: parent
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
        radius: 12

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        TabFence {
            id: first_fence

            partner: last_fence
        }

        Column {
            x: 28
            y: 28
            width: card.width - 56
            spacing: 22

            Column {
                id: header

                width: parent.width
                spacing: 4

                Text {
                    width: parent.width
                    text: qsTr("Done")
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: 600
                    Accessible.name: text
                }

                Text {
                    width: parent.width
                    text: root.task ? FieldText.shown(root.task.title, FieldText.OneLine) : ""
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.name: text
                }
            }

            Column {
                id: fields

                width: parent.width
                spacing: 10

                Label {
                    width: parent.width
                    height: implicitHeight
                    text: qsTr("Time worked")
                    subtitle: qsTr("Today from when to when, e.g. 9:00 to 10:30. The task is done at the end.")
                }

                Row {
                    width: parent.width
                    height: 44
                    spacing: 10

                    TimeBox {
                        id: from_box

                        width: Math.max((parent.width - 20 - dash.implicitWidth) / 2, 28)
                        placeholder: qsTr("From")

                        onAccepted: root.save()
                        onChanged: root.problem = ""
                    }

                    Text {
                        id: dash

                        height: 44
                        text: "–"
                        color: Theme.grey
                        font.pixelSize: 15
                        verticalAlignment: Text.AlignVCenter
                        Accessible.name: text
                    }

                    TimeBox {
                        id: to_box

                        width: from_box.width
                        placeholder: qsTr("To")

                        onAccepted: root.save()
                        onChanged: root.problem = ""
                    }
                }

                Loader {
                    active: root.problem !== ""
                    width: parent.width

                    sourceComponent: Text {
                        objectName: "problem"
                        text: root.problem
                        color: Theme.text
                        font.pixelSize: 13
                        wrapMode: Text.WordWrap
                        Accessible.name: text
                    }
                }
            }

            Row {
                anchors.right: parent.right
                height: 40
                spacing: 10

                DialogButton {
                    objectName: "cancel"
                    text: qsTr("Cancel")
                    onClicked: root.close()
                }

                DialogButton {
                    objectName: "done"
                    primary: true
                    text: qsTr("Done")
                    // Dimmed it cannot act, so Tab passes it by.
                    activeFocusOnTab: root.valid
                    opacity: root.valid ? 1 : 0.5
                    onClicked: root.save()

                    Behavior on opacity {
                        enabled: Theme.animations

                        NumberAnimation {
                            duration: 120
                        }
                    }
                }
            }
        }

        TabFence {
            id: last_fence

            partner: first_fence
            last: true
        }
    }

    // A bordered time field with its placeholder; Return in it is its accept action.
    component TimeBox: Rectangle {
        id: box

        property string placeholder
        readonly property TextInput field: input

        signal accepted
        // The text changed, typed or set.
        signal changed

        height: 44
        color: Theme.surface
        radius: 8
        border.width: 1
        border.color: input.activeFocus ? Theme.grey : Theme.line

        Behavior on border.color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        TextInput {
            id: input

            x: 14
            width: Math.max(box.width - 28, 0)
            height: 44
            color: Theme.text
            font.pixelSize: 15
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            selectByMouse: true
            activeFocusOnTab: true
            cursorDelegate: Caret {}
            Accessible.role: Accessible.EditableText
            Accessible.name: input.text

            // Return is the field's accept action; taken here so it does not travel on to the window.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true;
                    box.accepted();
                }
            }
            onTextChanged: box.changed()

            Text {
                height: 44
                visible: input.text === ""
                text: box.placeholder
                color: Theme.grey
                font.pixelSize: 15
                verticalAlignment: Text.AlignVCenter
                Accessible.name: text
            }
        }
    }
}
