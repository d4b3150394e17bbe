import QtQuick
import Brindlow

// The delete-account form under the Delete account row; the typed password lives in the page, so it
// comes in as a property and every edit goes back out.
Item {
    id: root

    required property string password

    signal password_edited(string text)
    signal cancel

    // Nothing above the first field; 18 px under the buttons.
    implicitHeight: form.implicitHeight + 18

    Column {
        id: form

        x: 18
        width: root.width - 36
        spacing: 10

        InputField {
            id: delete_password_field

            width: parent.width
            password: true
            placeholder: qsTr("Password")

            // Takes the page's text once; Return deletes nothing.
            Component.onCompleted: text = root.password
            onEdited: (value) => root.password_edited(value)
        }

        Row {
            height: 40
            spacing: 10

            SettingsButton {
                primary: true
                text: qsTr("Delete account")

                onClicked: Account.delete_account(root.password)
            }

            SettingsButton {
                text: qsTr("Cancel")

                onClicked: root.cancel()
            }
        }
    }
}
