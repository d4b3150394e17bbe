import QtQuick
import Brindlow
// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the forms and the session rows reach outer
// ids.

// The Account tab while signed in: who is signed in, how syncing goes, and the account's security,
// sessions and deletion.
Column {
    id: root

    property bool changing_password: false
    property string current_password: ""
    property string new_password: ""
    property bool disabling_totp: false
    property string totp_code: ""
    property bool deleting: false
    property string delete_password: ""

    // A card: rows stacked without gaps on a bordered, rounded background.
    component Card: Rectangle {
        default property alias rows: rows.data

        implicitHeight: rows.implicitHeight
        radius: 8
        color: Theme.pair("#242322", "#fbfaf8")
        border.width: 1
        border.color: Theme.pair("#363432", "#e1dfda")

        Column {
            id: rows

            width: parent.width
        }
    }

    // The sync-state line of the Sync server row. A sign-out that waits on the server says so instead.
    function sync_text(state: int, minutes: int, signing_out: bool): string {
        if (signing_out)
            return qsTr("Waiting for the server…");
        if (state === 1)
            return qsTr("Syncing…");
        if (state === 3)
            return qsTr("Sync failed");
        if (minutes < 0)
            return qsTr("Not synced yet");
        if (minutes === 0)
            return qsTr("Synced just now");
        if (minutes < 60)
            return qsTr("Synced %1 min ago").arg(root.number(minutes));
        return qsTr("Synced %1 h ago").arg(root.number(Math.floor(minutes / 60)));
    }

    // A whole number in the current language's digits.
    function number(value: int): string {
        return Names.revision, Number(value).toLocaleString(Qt.locale(), "f", 0);
    }

    function switch_clicked() {
        if (Account.totp_enabled)
            root.disabling_totp = !root.disabling_totp;
        else if (Account.totp_secret === "")
            Account.totp_start();
    }

    spacing: 10

    Component.onCompleted: Account.load()

    Connections {
        target: Account

        // Closes the password and disable forms after each successful account change.
        function onSucceeded_countChanged() {
            root.changing_password = false;
            root.current_password = "";
            root.new_password = "";
            root.disabling_totp = false;
            root.totp_code = "";
        }
    }

    Heading {
        width: root.width
        text: qsTr("Account")
        Accessible.name: text
    }

    Card {
        width: root.width

        SettingsRow {
            id: email_row

            width: parent.width
            title: Account.email
            hint: Account.signing_out ? qsTr("Signing out…") : qsTr("Signed in")
            divider: true

            SettingsButton {
                text: qsTr("Sign out")
                enabled: !Account.signing_out

                onClicked: Account.sign_out()
            }
        }

        SettingsRow {
            width: parent.width
            title: qsTr("Sync server")
            hint: Account.server

            Text {
                text: root.sync_text(Account.sync_state, Account.synced_minutes, Account.signing_out)
                color: Theme.pair("#8b8883", "#84817b")
                font.pixelSize: 14
                Accessible.name: text
            }
        }
    }

    Loader {
        width: root.width
        active: Account.status !== 0
        visible: active

        sourceComponent: Problem {}
    }

    Item {
        width: root.width
        height: 14
    }

    Heading {
        width: root.width
        text: qsTr("Security")
        Accessible.name: text
    }

    Card {
        width: root.width

        SettingsRow {
            width: parent.width
            title: qsTr("Password")
            divider: true

            SettingsButton {
                visible: !root.changing_password
                text: qsTr("Change…")

                onClicked: root.changing_password = true
            }
        }

        Loader {
            width: parent.width
            active: root.changing_password
            visible: active

            sourceComponent: PasswordForm {
                current_password: root.current_password
                new_password: root.new_password

                onCurrent_password_edited: text => root.current_password = text
                onNew_password_edited: text => root.new_password = text
                onCancel: root.changing_password = false
            }
        }

        SettingsRow {
            id: totp_row

            readonly property bool open: Account.totp_secret !== "" || root.disabling_totp

            width: parent.width
            title: qsTr("Two-factor authentication")
            hint: qsTr("Authenticator app")
            divider: totp_row.open

            SettingsSwitch {
                on: Account.totp_enabled || Account.totp_secret !== ""

                onToggled: root.switch_clicked()
            }
        }

        Loader {
            width: parent.width
            active: totp_row.open
            visible: active

            sourceComponent: TwoFactorBlock {
                code: root.totp_code

                onCode_edited: text => root.totp_code = text
            }
        }
    }

    Item {
        width: root.width
        height: 14
    }

    Heading {
        width: root.width
        text: qsTr("Sessions")
        Accessible.name: text
    }

    Card {
        width: root.width

        Repeater {
            model: Account.sessions

            delegate: SessionRow {
                width: root.width
            }
        }
    }

    Item {
        width: root.width
        height: 14
    }

    Card {
        width: root.width

        SettingsRow {
            width: parent.width
            title: qsTr("Delete account")
            hint: qsTr("Removes all synced data from the server. Local data stays.")
            divider: root.deleting

            SettingsButton {
                visible: !root.deleting
                text: qsTr("Delete…")

                onClicked: root.deleting = true
            }
        }

        Loader {
            width: parent.width
            active: root.deleting
            visible: active

            sourceComponent: DeleteForm {
                password: root.delete_password

                onPassword_edited: text => root.delete_password = text
                onCancel: root.deleting = false
            }
        }
    }
}
