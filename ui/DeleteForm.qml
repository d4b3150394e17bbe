import QtQuick
import Brindlow

// The delete-account form under the Delete account row; the typed password lives in the page.
Item {
    id: root

    required property Item page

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
            Component.onCompleted: text = root.page.delete_password
            onEdited: (value) => root.page.delete_password = value
        }

        Row {
            height: 40
            spacing: 10

            SettingsButton {
                primary: true
                text: qsTr("Delete account")

                onClicked: Account.delete_account(root.page.delete_password)
            }

            SettingsButton {
                text: qsTr("Cancel")

                onClicked: root.page.deleting = false
            }
        }
    }
}
