import QtQuick
import Brindlow

// The change-password form under the Password row; its texts live in the page.
Item {
    id: root

    required property Item page

    function confirm() {
        Account.change_password(root.page.current_password, root.page.new_password);
    }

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
            text: root.page.current_password

            onTextChanged: root.page.current_password = text
        }

        InputField {
            id: new_password_field

            width: parent.width
            password: true
            placeholder: qsTr("New password")
            text: root.page.new_password

            onTextChanged: root.page.new_password = text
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

                onClicked: root.page.changing_password = false
            }
        }
    }
}
