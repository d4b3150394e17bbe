import QtQuick
import Brindlow

// The change-password form under the Password row; its texts live in the page, so they come in as
// properties and every change goes back out.
Item {
    id: root

    required property string current_password
    required property string new_password

    signal current_password_edited(string text)
    signal new_password_edited(string text)
    signal cancel

    function confirm() {
        Account.change_password(root.current_password, root.new_password);
    }

    // Nothing above the first field; 18 px under the buttons.
    implicitHeight: form.implicitHeight + 18

    Column {
        id: form

        x: 18
        width: root.width - 36
        spacing: 10

        InputField {
            id: current_password_field

            width: parent.width
            password: true
            placeholder: qsTr("Current password")
            text: root.current_password

            onTextChanged: root.current_password_edited(current_password_field.text)
        }

        InputField {
            id: new_password_field

            width: parent.width
            password: true
            placeholder: qsTr("New password")
            text: root.new_password

            onTextChanged: root.new_password_edited(new_password_field.text)
            onAccepted: root.confirm()
        }

        Row {
            height: 40
            spacing: 10

            SettingsButton {
                primary: true
                text: qsTr("Change password")

                onClicked: root.confirm()
            }

            SettingsButton {
                text: qsTr("Cancel")

                onClicked: root.cancel()
            }
        }
    }
}
