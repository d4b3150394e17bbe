import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the fields and button rows reach outer ids.

// The Account tab while signed out: the sync server, signing in or creating an account, confirming the
// e-mail address and resetting a forgotten password.
Column {
    id: root

    property bool resetting: false
    property string password: ""
    property string code: ""

    readonly property bool signing_in: !root.resetting && !Account.confirming
    // The e-mail address is the field's own text.
    readonly property alias email: email_field.text

    function sign_in() {
        Account.sign_in(email_field.text, root.password, root.code);
    }

    function reset() {
        Account.dismiss();
        root.resetting = true;
        root.code = "";
    }

    function code_accepted() {
        if (root.resetting)
            Account.confirm_reset(email_field.text, root.code, root.password);
        else if (Account.confirming)
            Account.confirm_registration(email_field.text, root.code);
        else
            root.sign_in();
    }

    spacing: 12

    Text {
        width: root.width
        text: root.resetting ? qsTr("Reset password")
            : Account.confirming ? qsTr("Confirm email address") : qsTr("Sync is optional")
        color: Theme.text
        font.pixelSize: 18
        font.weight: 600
        elide: Text.ElideRight
        Accessible.name: text
    }

    Text {
        width: root.width
        text: Account.confirming ? qsTr("Enter the code sent to your email address to create your account.")
            : root.resetting && Account.reset_sent ? qsTr("Enter the code sent to your email address and a new password.")
            : root.resetting ? qsTr("You get a code by email to set a new password.")
            : qsTr("Brindlow works fully offline. Sign in to a sync server to sync between devices.")
        color: Theme.grey
        font.pixelSize: 15
        wrapMode: Text.WordWrap
        Accessible.name: text
    }

    Item {
        width: root.width
        height: 8
    }

    Loader {
        width: root.width
        active: root.signing_in
        visible: active

        sourceComponent: InputField {
            objectName: "server_field"
            placeholder: qsTr("Sync server, e.g. ") + "sync.example.org"
            text: Account.server

            onEdited: (value) => {
                // From the first keystroke on the field keeps what the user typed.
                text = value;
                Account.change_server(value);
            }
        }
    }

    InputField {
        id: email_field

        objectName: "email_field"
        width: root.width
        placeholder: qsTr("Email")
    }

    Loader {
        width: root.width
        active: root.signing_in || Account.reset_sent
        visible: active

        sourceComponent: InputField {
            objectName: "password_field"
            password: true
            placeholder: root.resetting ? qsTr("New password") : qsTr("Password")
            text: root.password

            onEdited: (value) => root.password = value
            onAccepted: {
                if (!root.resetting)
                    root.sign_in();
            }
        }
    }

    Loader {
        width: root.width
        active: (root.resetting && Account.reset_sent) || Account.confirming || Account.needs_code
        visible: active

        sourceComponent: InputField {
            objectName: "code_field"
            placeholder: root.resetting || Account.confirming ? qsTr("Code from the email")
                : qsTr("Two-factor authentication code")
            text: root.code

            onTextChanged: root.code = text
            onAccepted: root.code_accepted()
        }
    }

    Loader {
        width: root.width
        active: Account.status !== 0
        visible: active

        sourceComponent: Problem {}
    }

    Loader {
        width: root.width
        active: root.signing_in
        visible: active

        sourceComponent: Row {
            objectName: "sign_in_actions"
            height: 40
            spacing: 10

            SettingsButton {
                primary: true
                text: qsTr("Sign in")

                onClicked: root.sign_in()
            }

            SettingsButton {
                text: qsTr("Create account")

                onClicked: {
                    root.code = "";
                    Account.register(email_field.text, root.password);
                }
            }

            // The link stands twice the row spacing after the buttons.
            Item {
                visible: !Theme.compact
                width: link.implicitWidth + 10
                height: 40

                ForgotPassword {
                    id: link

                    x: 10
                    height: 40

                    onClicked: root.reset()
                }
            }
        }
    }

    Loader {
        active: Theme.compact && root.signing_in
        visible: active

        sourceComponent: ForgotPassword {
            onClicked: root.reset()
        }
    }

    Loader {
        width: root.width
        active: Account.confirming
        visible: active

        sourceComponent: Row {
            objectName: "confirmation_actions"
            height: 40
            spacing: 10

            SettingsButton {
                primary: true
                text: qsTr("Create account")

                onClicked: Account.confirm_registration(email_field.text, root.code)
            }

            SettingsButton {
                text: qsTr("Cancel")

                onClicked: {
                    Account.dismiss();
                    root.code = "";
                }
            }
        }
    }

    Loader {
        width: root.width
        active: root.resetting
        visible: active

        sourceComponent: Row {
            objectName: "reset_actions"
            height: 40
            spacing: 10

            SettingsButton {
                primary: true
                text: Account.reset_sent ? qsTr("Set password") : qsTr("Send code")

                onClicked: {
                    if (Account.reset_sent)
                        Account.confirm_reset(email_field.text, root.code, root.password);
                    else
                        Account.request_reset(email_field.text);
                }
            }

            SettingsButton {
                text: qsTr("Cancel")

                onClicked: {
                    Account.dismiss();
                    root.resetting = false;
                    root.code = "";
                }
            }
        }
    }

    Loader {
        width: root.width
        active: Account.busy
        visible: active

        sourceComponent: Hint {
            text: qsTr("Connecting…")
        }
    }
}
