pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Brindlow

// The sheet that edits one goal's name, description and colour. It works on copies: nothing reaches
// the core before Save, or Archive/Restore, which drops the copies.
FocusScope {
    id: root

    // The card the dialog is drawn on: its layer fills the inside opaque once it has faded in.
    readonly property Rectangle sheet: card

    property var goal
    property color color: "transparent"
    // Any text counts, blanks too: the core trims what it stores.
    readonly property bool can_save: name_field.text !== ""
    readonly property bool is_new: !root.goal || root.goal.id === ""
    // Set once saved: Ctrl+Return seen by both the field and the sheet must not store twice.
    property bool finished: false

    signal saved
    signal close

    function save() {
        if (!root.can_save || root.finished)
            return;
        root.finished = true;
        Store.goal_save(root.goal ? root.goal.id : "", name_field.text, description_field.text, root.color);
        root.saved();
        root.close();
    }

    function archive() {
        if (root.finished || root.is_new)
            return;
        root.finished = true;
        Store.goal_archive(root.goal.id);
        root.close();
    }

    function is_save_key(event): bool {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                && (event.modifiers & Qt.ControlModifier);
    }

    implicitHeight: column.implicitHeight

    Component.onCompleted: {
        // The record's name may be a prefix of a long one; the field edits the whole.
        name_field.text = root.goal ? Store.whole_title(root.goal.id) || root.goal.name : "";
        description_field.text = root.goal ? root.goal.description : "";
        root.color = root.goal ? root.goal.color : "transparent";
        name_field.input.forceActiveFocus();
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true;
            root.close();
        } else if (root.is_save_key(event)) {
            event.accepted = true;
            root.save();
        }
    }

    Shadow {
        anchors.fill: card
        source: card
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
        color: Theme.surface
        border.width: 1
        border.color: Theme.line

        // Clicks inside the card stay here; only those outside reach the backdrop.
        MouseArea {
            anchors.fill: parent
        }
    }

    TabFence {
        id: first_fence

        partner: last_fence
    }

    ColumnLayout {
        id: column

        width: root.width
        spacing: 22

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 28
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            text: root.is_new ? qsTr("New goal") : qsTr("Goal")
            color: Theme.text
            font.pixelSize: 22
            font.weight: 600
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 10

            Label {
                Layout.fillWidth: true
                text: qsTr("Name")
            }

            GoalField {
                id: name_field

                objectName: "goal_name"
                Layout.fillWidth: true
                placeholder: qsTr("e.g. Marathon")
                input.Keys.onPressed: event => {
                    if (!root.is_save_key(event))
                        return;
                    event.accepted = true;
                    root.save();
                }
                onAccepted: root.save()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 10

            Label {
                Layout.fillWidth: true
                text: qsTr("Description")
                subtitle: qsTr("Why the goal matters or what it aims for")
            }

            GoalField {
                id: description_field

                objectName: "goal_description"
                Layout.fillWidth: true
                placeholder: qsTr("e.g. Under 3 hours in spring")
                input.Keys.onPressed: event => {
                    if (!root.is_save_key(event))
                        return;
                    event.accepted = true;
                    root.save();
                }
                onAccepted: root.save()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 10

            Label {
                Layout.fillWidth: true
                text: qsTr("Color")
            }

            Row {
                objectName: "goal_swatches"
                Layout.fillWidth: true
                height: 26
                spacing: 10

                Repeater {
                    model: Store.palette

                    delegate: Rectangle {
                        id: swatch

                        required property var modelData

                        width: 26
                        height: 26
                        radius: 13
                        color: swatch.modelData
                        border.width: Qt.colorEqual(swatch.modelData, root.color) ? 2 : 0
                        border.color: Theme.text
                        activeFocusOnTab: true

                        Keys.onPressed: event => {
                            if (!swatch_ring.activates(event))
                                return;
                            event.accepted = true;
                            root.color = swatch.modelData;
                        }

                        FocusRing {
                            id: swatch_ring

                            control_radius: 13
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.color = swatch.modelData
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            Layout.preferredHeight: 40
            spacing: 10

            GoalButton {
                objectName: "goal_archive"
                visible: !root.is_new
                text: root.goal && root.goal.archived ? qsTr("Restore") : qsTr("Archive")
                onClicked: root.archive()
            }

            Item {
                Layout.fillWidth: true
            }

            GoalButton {
                objectName: "goal_cancel"
                text: qsTr("Cancel")
                onClicked: root.close()
            }

            GoalButton {
                objectName: "goal_save"
                primary: true
                text: qsTr("Save")
                // Dimmed it cannot act, so Tab passes it by.
                activeFocusOnTab: root.can_save
                opacity: root.can_save ? 1 : 0.5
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
