import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the key row reaches outer ids.

// The two-factor block under its row: the QR code and key of a pending setup, the code field and the
// button that switches two-factor sign-in on or off. The code lives in the page, so it comes in as a
// property and every change goes back out.
Item {
    id: root

    required property string code

    signal code_edited(string text)

    function confirm() {
        if (Account.totp_enabled)
            Account.totp_disable(root.code);
        else
            Account.totp_enable(root.code);
    }

    implicitHeight: block.implicitHeight + 18

    Column {
        id: block

        x: 18
        width: root.width - 36
        spacing: 10

        Loader {
            width: parent.width
            active: Account.totp_secret !== ""
            visible: active

            sourceComponent: Row {
                spacing: 18
                height: Math.max(168, key_column.implicitHeight)

                QrCode {
                    objectName: "qr_code"
                    path: Account.totp_qr
                    size: Account.totp_qr_size
                }

                Column {
                    id: key_column

                    anchors.verticalCenter: parent.verticalCenter
                    width: block.width - 168 - 18
                    spacing: 6

                    Hint {
                        width: parent.width
                        text: qsTr("Scan the code with your authenticator app or enter the key:")
                        Accessible.name: text
                    }

                    Text {
                        objectName: "totp_key"
                        width: parent.width
                        text: Account.totp_secret
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 14
                        wrapMode: Text.WrapAnywhere
                        Accessible.name: text
                    }
                }
            }
        }

        InputField {
            id: code_field

            width: parent.width
            placeholder: qsTr("Code")
            text: root.code

            onTextChanged: root.code_edited(code_field.text)
            onAccepted: root.confirm()
        }

        Item {
            width: parent.width
            height: 40

            SettingsButton {
                width: Math.min(implicitWidth, parent.width)
                primary: true
                text: Account.totp_enabled ? qsTr("Disable") : qsTr("Enable")

                onClicked: root.confirm()
            }
        }
    }
}
